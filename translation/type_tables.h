#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "event_types.h"
#include "object_types.h"

namespace nx::vms_server_plugins::analytics::sample {

/** One row of a lookup table: a text of the appliance and the type id it selects. */
struct TypeIdByText
{
    std::string_view text;
    std::string_view typeId;
};

namespace detail {

template<std::size_t Count, typename Type, std::size_t Size>
constexpr std::array<TypeIdByText, Count> rowsByName(const std::array<Type, Size>& types)
{
    static_assert(Count <= Size);
    std::array<TypeIdByText, Count> rows{};
    for (std::size_t i = 0; i < Count; ++i)
        rows[i] = {types[i].name, types[i].id};
    return rows;
}

} // namespace detail

/** trigger_type texts: the manifest names of every event type but the fallback. */
inline constexpr auto kTriggerTable = detail::rowsByName<kEventTypes.size() - 1>(kEventTypes);

/** Class texts: the manifest names of the object types that a class names. */
inline constexpr auto kClassTable = detail::rowsByName<kClassNamedObjectTypeCount>(kObjectTypes);

/** The event type id of a trigger_type text; whole text, case-sensitive; else the fallback. */
std::string_view triggerTypeToEventTypeId(std::string_view triggerType);

/** The object type id of a class text; whole text, case-sensitive; else the fallback. */
std::string_view classToObjectTypeId(std::string_view objectClass);

} // namespace nx::vms_server_plugins::analytics::sample
