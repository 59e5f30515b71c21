/*
 * Feeds JSON messages to generateEventMetadataPacket and checks the event packet, the counter
 * object that may precede it, and the log lines. translate() returns the event and hands the rest
 * of the output to the camera, so a test finds the counter in camera.pushed and errors in
 * camera.lines. Settings and video time are set on camera.readings before the call. A null result
 * has two forms that the tests keep apart: an absent text gives nothing silently, while a value of
 * the wrong type loses the packets and logs one line.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nx/sdk/analytics/i_event_metadata_packet.h>

#include <translation/event_translation.h>

#include "recording_camera.h"
#include "seen_packet.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The message's own times differ from the camera's frame time, so a packet stamped from them would
// be noticed. The counter's value has two elements, to show that only the first, 12, is used.
constexpr const char* kIntrusion = R"({"src_uuid":"6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D","timestamp":"1700000000",
    "caption":"Gate 3","description":"Someone entered the yard",
    "event":{"trigger_type":"Intrusion","timestamp_us":5,"counter":{"value":[12,4],"is_init_cnt":0}}})";

class EventTranslation: public testing::Test
{
protected:
    /**
     * The event packet, which comes last; what comes before it (the counter object) is recorded
     * in the camera's `pushed`, its log lines in `lines`.
     */
    nx::sdk::Ptr<nx::sdk::analytics::IEventMetadataPacket> translate(const json& message)
    {
        TranslationOutput output = generateEventMetadataPacket(message, camera.readings, camera.tracks);
        nx::sdk::Ptr<nx::sdk::analytics::IEventMetadataPacket> event;
        if (!output.packets.empty())
        {
            // Gives null if the last packet is of another kind, which the next line reports.
            event = nx::sdk::queryInterfacePtr<nx::sdk::analytics::IEventMetadataPacket>(output.packets.back());
            EXPECT_TRUE(event) << "the last packet is the event";
            // Has to come before record(), or the event would turn up in camera.pushed beside the
            // counter.
            output.packets.pop_back();
        }
        camera.record(std::move(output));
        return event;
    }

    // Takes the value as JSON text and parses the base message anew, so a change in one test case
    // does not reach the next.
    json withCounter(const char* value) const
    {
        json message = json::parse(kIntrusion);
        message["event"]["counter"]["value"] = json::parse(value);
        return message;
    }

    RecordingCamera camera;
};

