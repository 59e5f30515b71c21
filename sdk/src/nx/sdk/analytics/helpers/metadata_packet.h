#pragma once

#include <cstdint>
#include <vector>

#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/ptr.h>

namespace nx::sdk::analytics {

/** Timestamp, duration and items of an event or object metadata packet. */
template<typename PacketInterface, typename ItemInterface>
class MetadataPacket: public RefCountable<PacketInterface>
{
public:
    std::int64_t timestampUs() const override { return m_timestampUs; }
    std::int64_t durationUs() const override { return m_durationUs; }
    int count() const override { return (int) m_items.size(); }

    const ItemInterface* at(int index) const override
    {
        if (index < 0 || index >= count())
            return nullptr;
        return shareToPtr(m_items[index].get()).releasePtr();
    }

    void setTimestampUs(std::int64_t timestampUs) { m_timestampUs = timestampUs; }
    void setDurationUs(std::int64_t durationUs) { m_durationUs = durationUs; }

    /** The packet keeps the item with a reference of its own. */
    void addItem(const ItemInterface* item) { m_items.push_back(shareToPtr(item)); }
    void clear() { m_items.clear(); }

private:
    std::int64_t m_timestampUs = 0;
    std::int64_t m_durationUs = 0;
    std::vector<Ptr<const ItemInterface>> m_items;
};

} // namespace nx::sdk::analytics
