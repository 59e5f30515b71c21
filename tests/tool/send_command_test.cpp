/*
 * Runs the tool's send command as a child process and checks what arrives at a real ZeroMQ
 * subscriber, byte for byte and in order. A test of delivery writes its messages to a file, gets
 * an endpoint, starts the tool on another thread, receives on its own thread and then collects the
 * exit status and output. That order matters: the tool waits for a subscriber, so collecting the
 * result first would block. The tests for the timeout and for bad arguments have no receiver and
 * run the tool straight to its end.
 */
#include <chrono>
#include <string>
#include <thread>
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

// The id comes first because --camera replaces it only there; n becomes the timestamp and tells
// messages apart when order or loss is checked.
std::string message(const std::string& camera, int n)
{
    return R"({"src_uuid":")" + camera + R"(","timestamp":)" + std::to_string(n) + R"(,"meta":{}})";
}

std::string jsonLines(const std::vector<std::string>& messages)
{
    std::string text;
    for (const auto& m: messages)
        text += m + "\n";
    return text;
}

// Plays the engine's ingest socket: a subscriber bound on a free port. ZeroMQ hands a socket's
// subscriptions to a new peer only while the owning thread uses the socket, so the test receives
// while send runs, as the relay's polling loop does.
class SendCommand: public testing::Test
{
protected:
    // The * lets the system choose a free port, which boundEndpoint() then reports. With subscribe
    // false the socket is bound but receives nothing until the test subscribes.
    zmq::socket_t bindIngest(const std::string& endpoint = "tcp://127.0.0.1:*", bool subscribe = true)
    {
        zmq::socket_t socket(m_context, zmq::socket_type::sub);
        socket.set(zmq::sockopt::linger, 0);
        if (subscribe)
            socket.set(zmq::sockopt::subscribe, "");
        socket.bind(endpoint);
        return socket;
    }

    // A port that nobody listens on just now.
    std::string freeEndpoint()
    {
        auto socket = bindIngest();
        // The socket closes on return and gives the port back; the string keeps its number.
        return boundEndpoint(socket);
    }

    zmq::context_t m_context;
    // Outlives the runs started in a test body, which hold a reference to it.
    TempDirectory m_scratch;
};

TEST_F(SendCommand, DeliversEveryMessageByteForByteInFileOrder)
{
    const std::vector<std::string> first = {
        message(kCameraId, 1) + " ",
        " " + message(kCameraId, 2),
        R"({"src_uuid":")" + kCameraId + "\",\"caption\":\"Z\xC3\xA4hlung \\\"x\\\"\",\"event\":{}}",
        message(kCameraId, 3) + " # not a comment",
    };
    // The file holds a comment, an empty line, a line of blanks, a CRLF line end, a bare # and a
    // last line without a line feed; just the four messages may arrive.
    const auto firstFile = m_scratch.write("first.jsonl",
        "# recorded traffic\n" + first[0] + "\n\n \t \n" + first[1] + "\r\n" + first[2] + "\n#\n" + first[3]);
    const std::vector<std::string> second = {message("11111111-2222-3333-4444-555555555555", 4)};
    const auto secondFile = m_scratch.write("second.jsonl", jsonLines(second));

    std::vector<std::string> expected;
    // The files are repeated as a group, not one by one: 4 + 1 messages per pass, 10 in two
    // passes.
    for (int pass = 0; pass < 2; ++pass)
    {
        expected.insert(expected.end(), first.begin(), first.end());
        expected.insert(expected.end(), second.begin(), second.end());
    }

    auto ingest = bindIngest();
    auto sending = startKorvalith(
        {"send", "--to", boundEndpoint(ingest), "--loop", "2", firstFile.string(), secondFile.string()}, m_scratch);
    EXPECT_EQ(receiveMessages(ingest, expected.size()), expected);
    const auto run = sending.get();
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The process has ended, so a short wait is enough to catch a surplus message.
    EXPECT_EQ(receiveMessages(ingest, 1, 300ms), std::vector<std::string>()) << "more than was in the files";
    EXPECT_THAT(run.err, HasSubstr("sent 10 messages from 2 file(s) 2 times"));
    EXPECT_EQ(run.out, "");
}

TEST_F(SendCommand, CameraOptionRewritesTheIdAndPassesOtherStartsUnchanged)
{
    const std::string other = "11111111-2222-3333-4444-555555555555";
    const std::string misplaced = R"({"timestamp":1,"src_uuid":")" + other + "\"}";
    const auto file = m_scratch.write("traffic.jsonl",
        jsonLines({message(other, 1), R"({"src_uuid":"","event":{"counter":{"value":[7]}}})", misplaced}));
    const std::vector<std::string> expected = {
        message(kCameraId, 1), R"({"src_uuid":")" + kCameraId + R"(","event":{"counter":{"value":[7]}}})", misplaced};

    // Braces around the given id are dropped: both spellings must give the same bytes.
    for (const std::string& given: {"{" + kCameraId + "}", kCameraId})
    {
        SCOPED_TRACE(given);
        auto ingest = bindIngest();
        auto sending =
            startKorvalith({"send", "--to", boundEndpoint(ingest), "--camera", given, file.string()}, m_scratch);
        EXPECT_EQ(receiveMessages(ingest, expected.size()), expected);
        const auto run = sending.get();
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(receiveMessages(ingest, 1, 300ms), std::vector<std::string>()) << "more than was in the file";
        EXPECT_THAT(run.err, HasSubstr(file.string() + ":3: does not start with"));
        EXPECT_THAT(run.err, testing::Not(HasSubstr(file.string() + ":1:")));
    }
}

