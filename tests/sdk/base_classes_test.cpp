/*
 * Checks the engine and device agent base classes through two minimal subclasses, TestEngine and
 * TestAgent, which override the protected hooks and record what reaches them. Two handlers stand
 * in for the server's and store what the bases push, so a test can compare both the content and
 * the reference counts. The event tests share one template, run once with an engine and once with
 * an agent, which takes a handler through absent, present and gone. Objects are built with
 * makePtr(), so a count of 1 afterwards means that only the test still holds one.
 */
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/sdk/analytics/helpers/compressed_video_packet.h>
#include <nx/sdk/analytics/helpers/consuming_device_agent.h>
#include <nx/sdk/analytics/helpers/engine.h>
#include <nx/sdk/analytics/helpers/engine_info.h>
#include <nx/sdk/analytics/helpers/object_metadata_packet.h>
#include <nx/sdk/analytics/helpers/plugin_diagnostic_event.h>
#include <nx/sdk/helpers/device_info.h>
#include <nx/sdk/helpers/print_prefix.h>
#include <nx/sdk/helpers/string_map.h>

namespace korvalith::test {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

class TestEngine: public Engine
{
public:
    TestEngine(): Engine(/*enableOutput*/ true) {}

    int settingsCalls = 0;
    std::string prefix() const { return printPrefix(); }
    std::string setting(const std::string& key) const { return settingValue(key); }
    using Engine::pushPluginDiagnosticEvent;

protected:
    Result<IDeviceAgent*> doObtainDeviceAgent(const IDeviceInfo*) override
    {
        // Thrown rather than returned: obtainDeviceAgent() has to catch it and give back an error
        // with this same text.
        throw std::runtime_error("cannot build it");
    }
    std::string manifestString() const override { return "{}"; }
    Result<const ISettingsResponse*> settingsReceived() override
    {
        // The counter tells a call that reached the hook from one refused before it; the null
        // returned below counts as success without a response.
        ++settingsCalls;
        return nullptr;
    }
};

class TestAgent: public ConsumingDeviceAgent
{
public:
    explicit TestAgent(const IDeviceInfo* info): ConsumingDeviceAgent(info, true) {}

    std::int64_t lastFrameUs = 0;
    using ConsumingDeviceAgent::printPrefix;
    using ConsumingDeviceAgent::pushMetadataPacket;
    using ConsumingDeviceAgent::pushPluginDiagnosticEvent;

protected:
    std::string manifestString() const override { return "{}"; }
    bool pushCompressedVideoFrame(const ICompressedVideoPacket* frame) override
    {
        // Kept so that the test can tell that the packet handed to pushDataPacket() arrived here
        // as a video frame.
        lastFrameUs = frame->timestampUs();
        return true;
    }
};

/** An event as a handler saw it: "level|caption|description". */
std::string seen(const IPluginDiagnosticEvent* event)
{
    // The level appears as its number, so a warning reads "1|Early 0|no handler yet" and an info
    // event starts with 0.
    return std::to_string(static_cast<int>(event->level())) + "|" + event->caption() + "|" + event->description();
}

// Keeps only values copied out of what it is handed, never the packet or event itself, so it adds
// nothing to the reference counts that the tests check.
class CountingHandler: public RefCountable<IDeviceAgent::IHandler>
{
public:
    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IDeviceAgent::IHandler, IRefCountable>(this, id);
    }
    void handleMetadata(IMetadataPacket* packet) override { timestamps.push_back(packet->timestampUs()); }
    void handlePluginDiagnosticEvent(IPluginDiagnosticEvent* event) override { events.push_back(seen(event)); }

    std::vector<std::int64_t> timestamps;
    std::vector<std::string> events;
};

class EngineEventHandler: public RefCountable<IEngine::IHandler>
{
public:
    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IEngine::IHandler, IRefCountable>(this, id);
    }
    void handlePluginDiagnosticEvent(IPluginDiagnosticEvent* event) override { events.push_back(seen(event)); }

    std::vector<std::string> events;
};

