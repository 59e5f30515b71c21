#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <translation/meta_translation.h>

#include "object_translation_fixture.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using nlohmann::json;
using testing::ElementsAre;
using testing::IsEmpty;

// Takes the JSON text with its brackets, so a test can also pass something other than an array.
json metaWith(const std::string& annotations)
{
    return json::parse(R"({"src_uuid":"1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9","meta":{"source":"cam","timestamp":5,
        "metadata":{"annotations":)" + annotations + "}}}");
}

// Extra members are pasted in as JSON text after a comma. The box holds two corners, so the
// default is 0.3 wide and 0.4 high.
std::string annotation(int trackId, const std::string& objectClass, const std::string& members = "")
{
    return R"({"track_id":)" + std::to_string(trackId) + R"(,"class":")" + objectClass
        + R"(","score":0.93,"bbox":[0.1,0.2,0.4,0.6])" + (members.empty() ? "" : ",") + members + "}";
}

class MetaTranslation: public ObjectTranslationFixture
{
protected:
    // Tells the shared fixture which translation its helpers run and which prefix a log line of
    // that translation carries.
    MetaTranslation():
        ObjectTranslationFixture(generateObjectMetadataPacket_only, "generateObjectMetadataPacket_only exception: ")
    {
    }

    std::vector<std::string> attributesOf(const std::string& members)
    {
        const auto items = objects(metaWith("[" + annotation(4, "face", members) + "]"));
        // If there is not exactly one object, the count is returned as text, such as "count 0".
        // That matches no expected attribute list and shows the reason in the failure output.
        return items.size() == 1 ? items[0].attributeTexts() : std::vector<std::string>{"count " + std::to_string(items.size())};
    }
};