// A receiver that is not there yet, or there but not yet subscribed, must not cost the first messages.
TEST_F(SendCommand, WaitsUntilTheReceiverHasJoinedAndSubscribed)
{
    std::vector<std::string> messages;
    for (int n = 0; n < 300; ++n)
        messages.push_back(message(kCameraId, n));
    const auto file = m_scratch.write("traffic.jsonl", jsonLines(messages));

    for (const bool bindLate: {true, false})
    {
        SCOPED_TRACE(bindLate ? "receiver binds late" : "receiver subscribes late");
        const auto endpoint = bindLate ? freeEndpoint() : std::string();
        zmq::socket_t ingest;
        if (!bindLate)
            ingest = bindIngest("tcp://127.0.0.1:*", /*subscribe*/ false);

        auto sending = startKorvalith({"send", "--to", bindLate ? endpoint : boundEndpoint(ingest), file.string()},
            m_scratch);
        // A timeout here means that the process is still running after 700 ms, although in the
        // second round a receiver is already bound.
        ASSERT_EQ(sending.wait_for(700ms), std::future_status::timeout) << "send did not wait";
        if (bindLate)
            ingest = bindIngest(endpoint);
        else
            ingest.set(zmq::sockopt::subscribe, "");

        EXPECT_EQ(receiveMessages(ingest, messages.size()), messages);
        const auto run = sending.get();
        EXPECT_EQ(run.exitStatus, 0) << run.err;
    }
}

// More than the socket queues and the network buffers hold, to a receiver that stops reading for
// a while: a publisher that dropped at its high-water mark would lose messages here.
TEST_F(SendCommand, SlowReceiverLosesNothing)
{
    std::vector<std::string> messages;
    // 3000 messages of a little over 10000 bytes make about 30 MB.
    for (int n = 0; n < 3000; ++n)
        messages.push_back(R"({"src_uuid":")" + kCameraId + R"(","padding":")" + std::string(10000, 'x') + "\",\"n\":"
            + std::to_string(n) + "}");
    const auto file = m_scratch.write("bulk.jsonl", jsonLines(messages));
    auto ingest = bindIngest();
    // A limit of one message; 0 would mean no limit and let the receiver take in the backlog.
    ingest.set(zmq::sockopt::rcvhwm, 1);

    auto sending = startKorvalith({"send", "--to", boundEndpoint(ingest), file.string()}, m_scratch);
    auto received = receiveMessages(ingest, 1);
    std::this_thread::sleep_for(1s);
    const auto rest = receiveMessages(ingest, messages.size() - 1);
    received.insert(received.end(), rest.begin(), rest.end());
    const auto run = sending.get();

    EXPECT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(received.size(), messages.size());
    // Compared as a bool, since EXPECT_EQ would print the long messages on failure.
    EXPECT_TRUE(received == messages);
}

TEST_F(SendCommand, GivesUpWhenNobodySubscribesInTime)
{
    const auto file = m_scratch.write("traffic.jsonl", jsonLines({message(kCameraId, 1)}));
    const auto run = runKorvalith({"send", "--to", freeEndpoint(), "--wait-timeout", "0.5", file.string()}, m_scratch);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_THAT(run.err, HasSubstr("nobody subscribed"));
    EXPECT_GE(run.elapsed, 0.5s);
    EXPECT_LT(run.elapsed, 5s);
}

TEST_F(SendCommand, RateSpacesTheMessagesAndLongRunsReportProgress)
{
    // The first message needs no wait: 5 messages at 20 per second have 4 gaps of 50 ms, 0.2 s,
    // and 15 at 10 per second have 14 gaps of 100 ms, 1.4 s. Only the longer run is expected to
    // report progress.
    const struct { std::string rate; int count; std::chrono::duration<double> atLeast; bool progress; } cases[] = {
        {"20", 5, 0.2s, false},
        {"10/s", 15, 1.4s, true},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.rate);
        std::vector<std::string> messages;
        for (int n = 0; n < c.count; ++n)
            messages.push_back(message(kCameraId, n));
        const auto file = m_scratch.write("paced.jsonl", jsonLines(messages));
        auto ingest = bindIngest();

        auto sending = startKorvalith({"send", "--to", boundEndpoint(ingest), "--rate", c.rate, file.string()},
            m_scratch);
        EXPECT_EQ(receiveMessages(ingest, messages.size()), messages);
        const auto run = sending.get();
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_GE(run.elapsed, c.atLeast);
        EXPECT_EQ(run.err.find("of " + std::to_string(c.count) + " messages sent") != std::string::npos, c.progress)
            << run.err;
    }
}

// Status 2 marks wrong arguments, apart from the 1 of a run that failed. The error text must name
// the culprit, be it the value, the option or the file. The first case also has a readable file
// and an endpoint without a listener, so it must fail on the missing file instead of waiting for a
// receiver.
TEST_F(SendCommand, BadArgumentsExitWithUsageStatusAndSayWhy)
{
    const auto file = m_scratch.write("traffic.jsonl", jsonLines({message(kCameraId, 1)})).string();
    const auto missing = (m_scratch.path() / "missing.jsonl").string();
    const struct { std::vector<std::string> arguments; std::string says; } cases[] = {
        {{"send", "--to", freeEndpoint(), file, missing}, missing},
        {{"send", "--to", "nonsense", file}, "nonsense"},
        {{"send", "--rate", "0", file}, "--rate"},
        {{"send", "--rate", "fast", file}, "--rate"},
        {{"send", "--loop", "0", file}, "--loop"},
        {{"send", "--camera", "{}", file}, "--camera"},
        {{"send", "--camera", "a\"b", file}, "--camera"},
        {{"send"}, "FILE"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto run = runKorvalith(c.arguments, m_scratch);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_THAT(run.err, HasSubstr(c.says));
        EXPECT_LT(run.elapsed, 5s);
    }
}

} // namespace
} // namespace korvalith::test
