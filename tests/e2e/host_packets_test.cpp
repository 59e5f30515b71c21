// One host with two cameras, fed by `korvalith send`: what each camera's messages become on the
// host's standard output, and how settings delivered on its standard input change that.

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tests/support/process_probes/free_ports.h>

#include "appliance_messages.h"
#include "korvalith_runs.h"

namespace korvalith::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int64_t kFirstFrameUs = 1'700'000'000'000'000;
constexpr std::int64_t kFrameIntervalUs = 40'000;
constexpr double kBoxTolerance = 1e-6;

// Where a timestamp falls within the frame interval: frame times are first + k * interval, so
// this is the time correction in force, modulo the interval.
std::int64_t phaseOf(const json& packet)
{
    return ((packet.at("timestampUs").get<std::int64_t>() - kFirstFrameUs) % kFrameIntervalUs + kFrameIntervalUs)
        % kFrameIntervalUs;
}

std::vector<std::string> kindsOf(const std::vector<json>& packets)
{
    std::vector<std::string> kinds;
    for (const auto& packet: packets)
    {
        std::string kind = packet.at("packet");
        for (const auto& item: packet.at("items"))
            kind += " " + item.at("typeId").get<std::string>();
        kinds.push_back(kind);
    }
    return kinds;
}

// The attributes of an object item as "name=value", in their order.
std::vector<std::string> attributesOf(const json& item)
{
    std::vector<std::string> attributes;
    for (const auto& attribute: item.at("attributes"))
        attributes.push_back(attribute.at("name").get<std::string>() + "=" + attribute.at("value").get<std::string>());
    return attributes;
}

void expectBox(const json& item, double x, double y, double width, double height)
{
    const json& box = item.at("boundingBox");
    EXPECT_NEAR(box.at("x").get<double>(), x, kBoxTolerance);
    EXPECT_NEAR(box.at("y").get<double>(), y, kBoxTolerance);
    EXPECT_NEAR(box.at("width").get<double>(), width, kBoxTolerance);
    EXPECT_NEAR(box.at("height").get<double>(), height, kBoxTolerance);
}

ordered_json objectEntry(int tid, const std::string& objectClass, double x0, double y0, double x1, double y1)
{
    return {{"tid", tid}, {"class", objectClass}, {"score", 80},
        {"bbox", {{"x0", x0}, {"y0", y0}, {"x1", x1}, {"y1", y1}}}};
}

// The event member of an event message; a counter value array unless it is null.
ordered_json event(const std::string& triggerType, const std::vector<ordered_json>& objects,
    const ordered_json& counterValues = nullptr)
{
    ordered_json event = {{"trigger_type", triggerType}, {"object_list", objects}};
    if (!counterValues.is_null())
        event["counter"] = {{"value", counterValues}};
    return event;
}

ordered_json annotation(int trackId, const std::string& objectClass, const std::vector<double>& corners)
{
    return {{"track_id", trackId}, {"class", objectClass}, {"score", 0.8}, {"bbox", corners}};
}

ordered_json meta(const std::vector<ordered_json>& annotations)
{
    return {{"metadata", {{"annotations", annotations}}}};
}

