/*
 * Sends whole messages as texts through parsing, the NUL checks and the dispatch to the event,
 * object and meta operations, and checks which packets come out, in what order and with which log
 * lines. Messages are put together from kStart and the parts below. handle() lists the kinds of
 * whatever camera.pushed holds, so a test that sends several messages clears pushed or lines
 * between them. The operations fail one by one, each with a line under its own name, whereas a
 * text that does not parse yields a single line and no packet.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <translation/log_quote.h>
#include <translation/message_handling.h>
#include <translation/nul_texts.h>

#include "recording_camera.h"
#include "seen_packet.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using Kind = SeenPacket::Kind;

// Left without its closing brace: the tests append members and close it themselves, and used alone
// it is an unfinished message.
const std::string kStart = R"({"src_uuid":"6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D")";
const std::string kEvent = R"("caption":"Gate 3","description":"d","event":{"trigger_type":"Counter",)"
    R"("counter":{"value":[5]},"object_list":[{"tid":7,"class":"person","bbox":{"x0":0,"y0":0,"x1":1,"y1":1}}]})";
// The same track as in kEvent, 7, but no caption: one that shows up on this object must come from
// the cache.
const std::string kMeta = R"("meta":{"metadata":{"annotations":[{"track_id":7,"class":"person","bbox":[0,0,1,1]}]}})";

class MessageHandling: public testing::Test
{
protected:
    std::vector<Kind> handle(const std::string& text)
    {
        camera.handle(text);
        std::vector<Kind> kinds;
        for (const auto& packet: camera.pushed)
            kinds.push_back(see(packet.get()).kind);
        return kinds;
    }

    RecordingCamera camera;
};

TEST_F(MessageHandling, PushesCounterEventObjectThenMetaInThisOrder)
{
    camera.readings.settings.showCounter = true;
    camera.readings.settings.enableMetadata = false; //< the meta object passes only through the event's cache record
    // The order is needed: the event's object operation records the caption of track 7, and the
    // meta operation after it reads that record. The other way round the record would not be there
    // yet.
    EXPECT_THAT(handle(kStart + "," + kEvent + "," + kMeta + "}"),
        ElementsAre(Kind::object, Kind::event, Kind::object, Kind::object));
    EXPECT_EQ(see(camera.pushed[0].get()).items[0].typeId, "korvalith.plugin.obj_counter");
    const auto meta = see(camera.pushed[3].get());
    ASSERT_EQ(meta.items.size(), 1U);
    EXPECT_THAT(meta.items[0].attributeTexts(), ElementsAre("caption=Gate 3"));
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(MessageHandling, DispatchesByMemberPresenceAlone)
{
    EXPECT_THAT(handle(kStart + "," + kMeta + "}"), ElementsAre(Kind::object));
    camera.pushed.clear();
    // `event` null: both event operations run, each logging its own loss.
    EXPECT_THAT(handle(kStart + R"(,"caption":"c","description":"d","event":null})"), IsEmpty());
    ASSERT_EQ(camera.lines.size(), 2U);
    EXPECT_THAT(camera.lines[0], StartsWith("generateEventMetadataPacket exception: "));
    EXPECT_THAT(camera.lines[1], StartsWith("generateObjectMetadataPacket exception: "));
    camera.lines.clear();
    // A null meta counts as present too: its operation runs and logs the loss.
    EXPECT_THAT(handle(kStart + R"(,"meta":null})"), IsEmpty());
    ASSERT_EQ(camera.lines.size(), 1U);
    EXPECT_THAT(camera.lines[0], StartsWith("generateObjectMetadataPacket_only exception: "));
}

TEST_F(MessageHandling, AFailedEventPacketStillLetsTheObjectsThrough)
{
    // The description is of the wrong type, but only the event packet reads it; the object
    // operation goes on to translate its list.
    EXPECT_THAT(handle(kStart + R"(,"caption":"c","description":5,"event":{"trigger_type":"FR",)"
        R"("object_list":[{"tid":1,"class":"face","bbox":{"x0":0,"y0":0,"x1":1,"y1":1}}]}})"),
        ElementsAre(Kind::object));
    ASSERT_EQ(camera.lines.size(), 1U);
    EXPECT_THAT(camera.lines[0], HasSubstr("generateEventMetadataPacket exception: "));
}

TEST_F(MessageHandling, OtherValuesAreDroppedSilently)
{
    // No event or meta member in any of them: an object without either, an array, a string that
    // merely reads "event", and a name that is only similar.
    for (const std::string& text: {kStart + "}", std::string("[1,2]"), std::string("\"event\""),
        kStart + R"(,"events":{}})"})
    {
        EXPECT_THAT(handle(text), IsEmpty()) << text;
    }
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(MessageHandling, ParseErrorsGiveOneLineAndNothingElse)
{
    // Besides broken syntax these hold text after the value, a comment, one brace too many, an
    // empty message and a byte that is not UTF-8. The one with the extra brace has a complete
    // event before the error, and still nothing of it is handled, as the whole text is parsed
    // before the dispatch.
    for (const std::string& text: {kStart, kStart + "} trailing", kStart + R"(} /* comment */)",
        kStart + ",\"event\":{}}}", std::string(""), std::string("{\"src_uuid\":\"\xFF\"}")})
    {
        camera.lines.clear();
        EXPECT_THAT(handle(text), IsEmpty()) << text;
        ASSERT_EQ(camera.lines.size(), 1U) << text;
        EXPECT_THAT(camera.lines[0], StartsWith("threadFuncZeromqProcess exception: [json.exception.parse_error."));
    }
    EXPECT_THAT(handle(kStart + "," + kMeta + "}"), ElementsAre(Kind::object)) << "the next message is handled";
}

