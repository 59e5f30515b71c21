/*
 * Runs the tool's send command against ZeroMQ sockets in the test process and checks what arrives,
 * byte for byte and in order. A usual test writes its messages to a scratch file, binds a
 * subscriber, starts send alongside, receives on its own thread, and only then takes the finished
 * run with its status and output. Receiving has to come before waiting for the run: send waits for
 * a subscription, which a new peer learns of while the test uses the socket. The CURVE tests add a
 * second thread that answers for the keys of handshakes in the shared context.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include <loop_kit/zap_endpoint.h>

#include "tool_process.h"

namespace korvalith::test {
namespace {

/** An environment variable of this process, set while it lives; any platform. */
class ScopedVariable
{
public:
    // Keeps the pointer, not a copy, so the name has to outlive the object, as a literal does. The
    // destructor removes the variable and does not bring back a value it had before.
    ScopedVariable(const char* name, const std::string& value): m_name(name) { set(value.c_str()); }
    ~ScopedVariable() { set(nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const char* value)
    {
#if defined(_WIN32)
        _putenv_s(m_name, value ? value : ""); //< The empty text removes it.
#else
        if (value)
            setenv(m_name, value, /*overwrite*/ 1);
        else
            unsetenv(m_name);
#endif
    }

    const char* const m_name;
};

using namespace std::chrono_literals;
using testing::HasSubstr;
using nx::vms_server_plugins::analytics::sample::kZapEndpoint;

const std::string kCameraId = "6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D";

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
    // With a secret key, a CURVE server, as the engine is with CURVE on.
    zmq::socket_t bindIngest(const std::string& endpoint = "tcp://127.0.0.1:*", bool subscribe = true,
        const std::string& curveSecretKey = {})
    {
        zmq::socket_t socket(m_context, zmq::socket_type::sub);
        // Without this, closing could leave unsent data behind that the context's destructor waits
        // for.
        socket.set(zmq::sockopt::linger, 0);
        if (!curveSecretKey.empty())
        {
            // ZeroMQ applies these options at bind, so they have to be set before it. A CURVE
            // server needs its secret key only; the public half goes to the client.
            socket.set(zmq::sockopt::curve_server, true);
            socket.set(zmq::sockopt::curve_secretkey, curveSecretKey);
        }
        // The empty prefix matches every message; without a subscription the socket receives
        // nothing.
        if (subscribe)
            socket.set(zmq::sockopt::subscribe, "");
        socket.bind(endpoint);
        return socket;
    }

    // A port that nobody listens on just now.
    std::string freeEndpoint()
    {
        auto socket = bindIngest();
        return boundEndpoint(socket);
    }

    // Its destructor blocks until all its sockets are closed, which holds as the tests keep them
    // in locals that end with the test body.
    zmq::context_t m_context;
    TempDirectory m_scratch;
};

