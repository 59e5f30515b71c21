/*
 * Drives CameraDiagnostics with made-up times and checks the events that reach a recording sink.
 * The cases cover how repeated losses are gathered into one later notice, how a reason is escaped
 * and cut, and how an episode is told once until an opposite call ends it. Events are compared as
 * number|caption|text, and each test builds its own sink and diagnostics, so nothing carries over
 * between tests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <device_agent/camera_diagnostics.h>

#include "recorded_diagnostics.h"

namespace korvalith::test {

using namespace nx::vms_server_plugins::analytics::sample;

namespace {

using std::chrono::seconds;

// The times in the tests are offsets from this point, so a minute passes without waiting.
const CameraDiagnostics::Clock::time_point kStart{seconds(5000)};
constexpr const char* kCamera = "{5E1F0A00-0000-4000-8000-000000000001}";

using RecordedEvents = RecordedDiagnostics;

} // namespace

TEST(CameraDiagnostics, LossesGiveOneEventAtOnceAndTheRestCountedOnlyAfterAMinute)
{
    RecordedEvents sink;
    CameraDiagnostics diagnostics(kCamera, sink);
    diagnostics.packetLost("generateEventMetadataPacket exception: type must be string, but is null", kStart);
    // These fall inside the minute after the first notice, so they are counted and not sent: 1 +
    // 999 losses give two events in all.
    for (int i = 0; i < 999; ++i)
        diagnostics.packetLost("generateObjectMetadataPacket exception: key 'tid' not found", kStart + seconds(1));
    diagnostics.sendDue(kStart + seconds(59));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0], std::string("1|Packets lost|1 packet of camera ") + kCamera + " lost: "
        "generateEventMetadataPacket: type must be string, but is null. The appliance's messages do not have the "
        "form the plugin reads; `korvalith check` shows what it makes of a message.");

    diagnostics.sendDue(kStart + seconds(60));
    ASSERT_EQ(sink.events.size(), 2u);
    // rfind() with position 0 matches only at the start, so the text after the first reason is
    // left open. The count is 999 because the first loss has been told already.
    EXPECT_EQ(sink.events[1].rfind(std::string("1|Packets lost|999 packets of camera ") + kCamera
        + " lost since the last notice. The first: generateObjectMetadataPacket: key 'tid' not found.", 0), 0u)
        << sink.events[1];
    // With nothing counted since the last notice, a later call sends nothing.
    diagnostics.sendDue(kStart + seconds(600));
    EXPECT_EQ(sink.events.size(), 2u);
}

TEST(CameraDiagnostics, QuotesAtMost256BytesOfTheReasonAsValidUtf8)
{
    RecordedEvents sink;
    CameraDiagnostics diagnostics(kCamera, sink);
    // Two-byte characters across the bound, and a byte of no UTF-8 sequence first.
    std::string reason = "\xFF";
    // Makes the reason 1 + 300 * 2 = 601 bytes long, so it has to be cut.
    for (int i = 0; i < 300; ++i)
        reason += "\xC3\xA9";
    diagnostics.packetLost("threadFuncZeromqProcess exception: " + reason, kStart);
    ASSERT_EQ(sink.events.size(), 1u);

    const std::string& event = sink.events[0];
    const std::string before = " lost: threadFuncZeromqProcess: ";
    const auto begin = event.find(before) + before.size();
    const auto end = event.find(". The appliance's");
    const std::string quoted = event.substr(begin, end - begin);
    EXPECT_LE(quoted.size(), CameraDiagnostics::kMaxReasonBytes);
    // The escaped first byte takes 4 bytes and the closing " ..." another 4, so n whole characters
    // make 8 + 2n; between 251 and 256 that admits n from 122 to 124.
    EXPECT_GE(quoted.size(), CameraDiagnostics::kMaxReasonBytes - 5);
    EXPECT_EQ(quoted.rfind("\\xFF\xC3\xA9", 0), 0u) << quoted;
    EXPECT_EQ(quoted.substr(quoted.size() - 6), "\xC3\xA9 ...");
}

TEST(CameraDiagnostics, TellsOfEachEpisodeWithoutVideoAndWithoutSocketOnce)
{
    RecordedEvents sink;
    CameraDiagnostics diagnostics(kCamera, sink);
    diagnostics.messageWithoutVideoFrame(kStart);
    diagnostics.messageWithoutVideoFrame(kStart + seconds(1));
    diagnostics.socketUnavailable(" socket error: Too many open files (24)", kStart);
    diagnostics.socketUnavailable(" socket error: Too many open files (24)", kStart + seconds(2));
    diagnostics.socketAvailable(kStart + seconds(3));
    diagnostics.socketAvailable(kStart + seconds(4));
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_EQ(sink.events[0].rfind("1|Messages dropped: no video|", 0), 0u) << sink.events[0];
    // The reason was passed with a leading space, which the event text must not show after the
    // bracket.
    EXPECT_EQ(sink.events[1], std::string("2|Camera agent has no socket|The agent of camera ") + kCamera
        + " cannot get its socket (socket error: Too many open files (24)). It receives none of the camera's "
        "messages until it has it again, and tries every second. Where the reason is too many open files, raise "
        "the server process's limit of file descriptors (ulimit -n).");
    EXPECT_EQ(sink.events[2], std::string("0|Camera agent has its socket again|The agent of camera ") + kCamera
        + " has its socket again and receives the camera's messages.");

    // Two more episodes within the minute: counted, and told once the minute is over.
    for (int episode = 1; episode <= 2; ++episode)
    {
        // Ends the running episode; without it the next call would belong to the same one and the
        // count would not reach 2.
        diagnostics.messageHandled();
        diagnostics.messageWithoutVideoFrame(kStart + seconds(10 * episode));
    }
    diagnostics.sendDue(kStart + seconds(60));
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_NE(sink.events[3].find("(2 times since the last notice)"), std::string::npos) << sink.events[3];
}

} // namespace korvalith::test