TEST_F(MessageHandling, ANulByteAfterTheValueIsAnError)
{
    // nlohmann's parser takes a NUL byte for the end of the input, so by itself it would accept
    // the message and ignore the garbage. The NUL is added as std::string(1, '\0') because a plain
    // literal would end at it.
    for (const std::string& text: {kStart + "," + kMeta + "}" + std::string(1, '\0') + "garbage",
        kStart + "," + kMeta + "} \n" + std::string(1, '\0')})
    {
        camera.lines.clear();
        EXPECT_THAT(handle(text), IsEmpty());
        EXPECT_THAT(camera.lines, ElementsAre(StartsWith("threadFuncZeromqProcess exception: a NUL byte at byte ")));
    }
    camera.pushed.clear();
    EXPECT_THAT(handle(kStart + "," + kMeta + "} \r\n\t"), ElementsAre(Kind::object)) << "white space may follow";
}

TEST_F(MessageHandling, AnEscapedNulInATextReachesTheServerAsTheReplacementCharacterWithWhatFollows)
{
    camera.readings.settings.enableMetadata = true;
    const std::string text = kStart + R"(,"caption":"Registered person\u0000 NOT registered: alarm",)"
        R"("description":"\u0000\u0000","event":{"trigger_type":"FR","object_list":[{"tid":1,"class":"face",)"
        R"("bbox":{"x0":0,"y0":0,"x1":1,"y1":1},"face":{"name":"Ann\u0000e"}}]}})";
    // Called directly and not through the camera, because the kind of each log line is to be
    // checked too.
    const TranslationOutput output = handleMessage(text, camera.readings, camera.tracks);
    ASSERT_EQ(output.packets.size(), 2U);
    const std::string replacement(kReplacementCharacter);
    const auto event = see(output.packets[0].get());
    ASSERT_EQ(event.items.size(), 1U);
    // A C string would end at the NUL, turning the caption into "Registered person", the opposite
    // of what it says; replacing the byte keeps the rest.
    EXPECT_EQ(event.items[0].caption, "Registered person" + replacement + " NOT registered: alarm");
    EXPECT_EQ(event.items[0].description, replacement + replacement);
    const auto object = see(output.packets[1].get());
    ASSERT_EQ(object.items.size(), 1U);
    EXPECT_THAT(object.items[0].attributeTexts(),
        ElementsAre("caption=Registered person" + replacement + " NOT registered: alarm", "name=Ann" + replacement + "e"));
    // One line for the message, which tells no loss.
    ASSERT_EQ(output.lines.size(), 1U);
    EXPECT_EQ(output.lines[0].kind, LogLine::Kind::notice);
    // Counts texts and not NULs: caption, description and the face's name make one and 2 more,
    // although the description holds two.
    EXPECT_EQ(output.lines[0].text, "threadFuncZeromqProcess NUL in a text, passed on as U+FFFD: /caption and 2 more");

    // The path names the message's members: a control byte in one cannot break the line.
    camera.lines.clear();
    handle(kStart + R"(,"a\nb":{"x~/y":["\u0000"]}})");
    // The path is a JSON pointer, in which "~" is written ~0 and "/" is ~1, so "x~/y" becomes
    // x~0~1y; the final 0 is the array index. The line feed in "a\nb" is shown as \x0A.
    EXPECT_THAT(camera.lines, ElementsAre("threadFuncZeromqProcess NUL in a text, passed on as U+FFFD: /a\\x0Ab/x~0~1y/0"));

    // An escaped backslash before "u0000" is no NUL: the text stays as it is, and no line.
    camera.lines.clear();
    EXPECT_THAT(handle(kStart + R"(,"caption":"a\\u0000","description":"d","event":{"trigger_type":"FR"}})"),
        ElementsAre(Kind::event));
    EXPECT_EQ(see(camera.pushed[0].get()).items[0].caption, "a\\u0000");
    EXPECT_THAT(camera.lines, IsEmpty());
}

