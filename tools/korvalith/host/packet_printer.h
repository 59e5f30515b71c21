#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "type_names.h"

namespace korvalith::tool {

/** How the demo names a camera: the first 8 digits of its id, as the plugin's log lines do. */
std::string cameraLabel(std::string_view deviceId);

/**
 * Shows the packets of `korvalith host` (as packetToJson() gives them) for a reader rather than a
 * program: per packet one head line with the camera, the local time of the packet and its kind;
 * an event with its type name, caption and description; each object on a line of its own with
 * its type name, track, box and attributes.
 *
 *   6A5B4C3D 14:03:12.480 event   LPR  "Gate 1"  (plate recognised)
 *   6A5B4C3D 14:03:12.480 objects 1
 *              lp       track {3F2A...00000007}  box x 0.100 y 0.200 w 0.300 h 0.100  caption="Gate 1" plate="ABC123"
 */
class PacketPrinter
{
public:
    PacketPrinter(std::ostream& out, TypeNames names);

    /** Writes the whole packet at once and flushes. */
    void print(const nlohmann::json& packet);

private:
    std::ostream& m_out;
    const TypeNames m_names;
};

} // namespace korvalith::tool
