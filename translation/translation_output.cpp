#include "translation_output.h"

#include <utility>

namespace nx::vms_server_plugins::analytics::sample {

void logException(TranslationOutput& output, std::string_view operation, const std::exception& e)
{
    std::string line(operation);
    line += " exception: ";
    line += e.what();
    output.lines.push_back(std::move(line));
}

} // namespace nx::vms_server_plugins::analytics::sample