TEST_F(MessageHandling, AHugeBrokenMessageGivesAShortLine)
{
    // A 15 MiB caption that ends in a control byte: the parser's error quotes all it read.
    const std::string text = kStart + R"(,"caption":")" + std::string(15 << 20, 'x') + "\x1F\"}";
    EXPECT_THAT(handle(text), IsEmpty());
    ASSERT_EQ(camera.lines.size(), 1U);
    EXPECT_THAT(camera.lines[0], StartsWith("threadFuncZeromqProcess exception: [json.exception.parse_error.101]"));
    EXPECT_THAT(camera.lines[0], HasSubstr("last read: '\"xxx"));
    // Quoted: the opening quote, the caption, the control byte as "<U+001F>" and the closing "'".
    const std::size_t quoted = 1 + (15 << 20) + 8 + 1;
    // quoted comes to 15728650 bytes; the line keeps the first kMaxQuotedBytes of them and states
    // the rest as a number.
    EXPECT_THAT(camera.lines[0],
        testing::EndsWith("... (" + std::to_string(quoted - kMaxQuotedBytes) + " bytes left out)"));
    EXPECT_LT(camera.lines[0].size(), 1024U);
}

TEST_F(MessageHandling, DumpsTheMessageIndentedWithTextAsItCame)
{
    camera.readings.settings.enableDebugDump = true;
    handle(kStart + R"(,"caption":"Z)" "\xC3\xA4" R"(hlung","n":[1]})");
    ASSERT_EQ(camera.lines.size(), 1U);
    // Members come out sorted by name, so src_uuid is last although it was sent first.
    EXPECT_EQ(camera.lines[0],
        "threadFuncZeromqProcess recv_msg: {\n"
        "  \"caption\": \"Z\xC3\xA4hlung\",\n"
        "  \"n\": [\n"
        "    1\n"
        "  ],\n"
        "  \"src_uuid\": \"6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D\"\n"
        "}");

    camera.lines.clear();
    // The dump is made from the parsed value, so a text that does not parse leaves only its error.
    handle("not json");
    EXPECT_THAT(camera.lines, ElementsAre(StartsWith("threadFuncZeromqProcess exception: "))) << "no dump";
}

} // namespace
} // namespace korvalith::test
