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
        ADD_FAILURE() << "no packet; " << (output.lines.empty() ? "" : output.lines.back());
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
    EXPECT_THAT(output.lines[0], testing::StartsWith(m_lossLine));
    EXPECT_THAT(output.lines[0], testing::HasSubstr(error)) << message.dump();
}

} // namespace korvalith::test
