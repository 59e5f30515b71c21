/*
 * Checks the two lookups that turn a trigger text into an event type id and a class text into an
 * object type id. Hand-written pairs fix the ids of some known texts and the fallback for near
 * misses, and a last test walks the declared tables themselves, so that entries without a pair
 * here are covered too.
 */
#include <string>

#include <gtest/gtest.h>

#include <translation/event_types.h>
#include <translation/object_types.h>
#include <translation/type_tables.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;

// A text to look up and the id expected for it.
struct Lookup
{
    const char* text;
    const char* typeId;
};

// Each lookup has a suite of its own, so that each can be instantiated with its own pairs.
class TriggerTable: public testing::TestWithParam<Lookup> {};

TEST_P(TriggerTable, ComparesWholeTextsCaseSensitively)
{
    EXPECT_EQ(triggerTypeToEventTypeId(GetParam().text), GetParam().typeId);
}

// After five exact matches come texts that differ by case, a trailing space, an inner space or a
// missing word, and then the empty text. They all have to fall back, so the lookup may neither
// trim nor match by prefix.
INSTANTIATE_TEST_SUITE_P(Texts, TriggerTable, testing::Values(
    Lookup{"Alarm In", "korvalith.plugin.evt_alarmin"},
    Lookup{"Virtual Trigger", "korvalith.plugin.evt_virtualtrigger"},
    Lookup{"SunglassMask", "korvalith.plugin.evt_sunglassmask"},
    Lookup{"Enter/Exit", "korvalith.plugin.evt_enterexit"},
    Lookup{"LPR", "korvalith.plugin.evt_lpr"},
    Lookup{"alarm in", "korvalith.plugin.evt_unregistered"},
    Lookup{"Alarm In ", "korvalith.plugin.evt_unregistered"},
    Lookup{"Sunglass Mask", "korvalith.plugin.evt_unregistered"},
    Lookup{"Alarm", "korvalith.plugin.evt_unregistered"},
    Lookup{"Event", "korvalith.plugin.evt_unregistered"},
    Lookup{"", "korvalith.plugin.evt_unregistered"}));

class ClassTable: public testing::TestWithParam<Lookup> {};

TEST_P(ClassTable, ComparesWholeTextsCaseSensitively)
{
    EXPECT_EQ(classToObjectTypeId(GetParam().text), GetParam().typeId);
}

// As above, with "persons" for a known name that has a letter too many. "motorbike" is known but
// "motorcycle" is not, so synonyms are not mapped.
INSTANTIATE_TEST_SUITE_P(Texts, ClassTable, testing::Values(
    Lookup{"person", "korvalith.plugin.obj_person"},
    Lookup{"lp", "korvalith.plugin.obj_lp"},
    Lookup{"motorbike", "korvalith.plugin.obj_motorbike"},
    Lookup{"woman", "korvalith.plugin.obj_woman"},
    Lookup{"Person", "korvalith.plugin.obj_unregistered"},
    Lookup{"person ", "korvalith.plugin.obj_unregistered"},
    Lookup{"persons", "korvalith.plugin.obj_unregistered"},
    Lookup{"motorcycle", "korvalith.plugin.obj_unregistered"},
    Lookup{"object", "korvalith.plugin.obj_unregistered"},
    Lookup{"counter", "korvalith.plugin.obj_unregistered"},
    Lookup{"", "korvalith.plugin.obj_unregistered"}));

TEST(TypeTables, MapEveryDeclaredNameToItsOwnTypeAndNothingToTheCounter)
{
    // The fallback's own name, "Event", is no trigger text, so it falls back too.
    for (const auto& type: kEventTypes)
        EXPECT_EQ(triggerTypeToEventTypeId(type.name), type.id);

    // Only the first kClassNamedObjectTypeCount entries are expected to be found by their names,
    // so the entries named after classes have to stand at the front of the table.
    for (std::size_t i = 0; i < kClassNamedObjectTypeCount; ++i)
        EXPECT_EQ(classToObjectTypeId(kObjectTypes[i].name), kObjectTypes[i].id);
    // This goes over the whole table, the entries after that count included: no declared name,
    // sent as a class, may yield the counter's type.
    for (const auto& type: kObjectTypes)
        EXPECT_NE(classToObjectTypeId(type.name), kCounterObjectType.id);
}

} // namespace
} // namespace korvalith::test
