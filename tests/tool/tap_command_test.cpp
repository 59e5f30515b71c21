/*
 * Runs the tool's tap command as a child process against an XPUB socket of the test and checks its
 * standard output and exit status. A test that publishes starts the tool, waits for its
 * subscription, publishes, and then collects the run, which ends by itself at the given count.
 * Publishing before the subscription arrives would lose the messages, as ZeroMQ drops what nobody
 * has subscribed to. The tests for limits and bad arguments publish nothing and run the tool
 * straight to its end.
 */
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zmq.hpp>

#include "tool_process.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

const std::string kCameraId = "6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D";

// rest follows the closing quote of the id, so it has to bring the comma and the closing brace.
std::string message(const std::string& camera, const std::string& rest)
{
    return R"({"src_uuid":")" + camera + "\"" + rest;
}

// Plays the engine's loopback socket. XPUB, so that the test sees tap's subscription and
// publishes only once tap listens.
class TapCommand: public testing::Test
{
protected:
    TapCommand(): m_loopback(m_context, zmq::socket_type::xpub)
    {
        m_loopback.set(zmq::sockopt::linger, 0);
        m_loopback.bind("tcp://127.0.0.1:*");
    }

    std::string endpoint() const { return boundEndpoint(m_loopback); }

    // The subscription that tap sent, without the leading subscribe byte; empty if none came.
    std::optional<std::string> awaitSubscription()
    {
        // XPUB delivers a subscription as byte 1 plus the prefix, and its end as byte 0 plus the
        // prefix. An empty optional thus differs from an empty string, which means a subscription
        // to everything.
        const auto frames = receiveMessages(m_loopback, 1);
        if (frames.empty() || frames[0].empty() || frames[0][0] != 1)
            return std::nullopt;
        return frames[0].substr(1);
    }

    void publish(const std::vector<std::string>& messages)
    {
        for (const auto& m: messages)
            m_loopback.send(zmq::buffer(m), zmq::send_flags::none);
    }

    // Declared before the socket, so that it is created first and destroyed after it; ending a
    // context waits for its open sockets.
    zmq::context_t m_context;
    zmq::socket_t m_loopback;
    TempDirectory m_scratch;
};

TEST_F(TapCommand, PrintsEveryMessageOnItsOwnLineAndStopsAtCount)
{
    const std::vector<std::string> messages = {
        message(kCameraId, R"(,"meta":{}})"),
        " {\"caption\":\"Z\xC3\xA4hlung\"}",
        message("11111111-2222-3333-4444-555555555555", "}"),
    };
    // The duration bounds the run in case a message is lost; normally the count ends it.
    auto tapping = startKorvalith({"tap", "--from", endpoint(), "--count", "3", "--duration", "10"}, m_scratch);
    ASSERT_EQ(awaitSubscription(), std::string());
    publish(messages);
    // A fourth message, which must not show up in the output.
    publish({message(kCameraId, "} after the count")});

    const auto run = tapping.get();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, messages[0] + "\n" + messages[1] + "\n" + messages[2] + "\n");
}

TEST_F(TapCommand, LineBreaksInAMessageAreEscapedSoThatItStaysOneLine)
{
    // A CR LF pair becomes the four characters \r\n, and a CR at the very end is kept as \r rather
    // than taken for part of a line end.
    const struct { std::string message; std::string line; } cases[] = {
        {message(kCameraId, ",\n\"caption\":\"two\nlines\"}"), message(kCameraId, R"(,\n"caption":"two\nlines"})")},
        {message(kCameraId, ",\r\n\"n\":1}\r"), message(kCameraId, R"(,\r\n"n":1}\r)")},
        // The backslash is escaped too: the JSON escape \n (two bytes) stays apart from a line feed.
        {message(kCameraId, R"(,"caption":"a\nb\\"})"), message(kCameraId, R"(,"caption":"a\\nb\\\\"})")},
    };
    auto tapping = startKorvalith({"tap", "--from", endpoint(), "--count", "3", "--duration", "10"}, m_scratch);
    ASSERT_EQ(awaitSubscription(), std::string());
    std::string expected;
    for (const auto& c: cases)
    {
        publish({c.message});
        expected += c.line + "\n";
    }

    const auto run = tapping.get();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

TEST_F(TapCommand, CameraOptionSubscribesWithTheDeviceAgentPrefix)
{
    const std::string lowerCase = "6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d";
    for (const std::string& given: {"{" + kCameraId + "}", kCameraId})
    {
        SCOPED_TRACE(given);
        auto tapping = startKorvalith(
            {"tap", "--from", endpoint(), "--camera", given, "--count", "2", "--duration", "10"}, m_scratch);
        ASSERT_EQ(awaitSubscription(), R"({"src_uuid":")" + kCameraId + "\"");
        // The prefix includes the closing quote and is compared byte by byte, so just 4 and 6
        // match: 1 has another id, 2 is in lower case, 3 has braces and 5 goes on with a 0 where
        // the quote should be.
        publish({
            message("11111111-2222-3333-4444-555555555555", R"(,"n":1})"),
            message(lowerCase, R"(,"n":2})"),
            R"({"src_uuid":"{)" + kCameraId + R"(}","n":3})",
            message(kCameraId, R"(,"n":4})"),
            message(kCameraId + "0", R"(,"n":5})"),
            message(kCameraId, R"(,"n":6})"),
        });

        const auto run = tapping.get();
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, message(kCameraId, R"(,"n":4})") + "\n" + message(kCameraId, R"(,"n":6})") + "\n");
        // Let the finished tap's unsubscription pass before the next round waits for a subscription.
        while (!receiveMessages(m_loopback, 1, 200ms).empty()) {}
    }
}

TEST_F(TapCommand, DurationEndsTheRunAndAShortCountIsAFailure)
{
    // Nothing is published, so the time runs out. That is a normal end without a count, but gives
    // status 1 when --count asked for 2 messages.
    const struct { std::vector<std::string> limits; int exitStatus; std::string says; } cases[] = {
        {{"--duration", "0.5"}, 0, ""},
        {{"--duration", "0.5", "--count", "2"}, 1, "received 0 of 2"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.limits));
        std::vector<std::string> arguments = {"tap", "--from", endpoint()};
        arguments.insert(arguments.end(), c.limits.begin(), c.limits.end());
        const auto run = runKorvalith(arguments, m_scratch);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr(c.says));
        EXPECT_GE(run.elapsed, 0.5s);
        EXPECT_LT(run.elapsed, 3s);
    }
}

TEST_F(TapCommand, BadArgumentsExitWithUsageStatus)
{
    // The type is spelled out because the element type can't be deduced from nested braces.
    for (const std::vector<std::string>& arguments: {
             std::vector<std::string>{"tap", "--from", "nonsense", "--duration", "1"},
             std::vector<std::string>{"tap", "--camera", "{}"},
             std::vector<std::string>{"tap", "--count", "0"},
             std::vector<std::string>{"tap", "--duration", "-1"},
         })
    {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto run = runKorvalith(arguments, m_scratch);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_NE(run.err, "");
        EXPECT_LT(run.elapsed, 3s);
    }
}

} // namespace
} // namespace korvalith::test
