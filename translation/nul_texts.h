#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The SDK hands every text to the server as a C string, which ends at its first NUL: a text of a
 * message with an escaped NUL ("Registered person\u0000 NOT registered: alarm") would reach the
 * server cut there, without a trace. So before any text of a message is read, each NUL in its
 * string values becomes U+FFFD, the replacement character, and what follows it is kept. Member
 * names are left alone: none of them is passed on.
 *
 * Called by handleMessage() on the subscription thread, once per message; a pure function.
 */
struct NulTexts
{
    std::size_t texts = 0; //< string values that held a NUL
    std::string firstPath; //< the JSON pointer of the first of them

    /**
     * The log line's text after the loop's name: the label, then where, e.g. "/event/caption and
     * 1 more"; the path with its control bytes as \xNN, quoted as a log line quotes a message
     * (quoteForLog()).
     */
    std::string logText() const;
};

/** The replacement character in UTF-8. */
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

/**
 * Replaces every NUL of the string values of the message, an object, with U+FFFD. `text` is the
 * message as it came, so that a message without an escaped NUL costs one search and no walk.
 */
NulTexts replaceNuls(nlohmann::json& message, std::string_view text);

} // namespace nx::vms_server_plugins::analytics::sample