/**
 * Pushes events as `base` would meet them: before the server's first handler (held for it, those
 * beyond the bound dropped), with the handler, and after the server has taken it away (dropped).
 */
template<typename Base, typename Handler>
void expectEventsHeldForTheFirstHandlerOnly(Base& base, Handler& handler)
{
    constexpr std::size_t kMaxHeld = DiagnosticEventPush<Handler>::kMaxHeld;
    std::vector<Ptr<PluginDiagnosticEvent>> early;
    std::vector<std::string> expected;
    // Runs once more than the bound: the events are numbered 0 to kMaxHeld, and the last is the
    // one too many, so it is not among the expected ones.
    for (std::size_t i = 0; i <= kMaxHeld; ++i)
    {
        const std::string caption = "Early " + std::to_string(i);
        early.push_back(makePtr<PluginDiagnosticEvent>(IPluginDiagnosticEvent::Level::warning, caption, "no handler yet"));
        base.pushPluginDiagnosticEvent(early.back());
        if (i < kMaxHeld)
            expected.push_back("1|" + caption + "|no handler yet");
    }
    // One reference is in `early` and one with the base; the event that was dropped has just the
    // one in `early`.
    EXPECT_EQ(early.front()->refCount(), 2) << "held for the handler";
    EXPECT_EQ(early.back()->refCount(), 1) << "beyond the bound: dropped, and logged";

    // The held events arrive before setHandler() returns, in the order they were pushed; the
    // comparison is on the whole list, so a lost, doubled or swapped event fails it.
    base.setHandler(&handler);
    EXPECT_EQ(handler.events, expected);
    EXPECT_EQ(early.front()->refCount(), 1) << "handed over, then let go";

    const auto event = makePtr<PluginDiagnosticEvent>(IPluginDiagnosticEvent::Level::warning, "Caption", "what, where, what to do");
    base.pushPluginDiagnosticEvent(event);
    base.pushPluginDiagnosticEvent(nullptr); //< Nothing to hand over.
    expected.push_back("1|Caption|what, where, what to do");
    EXPECT_EQ(handler.events, expected);
    EXPECT_EQ(event->refCount(), 1); //< The push gave up the reference it was handed.

    base.setHandler(nullptr);
    const auto late = makePtr<PluginDiagnosticEvent>(IPluginDiagnosticEvent::Level::error, "Late", "handler gone");
    base.pushPluginDiagnosticEvent(late);
    EXPECT_EQ(late->refCount(), 1) << "once the server has had a handler, none is held";
    // The same handler comes back and its list is unchanged, which shows that the late event was
    // not stored for the next handler.
    base.setHandler(&handler);
    EXPECT_EQ(handler.events, expected);
}

} // namespace

TEST(PrintPrefix, TakesTheFirstTenCharactersOfAnUnderscoreAndTheId)
{
    // The underscore counts towards the ten: "_{1A2B3C4D" is 1 + 1 + 8 characters. A shorter id is
    // kept whole, and a null one leaves out the underscore too.
    EXPECT_EQ(makePrintPrefix("device", "{1A2B3C4D-0000-4000-8000-000000000000}"), "[device_{1A2B3C4D..}] ");
    EXPECT_EQ(makePrintPrefix("device", "abc"), "[device_abc..}] ");
    EXPECT_EQ(makePrintPrefix("device", nullptr), "[device..}] ");
    EXPECT_EQ(makePrintPrefix("engine", nullptr), "[engine..}] ");
}

TEST(EngineBase, MergesSettingsAndRefusesAMissingMap)
{
    auto engine = makePtr<TestEngine>();
    engine->setSettings(makePtr<StringMap>(std::map<std::string, std::string>{{"ServicePort", "9012"}, {"a", "1"}}).get());
    // This map lacks ServicePort, which must keep its 9012 while "a" goes from 1 to 2: a map adds
    // to the stored values and does not replace them as a whole.
    engine->setSettings(makePtr<StringMap>(std::map<std::string, std::string>{{"a", "2"}}).get());
    EXPECT_EQ(engine->setting("ServicePort"), "9012");
    EXPECT_EQ(engine->setting("a"), "2");
    EXPECT_EQ(engine->setting("never"), "");
    EXPECT_EQ(engine->settingsCalls, 2);

    // The refusal comes before settingsReceived(), so the count stays at 2.
    const auto refused = engine->setSettings(nullptr);
    EXPECT_FALSE(refused.isOk());
    EXPECT_STREQ(refused.error().errorMessage()->str(), "Unable to convert the input string map");
    EXPECT_EQ(engine->settingsCalls, 2);
}

