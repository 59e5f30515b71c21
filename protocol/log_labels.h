#pragma once

#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

// The texts of the log lines that its readers (the tool, the appliance developers' scripts) know:
// kept exactly as they have always been, and written from here alone.

/**
 * The name that starts every log line of a camera's subscription loop and of its message
 * handling: that of the agent's thread function, as the readers of the log know it.
 */
inline constexpr std::string_view kLoopLogName = "threadFuncZeromqProcess";

/** Follows a loop's name (a camera's, or the relay's) in its first line. */
inline constexpr std::string_view kLoopStartLabel = " start!!";

/** Follows a loop's name in its last line, once its sockets are closed. */
inline constexpr std::string_view kLoopEndLabel = " terminated!!";

/** Follows the loop's name in the debug dump of a message; then the message, indented. */
inline constexpr std::string_view kDebugDumpLabel = " recv_msg: ";

/**
 * Where the JSON library's parse error starts to quote the message it read: the lines and events
 * that quote such an error bound the quoted piece from here on.
 */
inline constexpr std::string_view kParserQuote = "last read: '";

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
 * Follows the loop's name in the line that counts a camera's notices left out (texts of a message
 * that were passed on mended); then the count. The device agent writes it.
 */
inline constexpr std::string_view kLeftOutNoticeLinesLabel = " notice lines left out: ";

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