TEST_F(SendCommand, DeliversEveryMessageByteForByteInFileOrder)
{
    // Bytes that a trimming or re-encoding sender would change: a space at either end, UTF-8 and
    // escaped quotes, and a # after the start of the line.
    const std::vector<std::string> first = {
        message(kCameraId, 1) + " ",
        " " + message(kCameraId, 2),
        R"({"src_uuid":")" + kCameraId + "\",\"caption\":\"Z\xC3\xA4hlung \\\"x\\\"\",\"event\":{}}",
        message(kCameraId, 3) + " # not a comment",
    };
    // Around the messages stand a comment, an empty line, a line of blanks and a lone #, none of
    // which is sent. The second message ends in \r\n and loses the \r with it; the last has no
    // line break at all and is still sent.
    const auto firstFile = m_scratch.write("first.jsonl",
        "# recorded traffic\n" + first[0] + "\n\n \t \n" + first[1] + "\r\n" + first[2] + "\n#\n" + first[3]);
    const std::vector<std::string> second = {message("11111111-2222-3333-4444-555555555555", 4)};
    const auto secondFile = m_scratch.write("second.jsonl", jsonLines(second));

    // A loop repeats the whole list of files, not each file: 4 messages, 1 message, then both
    // again, which makes the 10 of the report.
    std::vector<std::string> expected;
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
    EXPECT_EQ(receiveMessages(ingest, 1, 300ms), std::vector<std::string>()) << "more than was in the files";
    EXPECT_THAT(run.err, HasSubstr("sent 10 messages from 2 files 2 times"));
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
        // A late binder needs its port known before it exists; a late subscriber is bound from the
        // start and its own endpoint is read.
        const auto endpoint = bindLate ? freeEndpoint() : std::string();
        zmq::socket_t ingest;
        if (!bindLate)
            ingest = bindIngest("tcp://127.0.0.1:*", /*subscribe*/ false);

        auto sending = startKorvalith({"send", "--to", bindLate ? endpoint : boundEndpoint(ingest), file.string()},
            m_scratch);
        // A timeout is the wanted outcome: after 700 ms send is still running, so it has not
        // published to nobody and left.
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
    for (int n = 0; n < 3000; ++n)
        messages.push_back(R"({"src_uuid":")" + kCameraId + R"(","padding":")" + std::string(10000, 'x') + "\",\"n\":"
            + std::to_string(n) + "}");
    const auto file = m_scratch.write("bulk.jsonl", jsonLines(messages));
    auto ingest = bindIngest();
    ingest.set(zmq::sockopt::rcvhwm, 1);

    auto sending = startKorvalith({"send", "--to", boundEndpoint(ingest), file.string()}, m_scratch);
    auto received = receiveMessages(ingest, 1);
    std::this_thread::sleep_for(1s);
    const auto rest = receiveMessages(ingest, messages.size() - 1);
    received.insert(received.end(), rest.begin(), rest.end());
    const auto run = sending.get();

    EXPECT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(received.size(), messages.size());
    // Compared as a bool, so a failure does not print two lists of some 30 MB each (3000 messages
    // of about 10 kB).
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
    // n messages have n - 1 gaps: 5 at 20 a second take at least 4 x 0.05 = 0.2 s, and 15 at 10 a
    // second 14 x 0.1 = 1.4 s. Only the longer run is to report progress on the way.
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

struct KeyPair
{
    std::string publicKey;
    std::string secretKey;
};

KeyPair newKeyPair()
{
    // A key is 40 Z85 characters and a terminating zero. The call fails when libzmq is built
    // without CURVE, and the exception then carries its error.
    char publicKey[41];
    char secretKey[41];
    if (zmq_curve_keypair(publicKey, secretKey) != 0)
        throw zmq::error_t();
    return {publicKey, secretKey};
}

// Plays the engine's ZAP handler for every CURVE handshake in its context: approves the client
// keys it is given (any key when none) and keeps each key it was asked about. One per context: its
// endpoint stays taken for a while after it closes.
class KeyGate
{
public:
    KeyGate(zmq::context_t& context, std::vector<std::string> allowedKeys):
        m_socket(context, zmq::socket_type::rep), m_allowedKeys(std::move(allowedKeys))
    {
        // Bound before the constructor returns, so the handler is in place when the first client
        // connects. Once the thread has started, only run() uses the socket, as a ZeroMQ socket
        // must not be used by two threads at once.
        m_socket.bind(kZapEndpoint);
        m_thread = std::thread([this] { run(); });
    }

    ~KeyGate()
    {
        // run() looks at the flag again when its 50 ms poll ends; joining before the members go
        // keeps the thread from using a closed socket.
        m_stop = true;
        m_thread.join();
    }

    // The keys asked about since the last call.
    std::vector<std::string> takeAskedKeys()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Moving leaves the member empty, and the returned list is built before the lock is
        // released, so no key is lost or given twice.
        return std::move(m_askedKeys);
    }

