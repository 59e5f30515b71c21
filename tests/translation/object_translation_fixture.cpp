#include "object_translation_fixture.h"

#include <utility>

#include <gmock/gmock.h>

namespace korvalith::test {

ObjectTranslationFixture::ObjectTranslationFixture(Translation translation, std::string lossLine):
    m_translation(translation),
    m_lossLine(std::move(lossLine))
{
}

std::vector<SeenItem> ObjectTranslationFixture::objects(const nlohmann::json& message)
{
    auto output = m_translation(message, context, context.tracks);
    if (output.packets.empty())
    {
        ADD_FAILURE() << "no packet; " << (output.lines.empty() ? std::string() : output.lines.back().text);
        return {};
    }
    EXPECT_EQ(output.packets.size(), 1U);
    lastPacket = see(output.packets.front().get());
    context.record(std::move(output));
    return lastPacket.items;
}

void ObjectTranslationFixture::expectLoss(const nlohmann::json& message, const std::string& error)
{
    const auto output = m_translation(message, context, context.tracks);
    EXPECT_TRUE(output.packets.empty()) << message.dump();
    ASSERT_EQ(output.lines.size(), 1U) << message.dump();
    EXPECT_EQ(output.lines[0].kind, nx::vms_server_plugins::analytics::sample::LogLine::Kind::exception);
    EXPECT_THAT(output.lines[0].text, testing::StartsWith(m_lossLine));
    EXPECT_THAT(output.lines[0].text, testing::HasSubstr(error)) << message.dump();
}

} // namespace korvalith::test
