/*
 * Formats a failed ZeroMQ call for the log.
 */
#include "zeromq_failure.h"

namespace nx::vms_server_plugins::analytics::sample {

std::string ZeromqFailure::text(std::string_view subject) const
{
    std::string text(step);
    // Nothing is put between the two: a step that takes a subject ends in its own blank.
    text += subject;
    text += ": ";
    text += reason();
    return text;
}

std::string ZeromqFailure::reason() const
{
    return std::string(error.what()) + " (" + std::to_string(error.num()) + ")";
}

} // namespace nx::vms_server_plugins::analytics::sample
