// Prints the texts an appliance may send in `trigger_type` and `class`, with the type each one
// selects, as the Markdown tables of docs/message-types.md: scripts/docs-examples writes them there
// from this program, so that the page is the translation's own tables and cannot drift from them.

#include <iostream>
#include <string_view>

#include <translation/event_types.h>
#include <translation/object_types.h>
#include <translation/type_tables.h>

namespace {

using namespace nx::vms_server_plugins::analytics::sample;

template<typename Table>
void printTable(std::string_view member, const Table& rows, std::string_view fallbackId,
    std::string_view fallbackName)
{
    std::cout << "| `" << member << "` text | Type id |\n|---|---|\n";
    for (const auto& row: rows)
        std::cout << "| \"" << row.text << "\" | `" << row.typeId << "` |\n";
    std::cout << "| any other text | `" << fallbackId << "` (named \"" << fallbackName << "\") |\n";
}

} // namespace

int main()
{
    std::cout << "**" << kTriggerTable.size() << " trigger types** (`event.trigger_type`):\n\n";
    printTable("trigger_type", kTriggerTable, kUnregisteredEventType.id, kUnregisteredEventType.name);

    const auto& unregisteredObject = kObjectTypes[kUnregisteredObjectTypeIndex];
    const auto& counterObject = kObjectTypes[kCounterObjectTypeIndex];
    std::cout << "\n**" << kClassTable.size() << " object classes** (`class` of an event's "
        "`object_list` and of a meta message's annotations):\n\n";
    printTable("class", kClassTable, unregisteredObject.id, unregisteredObject.name);
    std::cout << "\nThe object type `" << counterObject.id << "` (" << counterObject.name
        << ") is no class: the plugin gives it to an event's counter object alone.\n";
    return 0;
}
