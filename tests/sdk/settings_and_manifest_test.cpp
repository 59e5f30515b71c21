#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <nx/sdk/helpers/settings_and_manifest.h>
#include <nx/sdk/helpers/string_map.h>

namespace korvalith::test {

using namespace nx::sdk;

namespace {

const std::string kPrefix = "[test..}] ";

} // namespace

TEST(SettingsAndManifest, MergesAMapAnswersWithTheOverrideAndTurnsFailuresIntoErrors)
{
    SettingsStore store;
    int answers = 0;
    // Counts its runs, so that the refused call below can show that it never got this far.
    const auto answer = [&answers]() -> Result<const ISettingsResponse*> { ++answers; return nullptr; };
    const auto settings = makePtr<StringMap>(std::map<std::string, std::string>{{"a", "1"}});

    EXPECT_TRUE(receiveSettings(store, settings.get(), {kPrefix, "No map", true}, answer).isOk());
    EXPECT_EQ(store.value("a"), "1");
    EXPECT_EQ(answers, 1);

    const auto refused = receiveSettings(store, nullptr, {kPrefix, "No map", false}, answer);
    EXPECT_EQ(refused.error().errorCode(), ErrorCode::invalidParams);
    EXPECT_STREQ(refused.error().errorMessage()->str(), "No map");
    EXPECT_EQ(answers, 1);

    // The map is fine here; the callback fails, which gives internalError where a missing map gave
    // invalidParams.
    const auto failed = receiveSettings(store, settings.get(), {kPrefix, "No map", false},
        []() -> Result<const ISettingsResponse*> { throw std::runtime_error("bad value"); });
    EXPECT_EQ(failed.error().errorCode(), ErrorCode::internalError);
    EXPECT_STREQ(failed.error().errorMessage()->str(), "bad value");

    const Result<const IString*> manifest = manifestResult([]() { return std::string("{\"id\":1}"); });
    ASSERT_TRUE(manifest.isOk());
    const Ptr<const IString> text(manifest.value());
    EXPECT_STREQ(text->str(), "{\"id\":1}");

    const auto unbuilt = manifestResult([]() -> std::string { throw std::runtime_error("no model"); });
    EXPECT_EQ(unbuilt.error().errorCode(), ErrorCode::internalError);
    EXPECT_STREQ(unbuilt.error().errorMessage()->str(), "no model");
}

TEST(SettingsStore, TheLogLineMasksASecretValueButKeepsItAndShowsAnEmptyOne)
{
    SettingsStore store;
    store.setSecretKeys({"key"});
    const auto line = [&](const std::map<std::string, std::string>& values)
        { return store.merge(*makePtr<StringMap>(values)); };

    EXPECT_EQ(line({{"key", "JTKVSB%%)wK0E.X)V>+}o?pNmC{O&4W4b!Ni{Lh6"}, {"port", "9011"}}),
        R"({"key":"********","port":"9011"})");
    EXPECT_EQ(store.value("key"), "JTKVSB%%)wK0E.X)V>+}o?pNmC{O&4W4b!Ni{Lh6");
    EXPECT_EQ(line({{"key", ""}}), R"({"key":""})");
}

} // namespace korvalith::test
