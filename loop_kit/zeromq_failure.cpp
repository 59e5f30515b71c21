#include "zeromq_failure.h"

namespace nx::vms_server_plugins::analytics::sample {

std::string ZeromqFailure::text(std::string_view subject) const
{
    std::string text(step);
    text += subject;
    text += ": ";
    text += error.what();
    text += " (";
    text += std::to_string(error.num());
    text += ')';
    return text;
}

} // namespace nx::vms_server_plugins::analytics::sample
