#pragma once

#include <optional>
#include <string>

namespace korvalith::test {

/**
 * Every kind of line that the library writes, as a table of forms: the writer's prefix, then the
 * texts of that line. A record (see log_records.h) that fits no form carries something that the
 * library has no business writing to its log. Returns the reason, or nothing when the record fits.
 */
std::optional<std::string> unnamedLogRecord(const std::string& record);

} // namespace korvalith::test
