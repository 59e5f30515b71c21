#include "diagnostic_sink.h"

namespace nx::vms_server_plugins::analytics::sample {

std::string counted(std::size_t count, std::string_view singular, std::string_view plural)
{
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string timesSinceLastNotice(std::size_t count)
{
    return count == 1 ? std::string() : " (" + counted(count, "time", "times") + " since the last notice)";
}

} // namespace nx::vms_server_plugins::analytics::sample
