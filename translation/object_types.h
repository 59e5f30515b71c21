#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * One object type of the device agent manifest. Like EventType in form; a type of its own keeps
 * the two tables apart.
 */
struct ObjectType
{
    std::string_view id;
    std::string_view name;
};

/**
 * The object types the device agent declares, in manifest order. An appliance's class text is the
 * name of its object type for the entries before "object"; "object" is the fallback for any other
 * class, and "counter" is given only to the counter object of an event.
 */
inline constexpr std::array<ObjectType, 18> kObjectTypes{{
    {"korvalith.plugin.obj_bicycle", "bicycle"},
    {"korvalith.plugin.obj_bike", "bike"},
    {"korvalith.plugin.obj_bus", "bus"},
    {"korvalith.plugin.obj_car", "car"},
    {"korvalith.plugin.obj_face", "face"},
    {"korvalith.plugin.obj_fire", "fire"},
    {"korvalith.plugin.obj_fallen", "fallen"},
    {"korvalith.plugin.obj_head", "head"},
    {"korvalith.plugin.obj_helmet", "helmet"},
    {"korvalith.plugin.obj_lp", "lp"},
    {"korvalith.plugin.obj_man", "man"},
    {"korvalith.plugin.obj_motorbike", "motorbike"},
    {"korvalith.plugin.obj_person", "person"},
    {"korvalith.plugin.obj_smoke", "smoke"},
    {"korvalith.plugin.obj_truck", "truck"},
    {"korvalith.plugin.obj_woman", "woman"},
    {"korvalith.plugin.obj_unregistered", "object"},
    {"korvalith.plugin.obj_counter", "counter"},
}};

/** The position of the object type of this name in kObjectTypes; its size when there is none. */
constexpr std::size_t objectTypeIndex(std::string_view name)
{
    for (std::size_t i = 0; i < kObjectTypes.size(); ++i)
    {
        if (kObjectTypes[i].name == name)
            return i;
    }
    return kObjectTypes.size();
}

inline constexpr std::size_t kUnregisteredObjectTypeIndex = objectTypeIndex("object");
inline constexpr std::size_t kCounterObjectTypeIndex = objectTypeIndex("counter");

/** The types that an appliance class names: all before the two that no class names. */
inline constexpr std::size_t kClassNamedObjectTypeCount = kUnregisteredObjectTypeIndex;
static_assert(kCounterObjectTypeIndex == kUnregisteredObjectTypeIndex + 1
    && kCounterObjectTypeIndex + 1 == kObjectTypes.size(),
    "the two types without a class of their own close the table");

inline constexpr const ObjectType& kUnregisteredObjectType = kObjectTypes[kUnregisteredObjectTypeIndex];
inline constexpr const ObjectType& kCounterObjectType = kObjectTypes[kCounterObjectTypeIndex];

} // namespace nx::vms_server_plugins::analytics::sample
