/*
 * Drives an EngineDiagnostics with reported failures and compares the events that reach a
 * recording sink, each written as "level|caption|description". Time enters only as arguments, so a
 * minute passes by adding seconds to kStart and no test sleeps. The near-miss tests first run a
 * message through a CameraIdCheck and hand its record on. For repeated trouble the first report
 * gives an event at once, and later ones are counted until sendDue, or sendQueueDropsLeft at a
 * stop, sends the sum. Separate totals are taken with the take methods, which empty them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/engine_diagnostics.h>

#include "recorded_diagnostics.h"

namespace korvalith::test {

using namespace nx::vms_server_plugins::analytics::sample;

namespace {

using std::chrono::seconds;

// Lies 5000 s after the clock's epoch, so it can't be confused with a default-constructed time
// point, which is the epoch itself.
const EngineDiagnostics::Clock::time_point kStart{seconds(5000)};
// Upper case and without braces, the form that setCameraIds gets here. The queue-drop texts put
// braces around the same id, the near-miss texts do not.
constexpr const char* kCamera = "6A5B4C3D-0000-4000-8000-000000000001";

using RecordedEvents = RecordedDiagnostics;

} // namespace

TEST(EngineDiagnostics, TellsOfThePortsWithTheirReasons)
{
    RecordedEvents sink;
    EngineDiagnostics diagnostics(sink);
    // The port number in the expected text, 9011, can come only from the endpoint string, as no
    // number is passed separately.
    diagnostics.ingestUnbound("tcp://*:9011", "Address already in use (98)", kStart);
    // Comes after a reported failure, hence the "again" in the expected text and its level 0,
    // against level 2 for the failure.
    diagnostics.ingestBound("tcp://*:9011", kStart + seconds(5));
    // An endpoint for outside subscribers is less grave than the ingest port: the cameras are
    // still served, so level 1 is expected.
    diagnostics.loopbackUnbound("tcp://127.0.0.1:788", "Permission denied (13)", kStart);
    EXPECT_EQ(sink.events, (std::vector<std::string>{
        "2|Ingest port cannot be bound|The engine cannot listen for the appliances on port 9011 (tcp://*:9011): "
            "Address already in use (98). No appliance message reaches the cameras until "
            "it can; it tries again every second. Free the port, or give the engine another Service Port in its "
            "settings.",
        "0|Ingest port bound|The engine listens for the appliances on port 9011 (tcp://*:9011) again.",
        "1|Loopback endpoint cannot be bound|The engine cannot listen on tcp://127.0.0.1:788: Permission denied "
            "(13). The cameras are served, but outside subscribers "
            "(korvalith tap) get nothing. Another process holds the port, or the server may not bind ports "
            "below 1024; the engine tries again every second.",
    }));
}

TEST(EngineDiagnostics, AThousandNearMissesGiveOneWarningNamingBothFormsThenOneForTheRestAfterAMinute)
{
    RecordedEvents sink;
    EngineDiagnostics diagnostics(sink);
    CameraIdCheck check;
    check.setCameraIds({kCamera});
    // Differs from kCamera only in the case of its letters (6a5b4c3d for 6A5B4C3D), which gives
    // the reason "another letter case".
    const std::string lowerCase = R"({"src_uuid":"6a5b4c3d-0000-4000-8000-000000000001","event":{}})";
    for (int i = 0; i < 1000; ++i)
    {
        // Must come before nearMiss() is read, since that record describes the message just
        // checked.
        ASSERT_EQ(check.check(lowerCase), CameraIdCheck::Verdict::nearMiss);
        // i % 50 runs from 0 to 49 twenty times over, so all 1000 reports stay inside the minute
        // that the first event opened at kStart.
        diagnostics.nearMiss(check.nearMiss(), kStart + seconds(i % 50));
        diagnostics.sendDue(kStart + seconds(i % 50));
    }
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0], "1|Camera id nearly matches|1 message for camera id "
        "\"6a5b4c3d-0000-4000-8000-000000000001\" reached no camera: the id differs from this server's camera "
        "6A5B4C3D-0000-4000-8000-000000000001 (another letter case). The appliance must begin each message with "
        "{\"src_uuid\":\"6A5B4C3D-0000-4000-8000-000000000001\", byte for byte.");

    // Exactly 60 s after the first event is already late enough. One of the 1000 messages was told
    // at once, so 999 are left.
    diagnostics.sendDue(kStart + seconds(60));
    ASSERT_EQ(sink.events.size(), 2u);
    // rfind with position 0 can match only at the very start, so this compares a prefix and leaves
    // the rest of the text open.
    EXPECT_EQ(sink.events[1].rfind("1|Camera id nearly matches|999 messages for camera id ", 0), 0u) << sink.events[1];
}

TEST(EngineDiagnostics, ANearMissWithTheExactIdSaysThatTheStartIsOffNotTheId)
{
    RecordedEvents sink;
    EngineDiagnostics diagnostics(sink);
    CameraIdCheck check;
    check.setCameraIds({kCamera});
    // The id is kCamera to the letter and only the three bytes before the brace are wrong. The
    // last hex escape ends at the brace because that is no hex digit.
    ASSERT_EQ(check.check("\xEF\xBB\xBF{\"src_uuid\":\"6A5B4C3D-0000-4000-8000-000000000001\",\"event\":{}}"),
        CameraIdCheck::Verdict::nearMiss);
    diagnostics.nearMiss(check.nearMiss(), kStart);
    ASSERT_EQ(sink.events.size(), 1u);
    // The doubled backslashes mean that the event shows the mark as readable text, not as its
    // three raw bytes.
    EXPECT_EQ(sink.events[0], "1|Camera id nearly matches|1 message for camera id "
        "\"6A5B4C3D-0000-4000-8000-000000000001\" reached no camera: the message does not begin with "
        "{\"src_uuid\":\" (a byte-order mark \\xEF\\xBB\\xBF before the {). The appliance must begin each message "
        "with {\"src_uuid\":\"6A5B4C3D-0000-4000-8000-000000000001\", byte for byte.");
}

TEST(EngineDiagnostics, ShowsTheStartOfAMessageNoCameraCanTakeAndOnlyCountsOtherCameras)
{
    RecordedEvents sink;
    EngineDiagnostics diagnostics(sink);
    // Neither call may give an event: the sink holds just one after noCamera below, and these two
    // show up only in the count taken at the end.
    diagnostics.otherCamera();
    diagnostics.otherCamera();
    diagnostics.noCamera("\xEF\xBB\xBF{\"src_uuid\":\"6A5B4C3D-0000-4000-8000-000000000001\",\"event\":{}}", kStart);
    ASSERT_EQ(sink.events.size(), 1u);
    // The quoted start is cut after 48 bytes of the message: 3 of the mark, 13 up to the id's
    // opening quote and 32 of the id.
    EXPECT_EQ(sink.events[0], "1|Messages no camera can take|1 message reached no camera: it does not begin with "
        "{\"src_uuid\":\". The first began \"\\xEF\\xBB\\xBF{\"src_uuid\":\"6A5B4C3D-0000-4000-8000-00000000...\", with a "
        "byte-order mark \\xEF\\xBB\\xBF before the {. Each "
        "message must begin with {\"src_uuid\":\" followed by the camera id as the server has it without braces, "
        "with no blanks, src_uuid the first member.");
    EXPECT_EQ(diagnostics.takeOtherCameraMessages(), 2u);
    // Taking the count also resets it, so a second call finds 0.
    EXPECT_EQ(diagnostics.takeOtherCameraMessages(), 0u);
}

} // namespace korvalith::test

namespace korvalith::test {

TEST(EngineDiagnostics, QueueDropsGiveEachCameraOneWarningAMinuteWithTheCountSinceTheLastAndTheRestAtTheStop)
{
    RecordedEvents sink;
    EngineDiagnostics diagnostics(sink);
    const std::string other = "6A5B4C3D-0000-4000-8000-000000000002";
    // Camera 1 drops 1000 in its first minute, 10 more in the next; the other camera drops one.
    for (int i = 0; i < 1000; ++i)
    {
        diagnostics.queueFull(kCamera, kStart + seconds(i % 50));
        diagnostics.sendDue(kStart + seconds(i % 50));
    }
    // Told at once although the first camera's minute is still running, because each camera has
    // its own count and its own minute.
    diagnostics.queueFull(other, kStart + seconds(1));
    diagnostics.sendDue(kStart + seconds(60));
    for (int i = 0; i < 10; ++i)
        diagnostics.queueFull(kCamera, kStart + seconds(70));
    // Only 10 s after the notice sent at 60 s, so the 10 new drops are held back and the event
    // count stays at 3.
    diagnostics.sendDue(kStart + seconds(70));
    const std::size_t beforeStop = sink.events.size();
    // Sends what is still held without waiting for the minute. The other camera has nothing left
    // and gets no second event.
    diagnostics.sendQueueDropsLeft(kStart + seconds(71));

    const std::string tail = ": the camera's queue was full, its agent taking the messages more slowly than the "
        "appliances send them. The other cameras are not held up. Send the camera fewer or smaller messages, or give "
        "the server more processor time.";
    EXPECT_EQ(sink.events, (std::vector<std::string>{
        "1|Messages dropped: queue full|1 message for camera {" + std::string(kCamera) + "} was dropped" + tail,
        "1|Messages dropped: queue full|1 message for camera {" + other + "} was dropped" + tail,
        "1|Messages dropped: queue full|999 messages for camera {" + std::string(kCamera)
            + "} were dropped since the last notice" + tail,
        "1|Messages dropped: queue full|10 messages for camera {" + std::string(kCamera)
            + "} were dropped since the last notice" + tail,
    }));
    EXPECT_EQ(beforeStop, 3u);

    const auto lines = diagnostics.takeQueueDrops();
    ASSERT_EQ(lines.size(), 2u);
    // These totals ignore what the events already told: 1000 + 10 + 1 = 1011. Adding both lines
    // keeps the check free of the cameras' order.
    EXPECT_EQ(lines[0].count + lines[1].count, 1011u);
    EXPECT_TRUE(diagnostics.takeQueueDrops().empty());
}

} // namespace korvalith::test
