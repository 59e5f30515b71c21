/*
 * Checks a device agent directly, without publishing any message to it: its construction,
 * manifest, settings, frame time and end. The tests deliver settings and frames through the
 * fixture, then check the agent's getters and the lines it wrote to the log. The agent's own
 * thread writes to the same log, so the settings and construction checks filter the lines by
 * prefix first. A test that reads the log opens it before it makes the agent, or the construction
 * lines would be missed.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nx/sdk/helpers/uuid_helper.h>
#include <translation/event_types.h>
#include <translation/object_types.h>

#include "agent_fixture.h"
#include "interface_ids.h"
#include "test_log.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The id mixes upper and lower case, so the filter check below also shows that the agent keeps the
// case while it drops the braces.
const std::string kCamera = "{1A2B3C4D-5e6f-4A7B-8C9D-0E1F2A3B4C5D}";
const std::string kPrefix = "[device_{1A2B3C4D..}] ";

/**
 * The lines of the latest settingsReceived() run: the last six of its lines. The thread's own
 * lines may come in between.
 */
std::vector<std::string> lastSettingsLines(const TestLog& log)
{
    std::vector<std::string> lines = log.lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
        [](const std::string& line) { return !startsWith(line, kPrefix + "settingsReceived "); }),
        lines.end());
    // With fewer than six lines there is no end() - 6 to start from. The short list is returned as
    // it is, and a comparison with settingsLines() then fails on its size.
    return lines.size() < 6 ? lines : std::vector<std::string>(lines.end() - 6, lines.end());
}

// The order is that of the log, since the callers compare whole vectors. Flags are passed as 0 or
// 1, the way they are logged.
std::vector<std::string> settingsLines(
    int enableMetadata, int enableDebugDump, int skipNullFace, int skipNullPlate, int showCounter,
    int timeCorrection)
{
    const auto line = [](const char* label, int value)
    {
        return kPrefix + "settingsReceived " + label + ":" + std::to_string(value);
    };
    return {
        line("m_enableMetadata", enableMetadata),
        line("m_enableDebugDump", enableDebugDump),
        line("m_skipNullFaceObject", skipNullFace),
        line("m_skipNullPlateObject", skipNullPlate),
        line("m_showCounter", showCounter),
        line("m_timeCorrection", timeCorrection),
    };
}

TEST(DeviceAgent, IsBuiltWithItsFilterAndItsThread)
{
    TestLog log;
    const auto agent = makeAgent(kCamera);

    const std::string filter = R"({"src_uuid":"1A2B3C4D-5e6f-4A7B-8C9D-0E1F2A3B4C5D")";
    EXPECT_EQ(agent->zeromqFilter(), filter);
    // 13 characters up to the opening quote of the id, 36 of the id and the closing quote make 50.
    // The text ends there, without a brace, because ZeroMQ matches a subscription as a prefix of
    // the message.
    EXPECT_EQ(agent->zeromqFilter().size(), 50u);

    // The construction values, until the server delivers settings.
    EXPECT_EQ(agent->frameTimestampUs(), 0);
    EXPECT_TRUE(agent->settings().enableMetadata);
    EXPECT_TRUE(agent->settings().skipNullFaceObject);
    EXPECT_TRUE(agent->settings().skipNullPlateObject);
    EXPECT_FALSE(agent->settings().showCounter);
    EXPECT_FALSE(agent->settings().enableDebugDump);
    EXPECT_EQ(agent->settings().timeCorrectionMs, 0);

    // The thread writes this line in its own time. Without the wait, the count of three below
    // could be taken before it is there.
    ASSERT_TRUE(log.waitForLine(kPrefix + "threadFuncZeromqProcess start!!", 2s));
    std::vector<std::string> lines = log.lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
        [](const std::string& line) { return !startsWith(line, kPrefix); }), lines.end());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(startsWith(lines[0], kPrefix + "Created ")) << lines[0];
    EXPECT_EQ(lines[1], kPrefix + "DeviceAgent m_zeromqFilter: " + filter);
    EXPECT_EQ(lines[2], kPrefix + "threadFuncZeromqProcess start!!");
}

TEST(DeviceAgent, AnswersItsInterfacesAndDeclaresTheEventAndObjectTypesInOrder)
{
    const auto agent = makeAgent(kCamera);
    EXPECT_EQ(answeredInterfaceIds(*agent), (std::vector<std::string>{
        "nx::sdk::IRefCountable", "nx::sdk::analytics::IDeviceAgent",
        "nx::sdk::analytics::IConsumingDeviceAgent"}));

    const auto manifest = agent->manifest();
    ASSERT_TRUE(manifest.isOk());
    const auto text = toPtr(manifest.value());
    const auto json = nlohmann::json::parse(text->str());

    ASSERT_EQ(json.size(), 2u);
    // An ASSERT in here ends only the lambda, not the test, and keeps the loop from reading past a
    // list that is too short. Whole objects are compared, so an extra member in an entry fails
    // too.
    const auto expectList = [](const nlohmann::json& list, const auto& types)
    {
        ASSERT_TRUE(list.is_array());
        ASSERT_EQ(list.size(), types.size());
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            EXPECT_EQ(list[i], (nlohmann::json{
                {"id", std::string(types[i].id)}, {"name", std::string(types[i].name)}})) << i;
        }
    };
    expectList(json.at("eventTypes"), kEventTypes);
    expectList(json.at("objectTypes"), kObjectTypes);
    // expectList() takes its expectations from the translation tables, so a change in a table
    // could pass it. The literal counts here, and the ids checked by index, do not move with the
    // tables.
    EXPECT_EQ(json["eventTypes"].size(), 20u);
    EXPECT_EQ(json["objectTypes"].size(), 18u);
    EXPECT_EQ(json["eventTypes"][0]["id"], "korvalith.plugin.evt_alarmin");
    EXPECT_EQ(json["eventTypes"][19], (nlohmann::json{
        {"id", "korvalith.plugin.evt_unregistered"}, {"name", "Event"}}));
    EXPECT_EQ(json["objectTypes"][16]["id"], "korvalith.plugin.obj_unregistered");
    EXPECT_EQ(json["objectTypes"][17]["id"], "korvalith.plugin.obj_counter");

    // Members in the documented order: the text itself, not only its parsed value.
    EXPECT_EQ(std::string(text->str()).rfind(
        R"({"eventTypes":[{"id":"korvalith.plugin.evt_alarmin","name":"Alarm In"},)", 0), 0u);
}

