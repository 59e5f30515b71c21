#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include <tools/korvalith/appliance/appliance_messages.h>

namespace korvalith::test {

// The two cameras of the sample traffic.
inline const std::string kCameraA = "{6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D}";
inline const std::string kCameraB = "{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}";

// An appliance message for this camera (tool::messageTo) with the given members in their order.
std::string messageFor(const std::string& deviceId, const nlohmann::ordered_json& members);

// An "Alarm In" event message of this camera with this caption, naming one object (a man over the
// whole frame): one event packet and one object packet.
std::string eventFor(const std::string& deviceId, const std::string& caption);

// The bytes a device agent subscribes with; sent alone it is a message cut off after the id.
using tool::subscriptionPrefix;

// The print prefix with which every log line of this camera's agent begins.
std::string agentLogPrefix(const std::string& deviceId);

} // namespace korvalith::test
