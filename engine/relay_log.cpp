#include "relay_log.h"

#include <zmq.hpp>

#include <nx/kit/debug.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr const char* kFunctionName = "threadFuncZeromqLoop";

} // namespace

void RelayLog::line(std::string_view label, std::string_view value) const
{
    NX_PRINT_WITH_PREFIX(m_printPrefix()) << kFunctionName << label << value;
}

void RelayLog::error(std::string_view label, std::string_view value, const zmq::error_t& error) const
{
    NX_PRINT_WITH_PREFIX(m_printPrefix())
        << kFunctionName << label << value << ": " << error.what() << " (" << error.num() << ")";
}

void RelayLog::exception(std::string_view label, const char* what) const
{
    NX_PRINT_WITH_PREFIX(m_printPrefix()) << kFunctionName << label << ": " << what;
}

} // namespace nx::vms_server_plugins::analytics::sample
