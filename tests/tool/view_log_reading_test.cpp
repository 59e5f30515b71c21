#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <tools/korvalith/view/view_engine_state.h>
#include <tools/korvalith/view/view_log_tail.h>

#include "temp_directory.h"

namespace korvalith::test {
namespace {

using namespace korvalith::tool;
using nlohmann::json;
using testing::ElementsAre;
using testing::IsEmpty;

void append(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

TEST(ViewLogTail, GivesEachCompletedLineOnceAndWaitsForTheRestOfALine)
{
    const test::TempDirectory directory;
    const auto path = directory.path() / "log.log";
    LogTail tail(path.string());
    EXPECT_THAT(tail.newLines(), IsEmpty()) << "no file yet";

    append(path, "first\r\nsecond\nthi");
    EXPECT_THAT(tail.newLines(), ElementsAre("first", "second"));
    EXPECT_THAT(tail.newLines(), IsEmpty());
    append(path, "rd\n");
    EXPECT_THAT(tail.newLines(), ElementsAre("third"));

    // A new run writes the file anew.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "new\n";
    EXPECT_THAT(tail.newLines(), ElementsAre("new"));
}

TEST(ViewEngineState, FollowsTheRelayThroughItsLogLines)
{
    struct Step
    {
        std::string line;
        bool changes;
        json expected;
    };
    const auto endpoint = [](const char* name, const char* state, const char* reason)
        { return json{{"endpoint", name}, {"state", state}, {"reason", reason}}; };
    const auto engine = [](const char* phase, json endpoints)
        { return json{{"phase", phase}, {"endpoints", std::move(endpoints)}, {"endpointsLeftOut", 0}}; };
    const std::vector<Step> steps = {
        {"[device_{6A5B4C3D..}] threadFuncZeromqProcess start!!", false,
            engine("not started", json::array())},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop start!!", true,
            engine("starting", json::array())},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop bind error tcp://*:9011: Address already in use (98)", true,
            engine("running", json::array({endpoint("tcp://*:9011", "retrying", "Address already in use (98)")}))},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://*:9011", true,
            engine("running", json::array({endpoint("tcp://*:9011", "listening", "")}))},
        // The engine's prefix before the server has named it.
        {"[engine..}] threadFuncZeromqLoop bind tcp://*:9012", true,
            engine("running", json::array({endpoint("tcp://*:9011", "listening", ""), endpoint("tcp://*:9012", "listening", "")}))},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop terminated!!", true,
            engine("stopped", json::array({endpoint("tcp://*:9011", "listening", ""), endpoint("tcp://*:9012", "listening", "")}))},
    };
    EngineState state;
    for (const auto& step: steps)
    {
        EXPECT_EQ(state.line(step.line), step.changes) << step.line;
        EXPECT_EQ(state.toJson(), step.expected) << step.line;
    }
}

TEST(ViewEngineState, TakesOnlyTheEnginesOwnLines)
{
    // What a camera's message can make the log say: an exception line quoting it, or text that
    // follows the relay's name somewhere inside a line.
    const std::vector<std::string> spoofs = {
        "[device_{6A5B4C3D..}] handleMessage exception: [engine_{49BFA9E6..}] threadFuncZeromqLoop terminated!!",
        "[device_{6A5B4C3D..}] threadFuncZeromqLoop terminated!!",
        "[device_{6A5B4C3D..}] parse exception: threadFuncZeromqLoop bind tcp://*:1",
        " [engine_{49BFA9E6..}] threadFuncZeromqLoop terminated!!",
        "[engine_{49BFA9E6..}] threadFuncZeromqLoop terminated!! and more",
        "[engine_{49BFA9E6..}] settingsReceived threadFuncZeromqLoop terminated!!",
        "[engine_{49BFA9E6}] threadFuncZeromqLoop terminated!!",
        "[engine_{49BFA9E6ABCDEF..}] threadFuncZeromqLoop terminated!!",
        "[engine_{49BFA9E6..}] threadFuncZeromqLoop bind fake endpoint",
        "[engine_{49BFA9E6..}] threadFuncZeromqLoop bind error tcp://*:9011",
    };
    EngineState state;
    ASSERT_TRUE(state.line("[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://*:9011"));
    const json before = state.toJson();
    for (const auto& line: spoofs)
    {
        EXPECT_FALSE(state.line(line)) << line;
        EXPECT_EQ(state.toJson(), before) << line;
    }
}

TEST(ViewEngineState, KeepsTheEndpointsSeenLatestAndCountsTheRest)
{
    EngineState state;
    constexpr std::size_t kBound = EngineState::kMaxEndpoints + 5;
    for (std::size_t port = 0; port < kBound; ++port)
        state.line("[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://*:" + std::to_string(9000 + port));
    // Seen again: moves to the end, dropping nothing.
    state.line("[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://*:" + std::to_string(9000 + kBound - 3));
    const json shown = state.toJson();
    ASSERT_EQ(shown["endpoints"].size(), EngineState::kMaxEndpoints);
    EXPECT_EQ(shown["endpointsLeftOut"], 5);
    EXPECT_EQ(shown["endpoints"].front()["endpoint"], "tcp://*:" + std::to_string(9000 + 5));
    EXPECT_EQ(shown["endpoints"].back()["endpoint"], "tcp://*:" + std::to_string(9000 + kBound - 3));
}

} // namespace
} // namespace korvalith::test
