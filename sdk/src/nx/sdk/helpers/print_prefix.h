#pragma once

#include <string>
#include <string_view>

namespace nx::sdk {

/**
 * The prefix of the log lines of an engine or a device agent: "[" + kind, then the first 10
 * characters of an underscore followed by the id, then "..}] "; without an id "[" + kind + "..}] ".
 */
std::string makePrintPrefix(std::string_view kind, const char* id);

} // namespace nx::sdk
