#include "relay_log.h"

#include <loop_kit/zeromq_failure.h>
#include <nx/kit/debug.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr const char* kFunctionName = "threadFuncZeromqLoop";

} // namespace

void RelayLog::line(std::string_view label, std::string_view value) const
{
    NX_PRINT_WITH_PREFIX(m_printPrefix()) << kFunctionName << label << value;
}

void RelayLog::failure(const ZeromqFailure& failure, std::string_view subject) const
{
    line(failure.text(subject));
}

void RelayLog::exception(std::string_view label, const char* what) const
{
    NX_PRINT_WITH_PREFIX(m_printPrefix()) << kFunctionName << label << ": " << what;
}

} // namespace nx::vms_server_plugins::analytics::sample
