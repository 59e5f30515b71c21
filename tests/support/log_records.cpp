#include "log_records.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace korvalith::test {

namespace {

constexpr const char* kDumpLabel = " recv_msg: ";

bool hasPrefix(const std::string& line)
{
    return line.size() >= 3 && line[0] == '[' && line.find("] ") != std::string::npos;
}

/** The dump starts on the line itself: a value that opens there and closes on a later line. */
bool opensMultiLineDump(const std::string& line, std::string* dumpStart)
{
    const auto label = line.find(kDumpLabel);
    if (label == std::string::npos)
        return false;
    *dumpStart = line.substr(label + std::string(kDumpLabel).size());
    return *dumpStart == "{" || *dumpStart == "[";
}

} // namespace

LogRecords readLogRecords(const std::filesystem::path& file)
{
    LogRecords result;
    std::ifstream log(file); //< as text: the "\r\n" line breaks of Windows read as "\n"
    std::string line;
    while (std::getline(log, line))
    {
        if (!hasPrefix(line))
        {
            result.torn.push_back(line);
            continue;
        }
        std::string record = line;
        std::string dump;
        if (opensMultiLineDump(line, &dump))
        {
            // An indented dump: every further line is indented, until the unindented close.
            const std::string close = dump == "{" ? "}" : "]";
            bool closed = false;
            while (!closed && std::getline(log, line))
            {
                if (line != close && line.rfind("  ", 0) != 0)
                    break;
                record += "\n" + line;
                dump += "\n" + line;
                closed = line == close;
            }
            if (!closed || !nlohmann::json::accept(dump))
            {
                result.torn.push_back(record);
                // A line that ended the dump early is looked at again on its own.
                if (!closed && hasPrefix(line))
                    result.records.push_back(line);
                else if (!closed && !line.empty())
                    result.torn.push_back(line);
                continue;
            }
        }
        result.records.push_back(record);
    }
    return result;
}

} // namespace korvalith::test
