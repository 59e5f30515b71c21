/*
 * Describes one encoded video packet: its codec, its bytes with their size, the frame dimensions
 * and flags, on top of the timestamp from IDataPacket.
 */
#pragma once

#include "i_data_packet.h"

namespace nx::sdk::analytics {

class ICompressedVideoPacket: public IDataPacket
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::ICompressedVideoPacket"; }

    // Test flags() with a bitwise and against keyframe.
    enum Flags: int { none = 0, keyframe = 1 };

    /** Codec name, such as "h264". */
    virtual const char* codec() const = 0;
    virtual const char* data() const = 0;
    virtual int dataSize() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int flags() const = 0;
};

} // namespace nx::sdk::analytics
