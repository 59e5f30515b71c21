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
    auto output = m_translation(message, camera.readings, camera.tracks);
    if (output.packets.empty())
    {
        ADD_FAILURE() << "no packet; " << (output.lines.empty() ? std::string() : output.lines.back().text);
        return {};
    }
    EXPECT_EQ(output.packets.size(), 1U);
    lastPacket = see(output.packets.front().get());
    camera.record(std::move(output));
    return lastPacket.items;
}

void ObjectTranslationFixture::expectLoss(const nlohmann::json& message, const std::string& error)
{
    const auto output = m_translation(message, camera.readings, camera.tracks);
    EXPECT_TRUE(output.packets.empty()) << message.dump();
    ASSERT_EQ(output.lines.size(), 1U) << message.dump();
    EXPECT_EQ(output.lines[0].kind, nx::vms_server_plugins::analytics::sample::LogLine::Kind::exception);
    EXPECT_THAT(output.lines[0].text, testing::StartsWith(m_lossLine));
    EXPECT_THAT(output.lines[0].text, testing::HasSubstr(error)) << message.dump();
}

void ObjectTranslationFixture::expectPlacedObject(
    const SeenItem& item, const std::string& typeId, std::uint32_t trackId)
{
    EXPECT_EQ(item.typeId, typeId);
    EXPECT_EQ(item.trackId, fixtureTrackUuid(trackId));
    EXPECT_FLOAT_EQ(item.box.x, 0.1F);
    EXPECT_FLOAT_EQ(item.box.y, 0.2F);
    // The sizes are differences of the corners, 0.4 - 0.1 and 0.6 - 0.2, so they get an absolute
    // tolerance for rounding.
    EXPECT_NEAR(item.box.width, 0.3F, 1e-6);
    EXPECT_NEAR(item.box.height, 0.4F, 1e-6);
    EXPECT_FLOAT_EQ(item.confidence, 1.0F) << "the entry's score is not the confidence";
}

} // namespace korvalith::test