TEST(DeviceAgent, ReadsEachFlagAsOnOnlyForTheExactTextTrue)
{
    TestLog log;
    const auto agent = makeAgent(kCamera);

    deliverSettings(*agent, {{"enableMetadata", "TRUE"}, {"enableDebugDump", "true"}});

    // Flags never sent read as empty text: off, whatever their construction value was.
    EXPECT_EQ(lastSettingsLines(log), settingsLines(0, 1, 0, 0, 0, 0));
    EXPECT_FALSE(agent->settings().enableMetadata);
    EXPECT_TRUE(agent->settings().enableDebugDump);
    EXPECT_FALSE(agent->settings().skipNullFaceObject);

    // The comparison neither trims nor takes numbers: "1" and "true " with its blank both read as
    // off. enableDebugDump is not sent and stays 1 from the first delivery.
    deliverSettings(*agent, {
        {"enableMetadata", "true"}, {"skipNullFaceObject", "true"},
        {"skipNullPlateObject", "1"}, {"showCounter", "true "}});

    // Keys absent this time keep what the server sent before.
    EXPECT_EQ(lastSettingsLines(log), settingsLines(1, 1, 1, 0, 0, 0));
    EXPECT_TRUE(agent->settings().enableMetadata);
    EXPECT_TRUE(agent->settings().skipNullFaceObject);
    EXPECT_FALSE(agent->settings().skipNullPlateObject);
    EXPECT_FALSE(agent->settings().showCounter);
}

TEST(DeviceAgent, TakesOnlyWholeIntegerTimeCorrections)
{
    TestLog log;
    const auto agent = makeAgent(kCamera);
    constexpr int kPrevious = 77;

    struct Case { std::string text; std::optional<int> value; };
    // The prefix sets the base: 0x1F4 is 256 + 240 + 4 = 500, and 010 is octal 8. A leading blank
    // is accepted, a trailing one is not, and 3000000000 exceeds the largest 32-bit int,
    // 2147483647.
    const Case cases[] = {
        {"250", 250},
        {"-250", -250},
        {" 250", 250},
        {"0x1F4", 500},
        {"010", 8},
        {"250 ", std::nullopt},
        {"2.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"3000000000", std::nullopt},
    };
    for (const Case& c: cases)
    {
        // Set anew for each case, so that a refused text leaves 77, which no case yields, and not
        // what the case before it left.
        deliverSettings(*agent, {{"timeCorrection", std::to_string(kPrevious)}});
        deliverSettings(*agent, {{"timeCorrection", c.text}});

        const int expected = c.value.value_or(kPrevious);
        EXPECT_EQ(agent->settings().timeCorrectionMs, expected) << '"' << c.text << '"';
        EXPECT_EQ(lastSettingsLines(log).back(),
            kPrefix + "settingsReceived m_timeCorrection:" + std::to_string(expected))
            << '"' << c.text << '"';
    }
}

TEST(DeviceAgent, StampsTheVideoTimeWithTheCorrectionInEffectAtTheFrame)
{
    const auto agent = makeAgent(kCamera);

    // The correction is in milliseconds and the frame time in microseconds: 1'000'000'000 - 300 *
    // 1000 = 999'700'000.
    deliverSettings(*agent, {{"timeCorrection", "-300"}});
    deliverFrame(*agent, 1'000'000'000);
    EXPECT_EQ(agent->frameTimestampUs(), 999'700'000);

    // A new correction waits for the next frame.
    deliverSettings(*agent, {{"timeCorrection", "5000"}});
    EXPECT_EQ(agent->frameTimestampUs(), 999'700'000);
    deliverFrame(*agent, 1'000'040'000);
    EXPECT_EQ(agent->frameTimestampUs(), 1'005'040'000);
}

TEST(DeviceAgent, EndsItsThreadWithinAboutASecondEvenRightAfterItsCreation)
{
    TestLog log;
    const auto start = Clock::now();
    // The returned pointer is a temporary, gone at the end of this statement, so the agent's
    // destruction falls inside the measured time.
    makeAgent(kCamera); //< Released at once.
    EXPECT_LT(Clock::now() - start, 1500ms);

    const auto lines = log.lines();
    // Also guards the index below: size() is unsigned, and size() - 2 would wrap around for a
    // shorter log.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], kPrefix + "threadFuncZeromqProcess terminated!!");
    EXPECT_TRUE(startsWith(lines.back(), kPrefix + "Destroyed ")) << lines.back();
}

} // namespace
} // namespace korvalith::test
