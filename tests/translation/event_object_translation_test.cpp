/*
 * Feeds event messages, written as JSON texts, to generateObjectMetadataPacket and checks the
 * object packet, the log lines and the caption cache that result. eventWith() wraps an object list
 * and a zone into a message, and entry() makes one list entry, so a test spells out only the
 * members it is about. The fixture's objects() returns the translated items and leaves the packet
 * in lastPacket, while expectLoss() takes a message that must fail and the error text expected for
 * it. The camera lives as long as the test, so cache records made by one call are still there at
 * the next.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <translation/event_object_translation.h>

#include "object_translation_fixture.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using nlohmann::json;
using testing::ElementsAre;
using testing::IsEmpty;

// An event message with the given object list and zone (JSON texts).
json eventWith(const std::string& objects, const std::string& zone = "null")
{
    // Both arguments are spliced in unquoted, so they can be any JSON value, such as 7 or {}, and
    // not just arrays. A text that is not valid JSON throws here, before the translation is
    // reached.
    return json::parse(R"({"src_uuid":"6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D","caption":"Gate 3",
        "description":"d","event":{"trigger_type":"LPR","object_list":)" + objects + R"(,"zone":)" + zone + "}}");
}

// A bare member without braces or comma, to be set between others. As a box it reads x 0.1, y 0.2,
// width 0.3 and height 0.4.
constexpr const char* kBox = R"("bbox":{"x0":0.1,"y0":0.2,"x1":0.4,"y1":0.6})";
// A rectangle whose bounding box is x 0.2, y 0.3, width 0.4 and height 0.5. It differs from kBox
// in all four values, so a test can tell which of the two was used.
constexpr const char* kZone = R"([{"x":0.2,"y":0.3},{"x":0.6,"y":0.3},{"x":0.6,"y":0.8},{"x":0.2,"y":0.8}])";

std::string entry(const std::string& members)
{
    // The comma depends on members, as JSON allows none before the closing brace.
    return std::string(R"({"tid":7,"class":"person","score":88,)") + kBox + (members.empty() ? "" : ",") + members + "}";
}

class EventObjectTranslation: public ObjectTranslationFixture
{
protected:
    EventObjectTranslation():
        ObjectTranslationFixture(generateObjectMetadataPacket, "generateObjectMetadataPacket exception: ")
    {
    }

    std::vector<std::string> attributesOf(const std::string& members)
    {
        // A lost packet gives an empty list instead of an access to items[0]; as the expected
        // lists hold at least the caption, it shows up as a mismatch.
        const auto items = objects(eventWith("[" + entry(members) + "]", kZone));
        return items.empty() ? std::vector<std::string>{} : items[0].attributeTexts();
    }
};

TEST_F(EventObjectTranslation, GivesOneObjectPerEntryInListOrder)
{
    const auto items = objects(eventWith("[" + entry("") + R"(,{"tid":-1,"class":"face","face":null,)" + kBox
        + R"(},{"tid":3.9,"class":"motorcycle","bbox":{"x0":0.5,"y0":0.5,"x1":0.25,"y1":0.75}}])"));
    EXPECT_EQ(lastPacket.kind, SeenPacket::Kind::object);
    EXPECT_EQ(lastPacket.timestampUs, RecordingCamera::kFrameTimeUs);
    EXPECT_EQ(lastPacket.durationUs, 200000);
    ASSERT_EQ(items.size(), 3U);

    expectPlacedObject(items[0], "korvalith.plugin.obj_person", 7);
    EXPECT_THAT(items[0].attributeTexts(), ElementsAre("caption=Gate 3"));
    ASSERT_EQ(items[0].attributes.size(), 1U);
    EXPECT_EQ(items[0].attributes[0].type, nx::sdk::IAttribute::Type::string);
    EXPECT_FLOAT_EQ(items[0].attributes[0].confidence, 1.0F);

    EXPECT_EQ(items[1].typeId, "korvalith.plugin.obj_face");
    // The track id keeps the low 32 bits of tid: -1 becomes 0xFFFFFFFF.
    EXPECT_EQ(items[1].trackId, fixtureTrackUuid(0xFFFFFFFF));
    EXPECT_THAT(items[1].attributeTexts(), ElementsAre("caption=Gate 3"));

    // A class without a type of its own still gives an object, and no log line.
    EXPECT_EQ(items[2].typeId, "korvalith.plugin.obj_unregistered");
    // The fraction is cut off, not rounded: 3.9 gives track 3.
    EXPECT_EQ(items[2].trackId, fixtureTrackUuid(3));
    // Width is x1 - x0 = 0.25 - 0.5, height is y1 - y0 = 0.75 - 0.5.
    EXPECT_FLOAT_EQ(items[2].box.width, -0.25F) << "corners are not reordered";
    EXPECT_FLOAT_EQ(items[2].box.height, 0.25F);
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(EventObjectTranslation, DurationFollowsEnableMetadata)
{
    camera.readings.settings.enableMetadata = false;
    objects(eventWith("[" + entry("") + "]"));
    // 1.2 s, against the 0.2 s that the test above gets without touching the setting.
    EXPECT_EQ(lastPacket.durationUs, 1200000);
}

TEST_F(EventObjectTranslation, PlateEntriesGetPlateAttributesAndTheZoneBox)
{
    struct Case
    {
        const char* members;
        std::vector<std::string> attributes;
    };
    // Only the first plate counts: the second one in the first case lacks groups_str and causes no
    // error. An empty text leaves out its own attribute and no other, so an empty lp_text still
    // gives owner and group. A null lp_text makes the entry an ordinary object, and its plates are
    // ignored.
    for (const auto& c: {
        Case{R"("lp_text":"B-KV 1234","plates":[{"name":"Ana Lind","groups_str":"staff","id":3},{"name":"x"}])",
            {"caption=Gate 3", "plate=B-KV 1234", "owner=Ana Lind", "group=staff"}},
        Case{R"("lp_text":"","plates":[{"name":"Ana Lind","groups_str":"staff"}])",
            {"caption=Gate 3", "owner=Ana Lind", "group=staff"}},
        Case{R"("lp_text":"B-KV 1234","plates":[{"name":"","groups_str":""}])", {"caption=Gate 3", "plate=B-KV 1234"}},
        Case{R"("lp_text":"B-KV 1234","plates":[])", {"caption=Gate 3", "plate=B-KV 1234"}},
        Case{R"("lp_text":"B-KV 1234","plates":null)", {"caption=Gate 3", "plate=B-KV 1234"}},
        Case{R"("lp_text":"B-KV 1234")", {"caption=Gate 3", "plate=B-KV 1234"}},
        Case{R"("lp_text":null,"plates":[{"name":"Ana Lind","groups_str":"staff"}])", {"caption=Gate 3"}}})
    {
        SCOPED_TRACE(c.members);
        const auto items = objects(eventWith("[" + entry(c.members) + "]", kZone));
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items[0].attributeTexts(), c.attributes);
        // Found by searching the case's own text, so a new case must spell the null without a
        // space. Only a null lp_text keeps the entry's bbox here; an empty one already takes the
        // box of the zone.
        const bool zoneBox = std::string(c.members).find("\"lp_text\":null") == std::string::npos;
        EXPECT_FLOAT_EQ(items[0].box.x, zoneBox ? 0.2F : 0.1F);
        EXPECT_FLOAT_EQ(items[0].box.y, zoneBox ? 0.3F : 0.2F);
        // The sizes come from subtractions such as 0.6 - 0.2, whose rounding the tolerance allows
        // for.
        EXPECT_NEAR(items[0].box.width, zoneBox ? 0.4F : 0.3F, 1e-6);
        EXPECT_NEAR(items[0].box.height, zoneBox ? 0.5F : 0.4F, 1e-6);
    }
}

TEST_F(EventObjectTranslation, AnEmptyZoneGivesTheInvertedUnitBox)
{
    // With no point to go by, the box runs from (1, 1) to (0, 0), so its width and height are 0 -
    // 1 = -1. The entry does have a usable bbox, but it is not fallen back on.
    for (const char* zone: {"null", "[]"})
    {
        const auto items = objects(eventWith("[" + entry(R"("lp_text":"X")") + "]", zone));
        ASSERT_EQ(items.size(), 1U);
        EXPECT_FLOAT_EQ(items[0].box.x, 1.0F);
        EXPECT_FLOAT_EQ(items[0].box.y, 1.0F);
        EXPECT_FLOAT_EQ(items[0].box.width, -1.0F);
        EXPECT_FLOAT_EQ(items[0].box.height, -1.0F);
    }
}

TEST_F(EventObjectTranslation, FaceAttributesFollowTheMaskRule)
{
    struct Case
    {
        const char* members;
        std::vector<std::string> attributes;
    };
    // Age and gender are given if mask is absent or exactly "NOT WEARING"; another text, be it
    // lower case or empty, holds them back. A missing name becomes "unknown", while an empty one
    // leaves the attribute out. An empty gender is still written, a negative age passes, and 31.6
    // is cut to 31. Without a face object the face group is ignored.
    for (const auto& c: {
        Case{R"("face":{"name":"Ana","age":31.6,"gender":"female","mask":"NOT WEARING"},"face_groups_str":"staff")",
            {"caption=Gate 3", "name=Ana", "group=staff", "age=31", "gender=female", "mask=NOT WEARING"}},
        Case{R"("face":{"name":"Ana","age":31,"gender":"female"})",
            {"caption=Gate 3", "name=Ana", "age=31", "gender=female"}},
        Case{R"("face":{"name":"Ana","age":31,"gender":"female","mask":"WEARING"})",
            {"caption=Gate 3", "name=Ana", "mask=WEARING"}},
        Case{R"("face":{"name":"Ana","age":31,"gender":"female","mask":"not wearing"})",
            {"caption=Gate 3", "name=Ana", "mask=not wearing"}},
        Case{R"("face":{"name":"Ana","age":31,"gender":"female","mask":""})", {"caption=Gate 3", "name=Ana"}},
        Case{R"("face":{"age":-5,"gender":""})", {"caption=Gate 3", "name=unknown", "age=-5", "gender="}},
        Case{R"("face":{})", {"caption=Gate 3", "name=unknown"}},
        Case{R"("face":{"name":"","mask":null},"face_groups_str":"")", {"caption=Gate 3"}},
        Case{R"("face":null,"face_groups_str":"staff")", {"caption=Gate 3"}},
        Case{R"("face_groups_str":"staff")", {"caption=Gate 3"}}})
    {
        EXPECT_EQ(attributesOf(c.members), c.attributes) << c.members;
    }
}

TEST_F(EventObjectTranslation, AFaceGroupReplacesThePlateGroupInItsPlace)
{
    // The entry is plate and face at once. The group appears once, where the plate's group would
    // stand, but with the face's value: "staff" and not "fleet".
    EXPECT_THAT(attributesOf(R"("lp_text":"X1","plates":[{"name":"Bo","groups_str":"fleet"}],)"
        R"("face":{"name":"Ana","gender":"f"},"face_groups_str":"staff")"),
        ElementsAre("caption=Gate 3", "plate=X1", "owner=Bo", "group=staff", "name=Ana", "gender=f"));
}

TEST_F(EventObjectTranslation, RecordsTheCaptionOfEveryTrackInTheCache)
{
    objects(eventWith("[" + entry("") + R"(,{"tid":8,"class":"car",)" + kBox + "}," + entry("") + "]"));
    ASSERT_EQ(lastPacket.items.size(), 3U);
    EXPECT_EQ(lastPacket.items[0].trackId, lastPacket.items[2].trackId);
    // Three entries but two tracks, 7 and 8: the repeated tid shares its record as it shares its
    // track id.
    EXPECT_EQ(camera.cache.size(), 2U);
    EXPECT_EQ(camera.cache.value_of(7), "Gate 3");
    EXPECT_EQ(camera.cache.value_of(8), "Gate 3");

    json again = eventWith(R"([{"tid":7,"class":"car",)" + std::string(kBox) + "}]");
    again["caption"] = "";
    objects(again);
    EXPECT_EQ(camera.cache.value_of(7), "") << "a later event replaces the caption, even by an empty one";
}

TEST_F(EventObjectTranslation, NoListGivesNoPacketSilently)
{
    // Missing, null, empty and {} count alike as nothing to translate, and so does a message
    // without an event.
    for (const char* text: {R"({"caption":"c","event":{}})", R"({"caption":"c","event":{"object_list":null}})",
        R"({"caption":"c","event":{"object_list":[]}})", R"({"caption":"c","event":{"object_list":{}}})",
        R"({"caption":"c"})"})
    {
        const auto output = generateObjectMetadataPacket(json::parse(text), camera.readings, camera.tracks);
        EXPECT_TRUE(output.packets.empty()) << text;
        // Takes over the output's log lines, so that the check after the loop covers the whole set
        // of texts.
        camera.record(output);
    }
    EXPECT_THAT(camera.lines, IsEmpty());
    EXPECT_EQ(camera.cache.size(), 0U);
}

TEST_F(EventObjectTranslation, AnObjectListObjectIsReadAsItsMemberValues)
{
    // nlohmann::json keeps an object's members sorted by key, so "a" comes out first although "b"
    // is written first.
    const auto items = objects(eventWith(R"({"b":{"tid":2,"class":"car",)" + std::string(kBox)
        + R"(},"a":{"tid":1,"class":"bus",)" + kBox + "}}"));
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].typeId, "korvalith.plugin.obj_bus");
    EXPECT_EQ(items[1].typeId, "korvalith.plugin.obj_car");
}

TEST_F(EventObjectTranslation, AnyErrorLosesTheWholePacketWithOneLine)
{
    // A flawless entry placed first shows that one bad entry takes the others down with it.
    const std::string good = entry("");
    struct Case
    {
        json message;
        const char* error;
    };
    json noCaption = eventWith("[" + good + "]");
    noCaption.erase("caption");
    // The error text tells where reading failed. A member missing from an object reads as null and
    // fails at its type. A lookup inside a number, string or null fails as an unresolved token,
    // and an array asked for 'x0' refuses the name as an index. An object_list of 7 is iterated as
    // one entry, the 7 itself, so the first lookup, 'class', is the one that fails.
    for (const auto& c: {
        Case{eventWith("[" + good + R"(,{"tid":8,)" + kBox + "}]"), "type must be string, but is null"},
        Case{eventWith(R"([{"tid":"8","class":"car",)" + std::string(kBox) + "}]"), "type must be number, but is string"},
        Case{eventWith(R"([{"class":"car",)" + std::string(kBox) + "}]"), "type must be number, but is null"},
        Case{eventWith(R"([{"tid":8,"class":"car","bbox":{"x0":0.1,"y0":0.2,"x1":0.4}}])"), "type must be number, but is null"},
        Case{eventWith(R"([{"tid":8,"class":"car","bbox":[0.1,0.2,0.4,0.6]}])"), "array index 'x0' is not a number"},
        Case{eventWith(R"([{"tid":8,"class":"car","bbox":"0.1"}])"), "unresolved reference token 'x0'"},
        Case{noCaption, "type must be string, but is null"},
        Case{eventWith("[" + entry(R"("lp_text":5)") + "]"), "type must be string, but is number"},
        Case{eventWith("[" + entry(R"("lp_text":"X","plates":[{"groups_str":"g"}])") + "]"), "type must be string, but is null"},
        Case{eventWith("[" + entry(R"("lp_text":"X","plates":{})") + "]"), "cannot use at() with object"},
        Case{eventWith("[" + entry(R"("lp_text":"X")") + "]", R"([{"x":0.2}])"), "type must be number, but is null"},
        Case{eventWith("[" + entry(R"("lp_text":"X")") + "]", R"([3])"), "unresolved reference token 'x'"},
        Case{eventWith("[" + entry(R"("face":{"name":7})") + "]"), "type must be string, but is number"},
        Case{eventWith("[" + entry(R"("face":"Ana")") + "]"), "unresolved reference token 'name'"},
        Case{eventWith("[" + entry(R"("face":{"age":"31"})") + "]"), "type must be number, but is string"},
        Case{eventWith("[" + entry(R"("face":{"mask":false})") + "]"), "type must be string, but is boolean"},
        Case{eventWith("[" + entry(R"("face":{},"face_groups_str":[])") + "]"), "type must be string, but is array"},
        Case{eventWith("7"), "unresolved reference token 'class'"},
        Case{eventWith(R"("list")"), "unresolved reference token 'class'"},
        Case{json::parse(R"({"caption":"c","event":null})"), "unresolved reference token 'object_list'"}})
    {
        expectLoss(c.message, c.error);
    }
}

TEST_F(EventObjectTranslation, AFailedEntryKeepsTheCacheRecordsMadeBeforeIt)
{
    expectLoss(eventWith("[" + entry("") + R"(,{"tid":9,"class":"car",)" + kBox + R"(,"lp_text":1},{"tid":10}])"),
        "type must be string, but is number");
    // A failure does not roll the cache back: track 7 was recorded by a complete entry and stays,
    // though its object is lost with the packet. Entry 10 is not reached after the error in 9.
    EXPECT_TRUE(camera.cache.probe(7));
    EXPECT_TRUE(camera.cache.probe(9)) << "its record came before the plate";
    EXPECT_FALSE(camera.cache.probe(10));

    // The class is read before the caption is recorded, so failing there leaves no trace of track
    // 11.
    expectLoss(eventWith(R"([{"tid":11,)" + std::string(kBox) + "}]"), "type must be string, but is null");
    EXPECT_FALSE(camera.cache.probe(11)) << "no class, no record";
}

} // namespace
} // namespace korvalith::test