private:
    void run()
    {
        while (!m_stop)
        {
            zmq::pollitem_t item{m_socket.handle(), 0, ZMQ_POLLIN, 0};
            if (zmq::poll(&item, 1, std::chrono::milliseconds(50)) == 0)
                continue;
            // Version, request id, domain, address, routing id, mechanism, the client's key.
            std::vector<zmq::message_t> request;
            if (!zmq::recv_multipart(m_socket, std::back_inserter(request)) || request.size() < 2)
                continue;
            // The 32 raw bytes of a CURVE key become 40 characters and a zero, the form in which
            // the tests hold keys. A request without such a key leaves the text empty.
            char key[41] = {};
            if (request.size() == 7 && request[6].size() == 32)
                zmq_z85_encode(key, request[6].data<std::uint8_t>(), 32);
            const bool allowed = m_allowedKeys.empty()
                || std::find(m_allowedKeys.begin(), m_allowedKeys.end(), key) != m_allowedKeys.end();
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                // Noted before the reply goes out, so a client that is let in has its key in the
                // list already.
                m_askedKeys.push_back(key);
            }
            // The ZAP reply: version, the request id echoed so that ZeroMQ can match it, status,
            // text, and an empty user id and metadata. 200 lets the client in, 400 refuses it.
            const std::vector<std::string> reply = {"1.0", request[1].to_string(), allowed ? "200" : "400",
                allowed ? "OK" : "unlisted key", "", ""};
            // The buffers only point into reply, which has to live until the send is done.
            std::vector<zmq::const_buffer> frames;
            for (const auto& frame: reply)
                frames.push_back(zmq::buffer(frame));
            zmq::send_multipart(m_socket, frames);
        }
    }

    zmq::socket_t m_socket;
    const std::vector<std::string> m_allowedKeys;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_askedKeys;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The engine's side with CURVE on: a subscriber that is a CURVE server with the engine's secret
// key, and a ZAP handler that lists the appliances' keys.
TEST_F(SendCommand, CurveDeliversToTheServerOfTheKeyAndOnlyWithAKeyItTakes)
{
    const auto server = newKeyPair();
    const auto listed = newKeyPair();
    const auto unlisted = newKeyPair();
    const auto file = m_scratch.write("traffic.jsonl", jsonLines({message(kCameraId, 1), message(kCameraId, 2)}));
    // With another server's key the handshake breaks before the gate is asked, and the plain
    // sender does not speak CURVE at all, so neither case names a key to expect.
    const struct
    {
        const char* name;
        std::vector<std::string> options;
        bool delivered;
        std::string askedKey; //< the key the gate saw; empty: any, or none
        std::string secretKeyVariable; //< the environment's secret key, if any
    } cases[] = {
        {"the listed key", {"--curve-server-key", server.publicKey, "--curve-secret-key", listed.secretKey}, true,
            listed.publicKey, ""},
        {"the listed key from the environment", {"--curve-server-key", server.publicKey}, true, listed.publicKey,
            listed.secretKey},
        {"an unlisted key", {"--curve-server-key", server.publicKey, "--curve-secret-key", unlisted.secretKey},
            false, unlisted.publicKey, ""},
        {"another server's key", {"--curve-server-key", listed.publicKey, "--curve-secret-key", listed.secretKey},
            false, "", ""},
        {"plain", {}, false, "", ""},
    };
    KeyGate gate(m_context, {listed.publicKey});
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        auto ingest = bindIngest("tcp://127.0.0.1:*", /*subscribe*/ true, server.secretKey);

        std::vector<std::string> arguments = {"send", "--to", boundEndpoint(ingest), "--wait-timeout", "2"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(file.string());
        // Set only for a case that names a key, and kept until the run is over, since the tool is
        // started alongside and reads the key from its environment.
        std::optional<ScopedVariable> secretKey;
        if (!c.secretKeyVariable.empty())
            secretKey.emplace("KORVALITH_CURVE_SECRET_KEY", c.secretKeyVariable);
        auto sending = startKorvalith(arguments, m_scratch);
        // 3 s outlasts the 2 s that send waits for a subscriber, so an empty result covers the
        // whole attempt.
        const auto received = receiveMessages(ingest, 2, c.delivered ? 10s : 3s);
        const auto run = sending.get();
        secretKey.reset();
        ingest.close(); //< before the gate is asked: no handshake of this case comes later
        if (c.delivered)
        {
            EXPECT_EQ(received, std::vector<std::string>({message(kCameraId, 1), message(kCameraId, 2)}));
            EXPECT_EQ(run.exitStatus, 0) << run.err;
        }
        else
        {
            EXPECT_EQ(received, std::vector<std::string>());
            EXPECT_EQ(run.exitStatus, 1) << run.err;
            EXPECT_THAT(run.err, HasSubstr("nobody subscribed"));
        }
        const auto askedKeys = gate.takeAskedKeys();
        if (!c.askedKey.empty())
        {
            // Each and not a count, since a client may try its handshake again within the wait.
            EXPECT_THAT(askedKeys, testing::AllOf(testing::Not(testing::IsEmpty()), testing::Each(c.askedKey)));
        }
        // Checked for every case, delivered or not: the tool must not print a secret key that it
        // was given.
        EXPECT_THAT(run.err + run.out, testing::Not(HasSubstr(listed.secretKey)));
        EXPECT_THAT(run.err + run.out, testing::Not(HasSubstr(unlisted.secretKey)));
    }
}

