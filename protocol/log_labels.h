#pragma once

#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Separates a failed operation's name from the exception's text in its log line, an exception
 * line: the translation and the loops write it, the camera's diagnostics and the tool read it back.
 */
inline constexpr std::string_view kExceptionLabel = " exception: ";

/**
 * Follows the loop's name in the line that counts a camera's exception lines left out; then the
 * count. The device agent writes it, and the tool reads it back from the log.
 */
inline constexpr std::string_view kLeftOutExceptionLinesLabel = " exception lines left out: ";

/**
 * Follows the relay's name in the line that counts the messages for cameras that its engine does
 * not have (other servers' cameras); then the count. The engine writes it at most once a minute
 * and when its relay ends, and the tool reads it back from the log.
 */
inline constexpr std::string_view kOtherCamerasLabel = " messages for cameras of other servers: ";

/**
 * Follow the relay's name in the lines of its endpoints: " bind " and the endpoint once it listens
 * there; " bind error ", the endpoint, ": " and the reason when a bind fails. The engine writes
 * them, and the tool reads them back to show each endpoint's state.
 */
inline constexpr std::string_view kBindLabel = " bind ";
inline constexpr std::string_view kBindErrorLabel = " bind error ";

/**
 * Follows the relay's name in the line it writes in place of binding the ingest endpoint when the
 * ServicePort setting is 0; the tool reads it back as it reads the bind lines.
 */
inline constexpr std::string_view kNoPortLabel = " bind skipped: ServicePort 0 names no port";

} // namespace nx::vms_server_plugins::analytics::sample