TEST_F(EventTranslation, GivesOneActiveEventStampedWithTheFrameTime)
{
    const auto packet = translate(json::parse(kIntrusion));
    ASSERT_TRUE(packet);
    const SeenPacket seen = see(packet);
    EXPECT_EQ(seen.kind, SeenPacket::Kind::event);
    EXPECT_EQ(seen.timestampUs, RecordingCamera::kFrameTimeUs);
    // 0.3 s for the event; the counter object below stays for 600 s.
    EXPECT_EQ(seen.durationUs, 300000);
    ASSERT_EQ(seen.items.size(), 1U);
    const SeenItem& event = seen.items[0];
    EXPECT_EQ(event.typeId, "korvalith.plugin.evt_intrusion");
    EXPECT_EQ(event.caption, "Gate 3");
    EXPECT_EQ(event.description, "Someone entered the yard");
    EXPECT_TRUE(event.isActive);
    EXPECT_FLOAT_EQ(event.confidence, 1.0F);
    EXPECT_THAT(event.attributes, IsEmpty());
    // The message does carry a counter, but showCounter has not been switched on here.
    EXPECT_THAT(camera.pushed, IsEmpty()) << "counter is off";
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(EventTranslation, PushesTheCounterObjectItselfWhenAsked)
{
    camera.readings.settings.showCounter = true;
    const auto packet = translate(json::parse(kIntrusion));
    ASSERT_TRUE(packet);
    ASSERT_EQ(camera.pushed.size(), 1U);
    // The counter travels as an object packet in front of the event, not as part of the event.
    const SeenPacket counter = see(camera.pushed[0].get());
    EXPECT_EQ(counter.kind, SeenPacket::Kind::object);
    EXPECT_EQ(counter.timestampUs, RecordingCamera::kFrameTimeUs);
    EXPECT_EQ(counter.durationUs, 600000000);
    ASSERT_EQ(counter.items.size(), 1U);
    const SeenItem& object = counter.items[0];
    EXPECT_EQ(object.typeId, "korvalith.plugin.obj_counter");
    EXPECT_EQ(object.trackId, camera.counterTrack);
    // Nothing in the message gives the counter a place: this small box is fixed.
    EXPECT_FLOAT_EQ(object.box.x, 0.05F);
    EXPECT_FLOAT_EQ(object.box.y, 0.05F);
    EXPECT_FLOAT_EQ(object.box.width, 0.001F);
    EXPECT_FLOAT_EQ(object.box.height, 0.001F);
    EXPECT_FLOAT_EQ(object.confidence, 1.0F);
    ASSERT_EQ(object.attributes.size(), 1U);
    EXPECT_EQ(object.attributes[0].type, nx::sdk::IAttribute::Type::number);
    // The event's caption serves as the attribute's name and the count as its value.
    EXPECT_EQ(object.attributes[0].name, "Gate 3");
    EXPECT_EQ(object.attributes[0].value, "12");
    EXPECT_FLOAT_EQ(object.attributes[0].confidence, 1.0F);

    // Every counter of the camera is one track.
    translate(withCounter("[13]"));
    // Two, because camera.pushed still holds the counter of the first call.
    ASSERT_EQ(camera.pushed.size(), 2U);
    EXPECT_EQ(see(camera.pushed[1].get()).items[0].trackId, camera.counterTrack);
}

TEST_F(EventTranslation, WritesTheCounterValueAsA32BitDecimal)
{
    camera.readings.settings.showCounter = true;
    // Fractions are cut off, true counts as 1, and only the low 32 bits stay: 4294967296 is 2 to
    // the 32nd, which leaves 0. The first element names std::pair so that the braced ones after it
    // have a type to convert to.
    for (const auto& [value, text]: {std::pair{"[7.9]", "7"}, {"[-3]", "-3"}, {"[true]", "1"},
        {"[4294967296]", "0"}, {"[0]", "0"}})
    {
        camera.pushed.clear();
        ASSERT_TRUE(translate(withCounter(value))) << value;
        ASSERT_EQ(camera.pushed.size(), 1U);
        EXPECT_EQ(see(camera.pushed[0].get()).items[0].attributes[0].value, text) << value;
    }
}

TEST_F(EventTranslation, WithoutACounterValueGivesTheEventAlone)
{
    camera.readings.settings.showCounter = true;
    json noCounter = json::parse(kIntrusion);
    noCounter["event"].erase("counter");
    json noValue = json::parse(kIntrusion);
    noValue["event"]["counter"].erase("value");
    // An empty array and a null first element count as no value. That differs from a value that is
    // itself null, which is an error and loses the event as well (CounterValueNull below).
    for (const json& message: {noCounter, noValue, withCounter("[]"), withCounter("[null]")})
    {
        EXPECT_TRUE(translate(message)) << message.dump();
        EXPECT_THAT(camera.pushed, IsEmpty());
        EXPECT_THAT(camera.lines, IsEmpty());
    }
}

TEST_F(EventTranslation, AbsentTextsGiveNothingSilently)
{
    // The last case has a caption of the wrong type but no description. Absence is looked at
    // first, so it ends silently; with a description the same 42 is an error, as in CaptionANumber
    // below.
    for (const char* text: {
        R"({"description":"d","event":{"trigger_type":"FR"}})",
        R"({"caption":null,"description":"d","event":{"trigger_type":"FR"}})",
        R"({"caption":"c","event":{"trigger_type":"FR"}})",
        R"({"caption":"c","description":"d","event":{}})",
        R"({"caption":"c","description":"d","event":{"trigger_type":null}})",
        R"({"caption":42,"event":{"trigger_type":"FR"}})"})
    {
        EXPECT_FALSE(translate(json::parse(text))) << text;
    }
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(EventTranslation, EmptyTextsAreTexts)
{
    camera.readings.settings.showCounter = true;
    json message = withCounter("[1]");
    message["caption"] = "";
    message["description"] = "";
    message["event"]["trigger_type"] = "";
    const auto packet = translate(message);
    ASSERT_TRUE(packet);
    // An empty trigger type is looked up like another one and ends at the type for unregistered
    // events.
    EXPECT_EQ(see(packet).items[0].typeId, "korvalith.plugin.evt_unregistered");
    EXPECT_EQ(see(packet).items[0].caption, "");
    ASSERT_EQ(camera.pushed.size(), 1U);
    EXPECT_EQ(see(camera.pushed[0].get()).items[0].attributes[0].name, "");
}

struct FailureCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* message;
    const char* error;
    // Set just for the cases whose error lies in the counter, which is not read while the setting
    // is off.
    bool counter = false;
};

class EventTranslationFailure: public EventTranslation, public testing::WithParamInterface<FailureCase> {};

TEST_P(EventTranslationFailure, LosesEventAndCounterWithOneLine)
{
    camera.readings.settings.showCounter = GetParam().counter;
    // The counter comes first in the output, yet an error in either loses both: no event is
    // returned and nothing is pushed.
    EXPECT_FALSE(translate(json::parse(GetParam().message)));
    EXPECT_THAT(camera.pushed, IsEmpty());
    // Stops the test on a mismatch, as the checks below index the first line.
    ASSERT_EQ(camera.lines.size(), 1U);
    EXPECT_THAT(camera.lines[0], testing::StartsWith("generateEventMetadataPacket exception: "));
    EXPECT_THAT(camera.lines[0], HasSubstr(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Messages, EventTranslationFailure, testing::Values(
    FailureCase{"CaptionANumber", R"({"caption":42,"description":"d","event":{"trigger_type":"FR"}})",
        "type must be string, but is number"},
    FailureCase{"DescriptionAnObject", R"({"caption":"c","description":{},"event":{"trigger_type":"FR"}})",
        "type must be string, but is object"},
    FailureCase{"TriggerTypeABoolean", R"({"caption":"c","description":"d","event":{"trigger_type":true}})",
        "type must be string, but is boolean"},
    FailureCase{"EventNull", R"({"caption":"c","description":"d","event":null})",
        "unresolved reference token 'trigger_type'"},
    FailureCase{"EventAString", R"({"caption":"c","description":"d","event":"FR"})",
        "unresolved reference token 'trigger_type'"},
    FailureCase{"CounterAString",
        R"({"caption":"c","description":"d","event":{"trigger_type":"FR","counter":{"value":["7"]}}})",
        "type must be number, but is string", true},
    FailureCase{"CounterValueNull",
        R"({"caption":"c","description":"d","event":{"trigger_type":"FR","counter":{"value":null}}})",
        "unresolved reference token '0'", true},
    FailureCase{"CounterValueAnObject",
        R"({"caption":"c","description":"d","event":{"trigger_type":"FR","counter":{"value":{"0":7}}}})",
        "cannot use at() with object", true},
    FailureCase{"CounterNull",
        R"({"caption":"c","description":"d","event":{"trigger_type":"FR","counter":null}})",
        "unresolved reference token 'value'", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventTranslation, CounterErrorsDoNotMatterWhileTheCounterIsOff)
{
    // The same value that fails in CounterAString, where the counter is on.
    EXPECT_TRUE(translate(withCounter(R"(["7"])")));
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(EventTranslation, ReadsTheVideoTimeAtEachPacket)
{
    // The stamp follows the camera's reading at the time of the call, not the 5 that the message
    // carries as timestamp_us.
    camera.readings.frameTimestampUs = 42;
    EXPECT_EQ(see(translate(json::parse(kIntrusion))).timestampUs, 42);
}

} // namespace
} // namespace korvalith::test
