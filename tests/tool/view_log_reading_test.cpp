#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <tools/korvalith/view/view_engine_state.h>
#include <tools/korvalith/view/view_log_tail.h>

#include "temp_directory.h"

namespace korvalith::tool {
namespace {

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
    const std::vector<Step> steps = {
        {"[device_{6A5B4C3D..}] threadFuncZeromqProcess start!!", false,
            {{"phase", "not started"}, {"endpoints", json::array()}}},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop start!!", true,
            {{"phase", "starting"}, {"endpoints", json::array()}}},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop bind error tcp://*:9011: Address already in use (98)", true,
            {{"phase", "running"}, {"endpoints", {endpoint("tcp://*:9011", "retrying", "Address already in use (98)")}}}},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://*:9011", true,
            {{"phase", "running"}, {"endpoints", {endpoint("tcp://*:9011", "listening", "")}}}},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop terminated!!", true,
            {{"phase", "stopped"}, {"endpoints", {endpoint("tcp://*:9011", "listening", "")}}}},
    };
    EngineState state;
    for (const auto& step: steps)
    {
        EXPECT_EQ(state.line(step.line), step.changes) << step.line;
        EXPECT_EQ(state.toJson(), step.expected) << step.line;
    }
}

} // namespace
} // namespace korvalith::tool
