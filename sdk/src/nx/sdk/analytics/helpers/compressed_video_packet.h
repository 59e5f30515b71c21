/*
 * Carries one compressed frame, owning its codec name and bytes, and serves them through the SDK's
 * packet interface. Unless the setters change it, the frame is 1920 by 1080 and flagged as a key
 * frame.
 */
#pragma once

#include <string>

#include <nx/sdk/analytics/i_compressed_video_packet.h>
#include <nx/sdk/helpers/ref_countable.h>

namespace nx::sdk::analytics {

/** A video frame as the server streams it into a device agent. */
class CompressedVideoPacket final: public RefCountable<ICompressedVideoPacket>
{
public:
    CompressedVideoPacket(std::int64_t timestampUs, std::string codec = "h264", std::string data = {}):
        m_timestampUs(timestampUs), m_codec(std::move(codec)), m_data(std::move(data))
    {
    }

    IRefCountable* queryInterface(const char* id) override
    {
        // A device agent picks its handling by asking for ICompressedVideoPacket, so that
        // interface must stay in this list.
        return queryInterfaceOf<ICompressedVideoPacket, IDataPacket, IRefCountable>(this, id);
    }

    std::int64_t timestampUs() const override { return m_timestampUs; }
    const char* codec() const override { return m_codec.c_str(); }
    // The bytes may contain zeros, so readers need dataSize(); the pointer stays valid only while
    // the packet lives.
    const char* data() const override { return m_data.data(); }
    int dataSize() const override { return (int) m_data.size(); }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    int flags() const override { return m_flags; }

    void setSize(int width, int height) { m_width = width; m_height = height; }
    void setFlags(int flags) { m_flags = flags; }

private:
    std::int64_t m_timestampUs;
    std::string m_codec;
    std::string m_data;
    int m_width = 1920;
    int m_height = 1080;
    int m_flags = keyframe;
};

} // namespace nx::sdk::analytics
