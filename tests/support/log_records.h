#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvalith::test {

/**
 * The log file cut into records: a record is one line that begins with a prefix ("[" ... "] "),
 * together with the further lines of a debug dump when the line holds " recv_msg: ". A line that
 * belongs to no record (a piece of a line, or a dump cut short or mixed with another line) is
 * torn: the log's promise of whole lines was broken.
 */
struct LogRecords
{
    std::vector<std::string> records;
    std::vector<std::string> torn;
};

LogRecords readLogRecords(const std::filesystem::path& file);

/** The log file of the plugin's current load, in the working directory of the process that loaded it. */
inline constexpr const char* kLogFileName = "log_korvalith_0.log";

} // namespace korvalith::test
