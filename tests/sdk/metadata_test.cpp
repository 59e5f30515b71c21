/*
 * Checks the metadata items and packets that a plugin fills in: how an item stores its attributes,
 * and how a packet holds its items. The getters by index, attribute() and at(), give the caller a
 * reference to release, which the tests take over with toPtr(), and null past the end.
 */
#include <gtest/gtest.h>

#include <nx/sdk/analytics/helpers/event_metadata_packet.h>
#include <nx/sdk/analytics/helpers/object_metadata.h>
#include <nx/sdk/analytics/helpers/object_metadata_packet.h>
#include <nx/sdk/analytics/helpers/event_metadata.h>

namespace korvalith::test {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

std::vector<std::pair<std::string, std::string>> attributesOf(const IMetadata& item)
{
    std::vector<std::pair<std::string, std::string>> result;
    for (int i = 0; i < item.attributeCount(); ++i)
    {
        // attribute(i) returns a counted reference; toPtr() takes it over, and without it each
        // round would leave one behind.
        const auto attribute = toPtr(item.attribute(i));
        result.emplace_back(attribute->name(), attribute->value());
    }
    return result;
}

} // namespace

TEST(ObjectMetadata, AnAttributeOfAHeldNameReplacesOnlyTheValueInPlace)
{
    auto item = makePtr<ObjectMetadata>();
    item->addAttribute(IAttribute::Type::string, "caption", "Gate");
    item->addAttribute(IAttribute::Type::string, "group", "plates");
    item->addAttribute(IAttribute::Type::string, "name", "Ann");
    // The second "group" keeps its place between "caption" and "name" and only changes "plates" to
    // "staff", so three attributes remain, at indexes 0 to 2.
    item->addAttribute(makePtr<Attribute>(IAttribute::Type::string, "group", "staff"));

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(attributesOf(*item), (Pairs{{"caption", "Gate"}, {"group", "staff"}, {"name", "Ann"}}));
    EXPECT_EQ(item->confidence(), 1.0F);
    EXPECT_EQ(toPtr(item->attribute(0))->type(), IAttribute::Type::string);
    EXPECT_EQ(item->attribute(3), nullptr);
}

TEST(MetadataPackets, HoldTheirItemsWithReferencesOfTheirOwn)
{
    auto packet = makePtr<ObjectMetadataPacket>();
    packet->setTimestampUs(1700000000000000);
    packet->setDurationUs(300000);
    {
        auto item = makePtr<ObjectMetadata>();
        item->setTypeId("korvalith.plugin.obj_person");
        item->setBoundingBox(Rect{0.1F, 0.2F, 0.3F, 0.4F});
        packet->addItem(item.get());
        // One reference is the local's and one the packet's; the item outlives this block by the
        // packet's alone.
        EXPECT_EQ(item->refCount(), 2);
    }
    ASSERT_EQ(packet->count(), 1);
    const auto item = toPtr(packet->at(0));
    EXPECT_STREQ(item->typeId(), "korvalith.plugin.obj_person");
    EXPECT_EQ(item->boundingBox(), (Rect{0.1F, 0.2F, 0.3F, 0.4F}));
    EXPECT_EQ(packet->at(1), nullptr);
    EXPECT_EQ(packet->timestampUs(), 1700000000000000);
    EXPECT_EQ(packet->durationUs(), 300000);
    EXPECT_TRUE(queryInterfacePtr<IMetadataPacket>(packet));
}

} // namespace korvalith::test
