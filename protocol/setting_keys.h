#pragma once

namespace nx::vms_server_plugins::analytics::sample {

/** The key of the engine setting: the TCP port on which the appliances' messages arrive. */
inline constexpr const char* kServicePortSetting = "ServicePort";

/** The engine settings of who may feed the cameras: addresses and blocks, and CURVE's keys. */
inline constexpr const char* kAllowedAppliancesSetting = "AllowedAppliances";
inline constexpr const char* kCurveSecretKeySetting = "CurveSecretKey";
inline constexpr const char* kAllowedApplianceKeysSetting = "AllowedApplianceKeys";

/** The keys of the device agent settings: declared by the engine's settings model, read by the agent. */
namespace setting_key {

inline constexpr const char* kEnableMetadata = "enableMetadata";
inline constexpr const char* kSkipNullFaceObject = "skipNullFaceObject";
inline constexpr const char* kSkipNullPlateObject = "skipNullPlateObject";
inline constexpr const char* kShowCounter = "showCounter";
inline constexpr const char* kEnableDebugDump = "enableDebugDump";
inline constexpr const char* kTimeCorrection = "timeCorrection";

} // namespace setting_key

} // namespace nx::vms_server_plugins::analytics::sample
