#include "translation_context.h"

namespace nx::vms_server_plugins::analytics::sample {

void logException(TranslationContext& context, std::string_view operation, const std::exception& e)
{
    std::string line(operation);
    line += " exception: ";
    line += e.what();
    context.printLine(line);
}

} // namespace nx::vms_server_plugins::analytics::sample
