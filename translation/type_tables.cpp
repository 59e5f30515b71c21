/*
 * Maps appliance texts to type ids by a linear search of tables built at compile time.
 */
#include "type_tables.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

template<typename Table>
std::string_view lookUp(const Table& table, std::string_view text, std::string_view fallback)
{
    for (const auto& row: table)
    {
        if (row.text == text)
            return row.typeId;
    }
    return fallback;
}

} // namespace

std::string_view triggerTypeToEventTypeId(std::string_view triggerType)
{
    return lookUp(kTriggerTable, triggerType, kUnregisteredEventType.id);
}

std::string_view classToObjectTypeId(std::string_view objectClass)
{
    // "object" and "counter" have no rows in this table, so a class text "counter" gives the
    // fallback id, not the counter's.
    return lookUp(kClassTable, objectClass, kUnregisteredObjectType.id);
}

} // namespace nx::vms_server_plugins::analytics::sample
