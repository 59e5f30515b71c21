/*
 * Describes a decoded frame as one or more planes, each with its own bytes, total size and line
 * size.
 */
#pragma once

#include "i_data_packet.h"

namespace nx::sdk::analytics {

class IUncompressedVideoFrame: public IDataPacket
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IUncompressedVideoFrame"; }

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int planeCount() const = 0;
    // The plane index runs from 0 to planeCount() - 1, here and in the two size calls.
    virtual const char* data(int plane) const = 0;
    virtual int dataSize(int plane) const = 0;
    virtual int lineSize(int plane) const = 0;
};

} // namespace nx::sdk::analytics