TEST_F(MetaTranslation, GivesOneObjectPerAnnotation)
{
    // The third annotation repeats track 7 with an unknown class, and the fourth has no score and
    // a right edge left of its left edge. None of this drops an annotation.
    const auto items = objects(metaWith("[" + annotation(7, "person") + "," + annotation(-2, "truck")
        + "," + annotation(7, "bogus") + R"(,{"track_id":1,"class":"car","bbox":[0.5,0.5,0.25,0.75]}])"));
    EXPECT_EQ(lastPacket.kind, SeenPacket::Kind::object);
    EXPECT_EQ(lastPacket.timestampUs, RecordingCamera::kFrameTimeUs);
    EXPECT_EQ(lastPacket.durationUs, 300000);
    ASSERT_EQ(items.size(), 4U);
    expectPlacedObject(items[0], "korvalith.plugin.obj_person", 7);
    EXPECT_THAT(items[0].attributes, IsEmpty()) << "no caption without an event";
    EXPECT_EQ(items[1].typeId, "korvalith.plugin.obj_truck");
    // The id is used as its 32-bit pattern, so -2 becomes 0xFFFFFFFE.
    EXPECT_EQ(items[1].trackId, fixtureTrackUuid(0xFFFFFFFE));
    EXPECT_EQ(items[2].typeId, "korvalith.plugin.obj_unregistered");
    EXPECT_EQ(items[2].trackId, items[0].trackId);
    // 0.25 - 0.5 is -0.25: swapped corners are passed on, neither reordered nor clamped.
    EXPECT_FLOAT_EQ(items[3].box.width, -0.25F);
    EXPECT_FLOAT_EQ(items[3].box.height, 0.25F);
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(MetaTranslation, NoAnnotationsGiveNoPacketSilently)
{
    for (const char* text: {R"({"meta":{}})", R"({"meta":{"metadata":{}}})",
        R"({"meta":{"metadata":{"annotations":[]}}})", R"({"meta":{"metadata":{"annotations":null}}})"})
    {
        const auto output = generateObjectMetadataPacket_only(json::parse(text), camera.readings, camera.tracks);
        EXPECT_TRUE(output.packets.empty()) << text;
        camera.record(output);
    }
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(MetaTranslation, SkipSettingsDropPlatesWithoutTextAndFacesWithoutAnalysis)
{
    struct Case
    {
        bool skipFace;
        bool skipPlate;
        std::string annotation;
        bool kept;
    };
    for (const auto& c: {
        Case{true, false, annotation(1, "face", R"("face":null)"), false},
        Case{true, false, annotation(1, "face"), false},
        Case{false, true, annotation(1, "face", R"("face":null)"), true},
        Case{true, true, annotation(1, "face", R"("face":{})"), true},
        Case{true, true, annotation(1, "person"), true},
        Case{false, true, annotation(1, "lp"), false},
        Case{false, true, annotation(1, "lp", R"("lp_text":null)"), false},
        Case{false, true, annotation(1, "lp", R"("lp_text":"")"), true},
        Case{true, false, annotation(1, "lp"), true},
        Case{true, true, annotation(1, "LP"), true},
        // A dropped annotation is not read further.
        Case{true, true, R"({"class":"lp","track_id":"x","bbox":7})", false}})
    {
        SCOPED_TRACE(c.annotation);
        camera.readings.settings.skipNullFaceObject = c.skipFace;
        camera.readings.settings.skipNullPlateObject = c.skipPlate;
        const auto items = objects(metaWith("[" + c.annotation + "]"));
        EXPECT_EQ(items.size(), c.kept ? 1U : 0U);
    }
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(MetaTranslation, CaptionsComeFromTheTrackCacheAndGateWhileMetadataIsOff)
{
    camera.cache.put(7, "Gate 3");
    camera.cache.put(9, "");
    const json message = metaWith("[" + annotation(7, "person") + "," + annotation(8, "person") + ","
        + annotation(9, "person") + "]");

    camera.readings.settings.enableMetadata = false;
    auto items = objects(message);
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].trackId, fixtureTrackUuid(7));
    EXPECT_THAT(items[0].attributeTexts(), ElementsAre("caption=Gate 3"));
    EXPECT_EQ(items[1].trackId, fixtureTrackUuid(9));
    EXPECT_THAT(items[1].attributeTexts(), ElementsAre("caption="));

    camera.readings.settings.enableMetadata = true;
    items = objects(message);
    ASSERT_EQ(items.size(), 3U);
    EXPECT_THAT(items[1].attributes, IsEmpty());

    camera.readings.settings.enableMetadata = false;
    RecordingCamera fresh;
    fresh.readings.settings.enableMetadata = false;
    const auto output = generateObjectMetadataPacket_only(message, fresh.readings, fresh.tracks);
    ASSERT_EQ(output.packets.size(), 1U) << "a packet without items is still a packet";
    EXPECT_THAT(see(output.packets[0].get()).items, IsEmpty());
}

TEST_F(MetaTranslation, ConsideredTracksStayRecentInTheCache)
{
    for (int key = 1; key <= 16; ++key)
        camera.cache.put(key, "c");
    camera.readings.settings.enableMetadata = false;
    objects(metaWith("[" + annotation(1, "person") + "," + annotation(99, "person") + "]"));
    camera.cache.put(17, "new");
    EXPECT_TRUE(camera.cache.probe(1));
    EXPECT_FALSE(camera.cache.probe(2));
}

TEST_F(MetaTranslation, FaceAttributesJoinGroupsAndFollowTheMaskRule)
{
    struct Case
    {
        const char* members;
        std::vector<std::string> attributes;
    };
    // Age and gender appear when the mask is absent or exactly "NOT WEARING"; another text, even
    // in lower case or empty, suppresses them. A missing name becomes "unknown", while an empty
    // one gives no attribute. In groups, a comma is added once the joined text is not empty, so
    // ["","B"] gives "B" but ["A","","B"] gives "A,,B".
    for (const auto& c: {
        Case{R"("face":{"name":"Ana","groups":["A","B"],"attribute":{"mask":"NOT WEARING","age":31.6,"gender":"female"}})",
            {"name=Ana", "group=A,B", "age=31", "gender=female", "mask=NOT WEARING"}},
        Case{R"("face":{"groups":[],"attribute":{"age":-5}})", {"name=unknown", "age=-5"}},
        Case{R"("face":{"groups":[""]})", {"name=unknown"}},
        Case{R"("face":{"groups":["A","","B"]})", {"name=unknown", "group=A,,B"}},
        Case{R"("face":{"groups":["","B"]})", {"name=unknown", "group=B"}},
        Case{R"("face":{"groups":"A"})", {"name=unknown", "group=A"}},
        Case{R"("face":{"name":"","attribute":{"mask":"WEARING","age":30,"gender":"m"}})", {"mask=WEARING"}},
        Case{R"("face":{"attribute":{"mask":"not wearing","age":30}})", {"name=unknown", "mask=not wearing"}},
        Case{R"("face":{"attribute":{"mask":"","gender":"m"}})", {"name=unknown"}},
        Case{R"("face":{"attribute":null,"name":"Bo"})", {"name=Bo"}},
        Case{R"("face":{"attribute":{"gender":""}})", {"name=unknown", "gender="}},
        Case{R"("face":{},"lp_text":"X1")", {"plate=X1", "name=unknown"}},
        Case{R"("face":{"name":""},"lp_text":"")", {}}})
    {
        EXPECT_EQ(attributesOf(c.members), c.attributes) << c.members;
    }
}

TEST_F(MetaTranslation, AnyErrorLosesTheWholePacketWithOneLine)
{
    // Placed before a broken annotation to show that objects already translated are lost too.
    const std::string good = annotation(1, "person");
    struct Case
    {
        json message;
        const char* error;
    };
    // Absent members are read as null, hence "but is null" for a missing id, a missing class or a
    // fourth box number. The entry 7 fails at `class`, the first member looked up. A null entry
    // has its members count as absent, and the first complaint is then about a number, not about
    // the class text.
    for (const auto& c: {
        Case{json::parse(R"({"meta":null})"), "unresolved reference token 'metadata'"},
        Case{json::parse(R"({"meta":"x"})"), "unresolved reference token 'metadata'"},
        Case{json::parse(R"({"meta":{"metadata":7}})"), "unresolved reference token 'annotations'"},
        Case{json::parse(R"({"meta":{"metadata":null}})"), "unresolved reference token 'annotations'"},
        Case{metaWith("[" + good + R"(,{"class":"person","bbox":[0,0,1,1]}])"), "type must be number, but is null"},
        Case{metaWith("[" + good + R"(,{"track_id":"2","class":"person","bbox":[0,0,1,1]}])"), "type must be number, but is string"},
        Case{metaWith(R"([{"track_id":2,"bbox":[0,0,1,1]}])"), "type must be string, but is null"},
        Case{metaWith(R"([{"track_id":2,"class":"car","bbox":[0,0,1]}])"), "type must be number, but is null"},
        Case{metaWith(R"([{"track_id":2,"class":"car","bbox":3}])"), "unresolved reference token '0'"},
        Case{metaWith(R"([{"track_id":2,"class":"car","bbox":{"0":0,"1":0,"2":1,"3":1}}])"), "cannot use at() with object"},
        Case{metaWith("[" + annotation(2, "lp", R"("lp_text":7)") + "]"), "type must be string, but is number"},
        Case{metaWith("[" + annotation(2, "face", R"("face":{"groups":[1]})") + "]"), "type must be string, but is number"},
        Case{metaWith("[" + annotation(2, "face", R"("face":{"attribute":{"age":"3"}})") + "]"), "type must be number, but is string"},
        Case{metaWith("[" + annotation(2, "face", R"("face":{"attribute":"x"})") + "]"), "unresolved reference token 'mask'"},
        Case{metaWith("[" + annotation(2, "face", R"("face":[1])") + "]"), "array index 'name' is not a number"},
        Case{metaWith("[7]"), "unresolved reference token 'class'"},
        Case{metaWith("[null]"), "type must be number, but is null"}})
    {
        expectLoss(c.message, c.error);
    }
}

TEST_F(MetaTranslation, TrackIdIsReadBeforeTheCacheGate)
{
    camera.readings.settings.enableMetadata = false;
    expectLoss(metaWith(R"([{"class":"person","bbox":[0,0,1,1]}])"), "type must be number, but is null");
}

TEST_F(MetaTranslation, AnnotationsObjectIsReadAsItsMemberValues)
{
    // The library visits object members in key order, so "a" (the bus) comes before "z" (the car)
    // although it was written second.
    const auto items = objects(metaWith(R"({"z":)" + annotation(1, "car") + R"(,"a":)" + annotation(2, "bus") + "}"));
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].typeId, "korvalith.plugin.obj_bus");
    EXPECT_EQ(items[1].typeId, "korvalith.plugin.obj_car");
}

} // namespace
} // namespace korvalith::test
