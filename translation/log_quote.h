#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/** Bytes of a message that one log line quotes at most: whoever sends it must not fill the disk. */
inline constexpr std::size_t kMaxQuotedBytes = 256;

/**
 * The text as a log line may quote it. Up to kMaxQuotedBytes bytes of valid UTF-8 come as they
 * are; a longer text is cut before the character that would pass the bound and goes on with
 * "... (N bytes left out)". A byte that starts no valid UTF-8 sequence is written as "\xNN", so
 * the line stays valid UTF-8 and shows where the text was broken.
 */
std::string quoteForLog(std::string_view text);

/**
 * An exception's text as its log line gives it: the part up to the JSON parser's "last read: '"
 * and the piece of the message that follows it are each quoted by quoteForLog(). A short text of
 * valid UTF-8 comes unchanged.
 */
std::string exceptionTextForLog(std::string_view what);

} // namespace nx::vms_server_plugins::analytics::sample
