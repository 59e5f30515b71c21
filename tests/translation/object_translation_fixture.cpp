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
    const auto packet = m_translation(message, context);
    if (!packet)
    {
        ADD_FAILURE() << "no packet; " << (context.lines.empty() ? "" : context.lines.back());
        return {};
    }
    lastPacket = see(packet);
    return lastPacket.items;
}

void ObjectTranslationFixture::expectLoss(const nlohmann::json& message, const std::string& error)
{
    context.lines.clear();
    EXPECT_FALSE(m_translation(message, context)) << message.dump();
    ASSERT_EQ(context.lines.size(), 1U) << message.dump();
    EXPECT_THAT(context.lines[0], testing::StartsWith(m_lossLine));
    EXPECT_THAT(context.lines[0], testing::HasSubstr(error)) << message.dump();
}

} // namespace korvalith::test
