#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <zmq.hpp>

#include <engine/relay_endpoints.h>
#include <engine/relay_log.h>
#include <engine/socket_bindings.h>
#include <nx/kit/debug.h>

#ifndef _WIN32
#include "descriptor_exhaustion.h"
#endif
#include "port_holder.h"
#include "test_log.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = SocketBindings::Clock;
using BindLines = SocketBindings::BindLines;

const std::string kPrefix = "[test] ";
const std::string kRelay = kPrefix + "threadFuncZeromqLoop";

std::string bindLine(const std::string& endpoint)
{
    return kRelay + " bind " + endpoint;
}

std::string bindErrorLine(const std::string& endpoint, int number)
{
    return kRelay + " bind error " + endpoint + ": " + zmq_strerror(number) + " ("
        + std::to_string(number) + ")";
}

/** The line of a failed bind to an endpoint that another socket holds. */
std::string takenErrorLine(const std::string& endpoint)
{
    return bindErrorLine(endpoint, takenEndpointError(endpoint));
}

/** One socket under test, with a log of its own prefix and a clock that the test moves. */
class SocketBindingsTest: public ::testing::Test
{
protected:
    SocketBindings& bindings(BindLines bindLines)
    {
        m_bindings.emplace(m_socket, bindLines, m_relayLog);
        return *m_bindings;
    }

    /** Retries with the test's clock until the line shows up; real time only lets the port go. */
    bool retryUntil(const std::string& line)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            m_now += SocketBindings::kRetryInterval;
            m_bindings->retryDue(m_now);
            if (log.waitForLine(line, 20ms))
                return true;
        }
        return false;
    }

    TestLog log;
    Clock::time_point m_now = Clock::now();

private:
    /** The engine's side of the relay's lines, with a prefix of the test's own. */
    struct PrefixedLog: LogSink
    {
        void printLine(std::string_view text) override { NX_PRINT_WITH_PREFIX(kPrefix) << text; }
    } m_sink;
    RelayLog m_relayLog{m_sink};
    zmq::context_t m_context;
    zmq::socket_t m_socket{m_context, zmq::socket_type::sub};
    std::optional<SocketBindings> m_bindings;
};

TEST_F(SocketBindingsTest, TakenEndpointIsLoggedOnceAndBoundWhenFreed)
{
    auto& ingest = bindings(BindLines::every);
    PortHolder holder;
    ASSERT_FALSE(holder.tryBind("tcp://*:0"));
    const std::string taken = ingestEndpoint(holder.port());

    ingest.bind(taken, m_now);
    m_now += SocketBindings::kRetryInterval;
    ingest.retryDue(m_now);
    m_now += SocketBindings::kRetryInterval;
    ingest.retryDue(m_now);
    EXPECT_EQ(log.lines(), TestLog::Lines{takenErrorLine(taken)});

    holder.release();
    ingest.retryDue(m_now + SocketBindings::kRetryInterval / 2);
    EXPECT_EQ(log.count(" bind tcp"), 0u) << "retried before the interval was over";

    ASSERT_TRUE(retryUntil(bindLine(taken)));
    EXPECT_FALSE(canBind(taken));

    // Asked again, as a port change back to it does: no second bind, so no failure.
    ingest.bind(taken, m_now);
    EXPECT_EQ(log.lines(), (TestLog::Lines{
        takenErrorLine(taken), bindLine(taken), bindLine(taken)}));
}

TEST_F(SocketBindingsTest, PortsBeyondSixteenBitsNeverReachZeroMq)
{
    auto& ingest = bindings(BindLines::every);
    ingest.bind(ingestEndpoint(70000), m_now);
    ingest.bind(ingestEndpoint(-1), m_now);
    m_now += SocketBindings::kRetryInterval;
    ingest.retryDue(m_now);

    EXPECT_EQ(log.lines(), (TestLog::Lines{
        bindErrorLine("tcp://*:70000", EINVAL), bindErrorLine("tcp://*:-1", EINVAL)}));

    // What ZeroMQ would have made of them, cut to 16 bits.
    EXPECT_TRUE(canBind("tcp://*:4464"));
    EXPECT_TRUE(canBind("tcp://*:65535"));
}

TEST_F(SocketBindingsTest, LoopbackStyleBindIsLoggedOnlyWhenItSucceedsLate)
{
    auto& loopback = bindings(BindLines::afterFailure);
    loopback.bind("tcp://127.0.0.1:0", m_now);
    EXPECT_EQ(log.lines(), TestLog::Lines{});

    PortHolder holder;
    ASSERT_FALSE(holder.tryBind("tcp://127.0.0.1:0"));
    const std::string taken = "tcp://127.0.0.1:" + std::to_string(holder.port());
    loopback.bind(taken, m_now);
    holder.release();

    ASSERT_TRUE(retryUntil(bindLine(taken)));
    EXPECT_EQ(log.lines(), (TestLog::Lines{takenErrorLine(taken), bindLine(taken)}));
}

// Left out on Windows: it has no limit of descriptors per process to lower and run out of.
#ifndef _WIN32

// ZeroMQ aborts the process when it cannot get the descriptor with which it looks an address up.
TEST_F(SocketBindingsTest, ABindWithoutDescriptorsFailsAsEmfileAndWorksOnceTheyAreBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's runtime needs descriptors of its own";
#endif
    auto& loopback = bindings(BindLines::afterFailure);
    const std::string endpoint = "tcp://127.0.0.1:0";
    {
        const DescriptorExhaustion exhaustion;
        loopback.bind(endpoint, m_now);
        m_now += SocketBindings::kRetryInterval;
        loopback.retryDue(m_now);
    }

    ASSERT_TRUE(retryUntil(bindLine(endpoint)));
    EXPECT_EQ(log.lines(), (TestLog::Lines{bindErrorLine(endpoint, EMFILE), bindLine(endpoint)}));
}

#endif // _WIN32

} // namespace
} // namespace korvalith::test
