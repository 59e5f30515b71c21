/*
 * Builds the log line of a failed operation and hands it to the context's printExceptionLine(),
 * which may leave it out.
 */
#include "translation_context.h"

#include "log_quote.h"

namespace nx::vms_server_plugins::analytics::sample {

void logException(TranslationContext& context, std::string_view operation, const std::exception& e)
{
    std::string line(operation);
    line += " exception: ";
    line += exceptionTextForLog(e.what());
    context.printExceptionLine(line);
}

} // namespace nx::vms_server_plugins::analytics::sample