// Without a secret key of its own, each run makes a new pair: two runs are two appliances.
TEST_F(SendCommand, CurveWithoutASecretKeyMakesANewPairForEachRun)
{
    const auto server = newKeyPair();
    const auto file = m_scratch.write("traffic.jsonl", jsonLines({message(kCameraId, 1)}));
    KeyGate gate(m_context, {});
    auto ingest = bindIngest("tcp://127.0.0.1:*", /*subscribe*/ true, server.secretKey);
    for (int run = 0; run < 2; ++run)
    {
        auto sending = startKorvalith(
            {"send", "--to", boundEndpoint(ingest), "--curve-server-key", server.publicKey, file.string()}, m_scratch);
        EXPECT_EQ(receiveMessages(ingest, 1), std::vector<std::string>({message(kCameraId, 1)}));
        EXPECT_EQ(sending.get().exitStatus, 0);
    }
    const auto keys = gate.takeAskedKeys();
    // One handshake for each run; the list is taken once, after both, so keys[0] is the first
    // run's.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[0], server.publicKey);
}

TEST_F(SendCommand, BadArgumentsExitWithUsageStatusAndSayWhy)
{
    const auto file = m_scratch.write("traffic.jsonl", jsonLines({message(kCameraId, 1)})).string();
    const auto missing = (m_scratch.path() / "missing.jsonl").string();
    // A quote in a camera id would end the JSON string early. Keys are refused for their length,
    // for a character outside Z85, and for their value: # is the highest digit, 84, so five of
    // them make 85^5 - 1 = 4437053124, above the 32-bit limit of 4294967295. A secret key alone is
    // refused by naming the server key that has to go with it.
    const struct { std::vector<std::string> arguments; std::string says; } cases[] = {
        {{"send", "--to", freeEndpoint(), file, missing}, missing},
        {{"send", "--to", "nonsense", file}, "nonsense"},
        {{"send", "--rate", "0", file}, "--rate"},
        {{"send", "--rate", "fast", file}, "--rate"},
        {{"send", "--loop", "0", file}, "--loop"},
        {{"send", "--camera", "{}", file}, "--camera"},
        {{"send", "--camera", "a\"b", file}, "--camera"},
        {{"send"}, "FILE"},
        {{"send", "--curve-server-key", "tooShort", file}, "--curve-server-key"},
        {{"send", "--curve-server-key", std::string(39, 'a') + "\"", file}, "--curve-server-key"},
        // Z85 characters, but groups of five that stand for more than 32 bits.
        {{"send", "--curve-server-key", std::string(40, '#'), file}, "--curve-server-key"},
        {{"send", "--curve-server-key", newKeyPair().publicKey, "--curve-secret-key", "S3cretButNoKey", file},
            "--curve-secret-key"},
        {{"send", "--curve-secret-key", newKeyPair().secretKey, file}, "--curve-server-key"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto run = runKorvalith(c.arguments, m_scratch);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_THAT(run.err, HasSubstr(c.says));
        // The refusal comes at once, not after a wait for a subscriber.
        EXPECT_LT(run.elapsed, 5s);
        EXPECT_THAT(run.err, testing::Not(HasSubstr("S3cretButNoKey"))) << "a refused secret key was repeated";
    }
}

} // namespace
} // namespace korvalith::test
