/*
 * Feeds made-up log text to the two log readers of the view and checks what they give back.
 * LogTail is driven through a real file in a temporary directory that grows and is then rewritten,
 * while EngineState gets its lines directly as strings. EngineState builds its picture line by
 * line, so the order of the lines matters: line() tells whether the picture changed and toJson()
 * gives the picture that the tests compare.
 */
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
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the next newLines() call. Binary mode keeps "\r\n" and "\n" byte for byte on Windows
    // too.
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

TEST(ViewLogTail, GivesEachCompletedLineOnceAndWaitsForTheRestOfALine)
{
    const test::TempDirectory directory;
    const auto path = directory.path() / "log.log";
    LogTail tail(path.string());
    // The tail is made before its file exists: a missing file counts as no lines, not as an error.
    EXPECT_THAT(tail.newLines(), IsEmpty()) << "no file yet";

    append(path, "first\r\nsecond\nthi");
    // The "\r" before the line feed is dropped, and "thi" is held back since no line feed has
    // ended it yet.
    EXPECT_THAT(tail.newLines(), ElementsAre("first", "second"));
    EXPECT_THAT(tail.newLines(), IsEmpty());
    append(path, "rd\n");
    // The held "thi" and the new "rd" come out as one line.
    EXPECT_THAT(tail.newLines(), ElementsAre("third"));

    // A new run writes the file anew.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "new\n";
    // The rewrite shrinks the file from 20 bytes to 4, so reading on from the old position would
    // find nothing.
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
    // The loopback defaults to "bound", as it stays from the first ingest line on; the two steps
    // before that pass their own state.
    const auto engine = [&](const char* phase, json endpoints, const char* loopback = "bound")
    {
        return json{{"phase", phase}, {"endpoints", std::move(endpoints)}, {"endpointsLeftOut", 0},
            {"loopback", endpoint("tcp://127.0.0.1:788", loopback, "")}};
    };
    // The steps build on each other: the retrying entry for port 9011 turns into the listening one
    // in place, without a second entry, and termination keeps both endpoints listed.
    const std::vector<Step> steps = {
        {"[device_{6A5B4C3D..}] threadFuncZeromqProcess start!!", false,
            engine("not started", json::array(), "unknown")},
        {"[engine_{49BFA9E6..}] threadFuncZeromqLoop start!!", true,
            engine("starting", json::array(), "binding")},
        // The loopback endpoint's bind logs nothing when it succeeds: the ingest's line tells it.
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
        // Must come before the toJson() check, since this call is what feeds the line in.
        EXPECT_EQ(state.line(step.line), step.changes) << step.line;
        EXPECT_EQ(state.toJson(), step.expected) << step.line;
    }
}

TEST(ViewEngineState, TellsTheLoopbackEndpointBoundOrNotAndWhy)
{
    const std::string start = "[engine_{49BFA9E6..}] threadFuncZeromqLoop start!!";
    const std::string failed =
        "[engine_{49BFA9E6..}] threadFuncZeromqLoop bind error tcp://127.0.0.1:788: Permission denied (13)";
    // Names the loopback address but is no bind result, so the refusal and its reason must outlast
    // it.
    const std::string outsideOnly = "[engine_{49BFA9E6..}] threadFuncZeromqLoop the cameras are served in-process; "
        "only outside subscribers wait for tcp://127.0.0.1:788";
    const std::string ingest = "[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://*:9011";
    const std::string boundLate = "[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://127.0.0.1:788";
    struct Case
    {
        const char* what;
        std::vector<std::string> lines;
        const char* state;
        const char* reason;
    };
    // A start line sets the loopback back to "binding", and any ingest bind line, even a skipped
    // one, then turns that into "bound". After a refusal the ingest line proves nothing, so "not
    // bound" stays until the loopback's own bind line comes.
    const std::vector<Case> cases = {
        {"started, nothing else yet", {start}, "binding", ""},
        {"bound at once", {start, ingest}, "bound", ""},
        {"refused", {start, failed, outsideOnly, ingest}, "not bound", "Permission denied (13)"},
        {"bound on a later try", {start, failed, outsideOnly, ingest, boundLate}, "bound", ""},
        {"refused again after a restart", {start, ingest, start, failed}, "not bound", "Permission denied (13)"},
        {"bound, no ingest port", {start, "[engine_{49BFA9E6..}] threadFuncZeromqLoop bind skipped: ServicePort 0 "
            "names no port"}, "bound", ""},
    };
    for (const auto& c: cases)
    {
        // A fresh state for each case, so that no refusal carries over to the next.
        EngineState state;
        for (const auto& line: c.lines)
            state.line(line);
        const json shown = state.toJson();
        EXPECT_EQ(shown["loopback"], json({{"endpoint", "tcp://127.0.0.1:788"}, {"state", c.state}, {"reason", c.reason}}))
            << c.what;
        // Not among the ingest's endpoints.
        for (const auto& endpoint: shown["endpoints"])
            EXPECT_NE(endpoint["endpoint"], "tcp://127.0.0.1:788") << c.what;
    }
}

// A line counts only if it matches from its first character to its last: a leading space, trailing
// words, an identifier without the two dots or with too many digits, a bind without an address and
// a bind error without a reason are all refused.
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
    // Puts the state at running with one endpoint, so that a "terminated" line wrongly taken would
    // show as a change.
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
    // Five more than fit, so ports 9000 to 9004 are pushed out and 9005 becomes the oldest one
    // kept.
    constexpr std::size_t kBound = EngineState::kMaxEndpoints + 5;
    for (std::size_t port = 0; port < kBound; ++port)
        state.line("[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://*:" + std::to_string(9000 + port));
    // Seen again: moves to the end, dropping nothing.
    state.line("[engine_{49BFA9E6..}] threadFuncZeromqLoop bind tcp://*:" + std::to_string(9000 + kBound - 3));
    const json shown = state.toJson();
    ASSERT_EQ(shown["endpoints"].size(), EngineState::kMaxEndpoints);
    // Still 5 after the repeated line: an endpoint already listed is moved, not added.
    EXPECT_EQ(shown["endpointsLeftOut"], 5);
    EXPECT_EQ(shown["endpoints"].front()["endpoint"], "tcp://*:" + std::to_string(9000 + 5));
    EXPECT_EQ(shown["endpoints"].back()["endpoint"], "tcp://*:" + std::to_string(9000 + kBound - 3));
}

} // namespace
} // namespace korvalith::test
