#pragma once

#include <string>

namespace korvalith::tool {

/**
 * The system's own sentence for an error code, without a line break: of errno values through
 * strerror; on Windows of GetLastError() and WSAGetLastError() codes through FormatMessage, which
 * knows them where the C++ runtime's system_category() does not.
 */
std::string systemErrorText(unsigned long code);

} // namespace korvalith::tool
