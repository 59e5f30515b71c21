// What the server's users are told, as `korvalith host` prints it beside the packets: one JSON
// line per diagnostic event, with "diagnostic" in place of "packet".

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <tests/support/process_probes/free_ports.h>

#include "appliance_messages.h"
#include "korvalith_runs.h"

namespace korvalith::test {
namespace {

using nlohmann::json;

// The engine's event as a row of the table in docs/diagnostics.md: Markdown's own characters
// escaped as the table writes them.
std::string documentedRow(const json& event)
{
    std::string description;
    for (const char c: event.value("description", ""))
    {
        if (c == '*' || c == '`' || c == '|')
            description += '\\';
        description += c;
    }
    return "| engine | " + event.value("diagnostic", "") + " | " + event.value("caption", "") + " | " + description
        + " |";
}

std::string diagnosticsDoc()
{
    std::ifstream file(KORVALITH_DOCS_DIR "/diagnostics.md", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(HostDiagnostics, theEventsOfAnAgentAndOfTheEngineReachStandardOutputAsDocumented)
{
    const int port = freeTcpPort();
    // No video frames until `frames on`: the camera's messages are dropped meanwhile.
    HostRun host({"--port", std::to_string(port), "--device", kCameraA, "--frame-interval-ms", "0"});
    ASSERT_TRUE(host.waitUntilReady()) << host.process().errText();
    ASSERT_TRUE(host.waitForRelay(port)) << host.process().errText();

    // The same message with the camera id in lower case: it reaches no camera.
    std::string lowerCase = captionedEventMessage(kCameraA, "Gate 1");
    const std::size_t idStart = tool::subscriptionPrefix(kCameraA).size() - 37;
    for (std::size_t i = idStart; i < idStart + 36; ++i)
        lowerCase[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerCase[i])));
    ASSERT_EQ(sendMessages(port, {captionedEventMessage(kCameraA, "Gate 1"), lowerCase}, host.workDirectory()), 0);

    const auto first = host.nextDiagnostic(10s);
    const auto second = host.nextDiagnostic(10s);
    ASSERT_TRUE(first && second) << host.process().errText();
    const json& agentEvent = first->contains("device") ? *first : *second;
    const json& engineEvent = first->contains("device") ? *second : *first;

    EXPECT_EQ(agentEvent, json({
        {"device", kCameraA},
        {"diagnostic", "warning"},
        {"caption", "Messages dropped: no video"},
        {"description", "Messages for camera " + kCameraA + " arrive, but no video frame of the camera has reached "
            "the plugin yet, so they are dropped: their packets would have no time. Check that the camera streams "
            "video to the server and that the plugin is enabled on its primary stream."},
    }));
    ASSERT_TRUE(engineEvent.contains("engine")) << engineEvent;
    EXPECT_EQ(engineEvent.at("engine").get<std::string>().size(), 38u) << "the engine's id, in braces";
    EXPECT_EQ(engineEvent.value("diagnostic", ""), "warning");
    EXPECT_EQ(engineEvent.value("caption", ""), "Camera id nearly matches");
    EXPECT_EQ(engineEvent.value("description", "").rfind("1 message for camera id \"6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d\" "
        "reached no camera: the id differs from this server's camera 6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D", 0), 0u)
        << engineEvent;
    EXPECT_NE(diagnosticsDoc().find(documentedRow(engineEvent)), std::string::npos) << documentedRow(engineEvent);

    // With frames, the camera's messages are handled: its packets come, and no further event.
    ASSERT_TRUE(host.command("frames on", "frames on")) << host.process().errText();
    // Until the first frame has reached the agent, a message is still dropped: sent again until one
    // is not.
    std::optional<json> packet;
    for (int attempt = 0; attempt < 20 && !packet; ++attempt)
    {
        ASSERT_EQ(sendMessages(port, {captionedEventMessage(kCameraA, "Gate 2")}, host.workDirectory()), 0);
        packet = host.nextPacket(500ms);
    }
    ASSERT_TRUE(packet) << host.process().errText();
    EXPECT_EQ(packet->value("device", ""), kCameraA);
    EXPECT_FALSE(host.nextDiagnostic(200ms));
    EXPECT_EQ(host.quit(), 0) << host.process().errText();
}

TEST(HostDiagnostics, messagesWithBytesBeforeTheirBraceGetTheEventsThatTheDiagnosticsDocShows)
{
    const int port = freeTcpPort();
    HostRun host({"--port", std::to_string(port), "--device", kCameraA});
    ASSERT_TRUE(host.waitUntilReady()) << host.process().errText();
    ASSERT_TRUE(host.waitForRelay(port)) << host.process().errText();

    // A byte-order mark before a message of the camera, and before one that names no camera.
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    ASSERT_EQ(sendMessages(port,
        {byteOrderMark + captionedEventMessage(kCameraA, "Gate 1"),
            byteOrderMark + R"({"camera":"6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D","event":{}})"},
        host.workDirectory()), 0);

    const std::string doc = diagnosticsDoc();
    ASSERT_FALSE(doc.empty());
    for (const char* caption: {"Camera id nearly matches", "Messages no camera can take"})
    {
        const auto event = host.nextDiagnostic(10s);
        ASSERT_TRUE(event) << host.process().errText();
        EXPECT_EQ(event->value("caption", ""), caption);
        EXPECT_NE(event->value("description", "").find("byte-order mark \\xEF\\xBB\\xBF before the {"), std::string::npos)
            << *event;
        EXPECT_NE(doc.find(documentedRow(*event)), std::string::npos) << documentedRow(*event);
    }
    EXPECT_EQ(host.quit(), 0) << host.process().errText();
}

} // namespace
} // namespace korvalith::test