TEST(EngineBase, RebuildsItsPrintPrefixFromTheEngineInfoAndTurnsFailuresIntoErrors)
{
    auto engine = makePtr<TestEngine>();
    EXPECT_EQ(engine->prefix(), "[engine..}] ");
    engine->setEngineInfo(makePtr<EngineInfo>("{ABCDEF01-0000-4000-8000-000000000000}").get());
    EXPECT_EQ(engine->prefix(), "[engine_{ABCDEF01..}] ");

    const auto agent = engine->obtainDeviceAgent(makePtr<DeviceInfo>("{x}").get());
    EXPECT_FALSE(agent.isOk());
    EXPECT_STREQ(agent.error().errorMessage()->str(), "cannot build it");
}

TEST(ConsumingDeviceAgentBase, DispatchesVideoFramesAndPushesPacketsOnlyToAHandler)
{
    auto agent = makePtr<TestAgent>(makePtr<DeviceInfo>("{1A2B3C4D-0000-4000-8000-000000000000}").get());
    EXPECT_EQ(agent->printPrefix(), "[device_{1A2B3C4D..}] ");
    EXPECT_TRUE(agent->pushDataPacket(makePtr<CompressedVideoPacket>(1234).get()).isOk());
    EXPECT_EQ(agent->lastFrameUs, 1234);

    auto packet = makePtr<ObjectMetadataPacket>();
    packet->setTimestampUs(77);
    agent->pushMetadataPacket(packet); //< No handler yet: dropped.

    auto handler = makePtr<CountingHandler>();
    agent->setHandler(handler.get());
    agent->pushMetadataPacket(packet);
    // One 77, not two: unlike diagnostic events, a metadata packet pushed before the handler came
    // is not kept for it.
    EXPECT_EQ(handler->timestamps, std::vector<std::int64_t>{77});
    EXPECT_EQ(packet->refCount(), 1); //< The push gave up the reference it was handed.

    const auto refused = agent->setSettings(nullptr);
    EXPECT_FALSE(refused.isOk());
    EXPECT_STREQ(refused.error().errorMessage()->str(), "Settings are invalid");
}

TEST(PluginDiagnosticEvent, AnswersItsInterfaceAndKeepsItsTexts)
{
    const auto event = makePtr<PluginDiagnosticEvent>(IPluginDiagnosticEvent::Level::info, "Bound", "port 9011");
    // Asking for the class's own interface succeeds, while the unrelated one below gives an empty
    // pointer.
    const auto asInterface = queryInterfacePtr<IPluginDiagnosticEvent>(event);
    ASSERT_TRUE(asInterface);
    EXPECT_EQ(seen(asInterface.get()), "0|Bound|port 9011");
    EXPECT_FALSE(queryInterfacePtr<IMetadataPacket>(event));
}

TEST(DiagnosticEventPush, AnEngineHoldsItsEarlyEventsForTheServersFirstHandler)
{
    auto engine = makePtr<TestEngine>();
    auto handler = makePtr<EngineEventHandler>();
    expectEventsHeldForTheFirstHandlerOnly(*engine, *handler);
}

TEST(DiagnosticEventPush, AnAgentHoldsItsEarlyEventsForTheServersFirstHandler)
{
    auto agent = makePtr<TestAgent>(makePtr<DeviceInfo>("{1A2B3C4D-0000-4000-8000-000000000000}").get());
    auto handler = makePtr<CountingHandler>();
    expectEventsHeldForTheFirstHandlerOnly(*agent, *handler);
}

} // namespace korvalith::test