std::size_t countContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
        [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

std::string deliveredTo(const std::string& deviceId)
{
    return "settings delivered to " + deviceId;
}

TEST(HostPackets, eachCameraGetsItsOwnPacketsOnItsFrameTimeAndSettingsOnStdinTakeEffect)
{
    const int port = freeTcpPort();
    HostRun host({"--port", std::to_string(port), "--device", kCameraA, "--device", kCameraB,
        "--set", "showCounter=true", "--set", "enableMetadata=true",
        "--first-frame-us", std::to_string(kFirstFrameUs), "--frame-interval-ms", "40"});
    ASSERT_TRUE(host.waitUntilReady()) << host.process().errText();
    // Camera B's messages, as the relay passes them on, through the filter of B's agent.
    ChildProcess tap({kToolPath, "tap", "--camera", kCameraB, "--count", "3", "--duration", "30"});
    ASSERT_TRUE(host.waitForRelay(port)) << host.process().errText();

    ordered_json faceAnnotation = annotation(7, "face", {0.5, 0.5, 0.75, 1.0});
    faceAnnotation["face"] = {{"name", "Eve"}, {"attribute", {{"age", 30}, {"gender", "F"}}}};
    const std::vector<std::string> messages = {
        messageFor(kCameraA, {{"timestamp", 1}, {"caption", "Gate 1"}, {"description", "plate seen"},
            {"event", event("LPR", {objectEntry(7, "person", 0.1, 0.2, 0.4, 0.6)}, ordered_json::array({5, 9}))}}),
        messageFor(kCameraB, {{"meta", meta({faceAnnotation})}}),
        // Cut off after the id: one " exception: " line, and B's next message is handled.
        truncatedMessage(kCameraB),
        // An event and a meta part in one message: the meta objects carry the captions of the
        // events that named their tracks, this one's included.
        messageFor(kCameraA, {{"caption", "Door 2"}, {"description", "car in zone"},
            {"event", event("Intrusion", {objectEntry(9, "car", 0.2, 0.2, 0.3, 0.3)})},
            {"meta", meta({annotation(9, "car", {0.25, 0.25, 0.5, 0.5}), annotation(7, "person", {0.1, 0.2, 0.4, 0.6})})}}),
        messageFor(kCameraB, {{"caption", "Lane 3"}, {"description", "truck crossed"},
            {"event", event("Line Crossing", {objectEntry(7, "truck", 0.0, 0.0, 0.5, 0.5)}, ordered_json::array({2}))}}),
    };
    ASSERT_EQ(sendMessages(port, messages, host.workDirectory()), 0);

    auto packets = host.packetsByDevice(10);
    const auto& a = packets[kCameraA];
    const auto& b = packets[kCameraB];
    ASSERT_THAT(kindsOf(a), ElementsAre(
        "object korvalith.plugin.obj_counter",
        "event korvalith.plugin.evt_lpr",
        "object korvalith.plugin.obj_person",
        "event korvalith.plugin.evt_intrusion",
        "object korvalith.plugin.obj_car",
        "object korvalith.plugin.obj_car korvalith.plugin.obj_person"));
    ASSERT_THAT(kindsOf(b), ElementsAre(
        "object korvalith.plugin.obj_face",
        "object korvalith.plugin.obj_counter",
        "event korvalith.plugin.evt_linecrossing",
        "object korvalith.plugin.obj_truck"));

    // Counter, event and objects of A's first message.
    const json& counter = a[0].at("items").at(0);
    EXPECT_THAT(counter.at("attributes"), ElementsAre(
        json({{"type", "number"}, {"name", "Gate 1"}, {"value", "5"}, {"confidence", 1.0}})));
    expectBox(counter, 0.05, 0.05, 0.001, 0.001);
    EXPECT_EQ(a[1].at("items").at(0), json({{"typeId", "korvalith.plugin.evt_lpr"}, {"caption", "Gate 1"},
        {"description", "plate seen"}, {"isActive", true}, {"confidence", 1.0}}));
    const json& person = a[2].at("items").at(0);
    EXPECT_THAT(attributesOf(person), ElementsAre("caption=Gate 1"));
    expectBox(person, 0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(a[2].at("durationUs"), 200000);

    // The meta part: tracks keep their ids across event and meta, and carry the cached captions.
    const json& metaCar = a[5].at("items").at(0);
    const json& metaPerson = a[5].at("items").at(1);
    EXPECT_EQ(metaCar.at("trackId"), a[4].at("items").at(0).at("trackId"));
    EXPECT_EQ(metaPerson.at("trackId"), person.at("trackId"));
    EXPECT_THAT(attributesOf(metaCar), ElementsAre("caption=Door 2"));
    EXPECT_THAT(attributesOf(metaPerson), ElementsAre("caption=Gate 1"));
    expectBox(metaCar, 0.25, 0.25, 0.25, 0.25);

    // B: its own track identities (track 7 is another object there), its own counter track.
    const json& face = b[0].at("items").at(0);
    EXPECT_THAT(attributesOf(face), ElementsAre("name=Eve", "age=30", "gender=F"));
    EXPECT_EQ(b[3].at("items").at(0).at("trackId"), face.at("trackId"));
    EXPECT_NE(face.at("trackId"), person.at("trackId"));
    EXPECT_NE(b[1].at("items").at(0).at("trackId"), counter.at("trackId"));
    EXPECT_THAT(attributesOf(b[3].at("items").at(0)), ElementsAre("caption=Lane 3"));

    for (const auto& packet: a)
    {
        EXPECT_GT(packet.at("timestampUs").get<std::int64_t>(), kFirstFrameUs) << packet;
        EXPECT_EQ(phaseOf(packet), 0) << packet;
    }
    for (const auto& packet: b)
        EXPECT_EQ(phaseOf(packet), 0) << packet;

    const auto exceptionsOfB = [&host] { return countContaining(host.agentLogLines(kCameraB), " exception: "); };
    EXPECT_EQ(exceptionsOfB(), 1u);
    EXPECT_EQ(countContaining(host.agentLogLines(kCameraB), "threadFuncZeromqProcess exception: "), 1u);
    EXPECT_EQ(countContaining(host.agentLogLines(kCameraA), " exception: "), 0u);

    // `tap --camera` saw B's three messages, byte for byte, and none of A's.
    ASSERT_EQ(tap.wait(5s), 0) << tap.errText();
    EXPECT_THAT(tap.out().lines(), ElementsAre(messages[1], messages[2], messages[4]));

    // Settings on stdin: the counter off for A; a time correction for each (hexadecimal 500 ms,
    // octal 8 ms); enableMetadata "TRUE" is not "true", so B's event objects get the long duration.
    ASSERT_TRUE(host.command("settings " + kCameraA + " showCounter=false timeCorrection=0x1F4", deliveredTo(kCameraA)))
        << host.process().errText();
    ASSERT_TRUE(host.command("settings " + kCameraB + " enableMetadata=TRUE timeCorrection=010", deliveredTo(kCameraB)))
        << host.process().errText();
    ASSERT_TRUE(host.waitForLogText(agentLogPrefix(kCameraB) + "settingsReceived m_timeCorrection:8"));
    EXPECT_TRUE(host.waitForLogText(agentLogPrefix(kCameraA) + "settingsReceived m_timeCorrection:500"));
    EXPECT_TRUE(host.waitForLogText(agentLogPrefix(kCameraB) + "settingsReceived m_enableMetadata:0"));
    // The correction applies from the next frame on.
    std::this_thread::sleep_for(200ms);

    ASSERT_EQ(sendMessages(port, {messages[0], messages[4]}, host.workDirectory()), 0);
    packets = host.packetsByDevice(5);
    ASSERT_THAT(kindsOf(packets[kCameraA]), ElementsAre(
        "event korvalith.plugin.evt_lpr", "object korvalith.plugin.obj_person"));
    ASSERT_THAT(kindsOf(packets[kCameraB]), ElementsAre(
        "object korvalith.plugin.obj_counter", "event korvalith.plugin.evt_linecrossing",
        "object korvalith.plugin.obj_truck"));
    for (const auto& packet: packets[kCameraA])
        EXPECT_EQ(phaseOf(packet), 500'000 % kFrameIntervalUs) << packet;
    for (const auto& packet: packets[kCameraB])
        EXPECT_EQ(phaseOf(packet), 8'000) << packet;
    EXPECT_EQ(packets[kCameraA][1].at("durationUs"), 200000);
    EXPECT_EQ(packets[kCameraB][2].at("durationUs"), 1200000);

    // A text that is no whole integer keeps the correction in force, and says so.
    ASSERT_TRUE(host.command("settings " + kCameraB + " timeCorrection=2.5", deliveredTo(kCameraB)));
    EXPECT_EQ(countContaining(host.agentLogLines(kCameraB), "settingsReceived m_timeCorrection:8"), 2u);

    EXPECT_EQ(host.quit(), 0) << host.process().errText();
    // B's message cut off after the id is one lost packet, which the server's users are told of.
    EXPECT_EQ(countContaining(host.process().out().lines(), R"("packet":)"), 15u) << "packets beyond those expected";
    const auto lossEvent = host.nextDiagnostic();
    ASSERT_TRUE(lossEvent);
    EXPECT_EQ(lossEvent->value("device", ""), kCameraB);
    EXPECT_EQ(lossEvent->value("caption", ""), "Packets lost");
    EXPECT_FALSE(host.nextDiagnostic(100ms));
}

} // namespace
} // namespace korvalith::test
