#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvalith::bench {

/** One message of the benchmark set and where it came from. */
struct SelectedMessage
{
    std::string kind;
    std::string text;
    std::string origin; //< file:line
};

/** The kinds of the set, by what handling them does, in the order they are reported. */
inline constexpr const char* kEventKind = "event";
inline constexpr const char* kMetaKind = "meta";
inline constexpr const char* kEventObjectErrorKind = "event_object_error";

/**
 * Picks the set from the message files (JSON lines), earlier files first: for each kind the first
 * message whose handling shows that kind:
 *   event: an event message with a counter value and plate and face objects, handled into a
 *          counter, an event and an object packet with no log line;
 *   meta: a meta message of 8 annotations, handled into one object packet with no log line;
 *   event_object_error: an event message handled into its event packet, whose object packet is
 *          lost to an error of the object translation (one log line).
 * Throws std::runtime_error naming the kinds that no file has.
 */
std::vector<SelectedMessage> selectMessages(const std::vector<std::string>& files);

} // namespace korvalith::bench
