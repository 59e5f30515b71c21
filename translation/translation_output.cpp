/*
 * Turns a caught exception into a log line that is stored in the output, not printed.
 */
#include "translation_output.h"

#include <utility>

#include <protocol/log_labels.h>

#include "log_quote.h"

namespace nx::vms_server_plugins::analytics::sample {

void logException(TranslationOutput& output, std::string_view operation, const std::exception& e)
{
    std::string line(operation);
    line += kExceptionLabel;
    line += exceptionTextForLog(e.what());
    // Appended, so packets and lines gathered before the failure stay.
    output.lines.push_back({LogLine::Kind::exception, std::move(line)});
}

} // namespace nx::vms_server_plugins::analytics::sample
