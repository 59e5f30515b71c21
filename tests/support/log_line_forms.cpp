/*
 * Tells whether a log record has one of the known forms, and says what is wrong if not. Debug
 * dumps are recognised by their label and checked as JSON first; any other record must be a single
 * line and match one pattern of a table. The table and its compiled regular expressions are built
 * on first use and share their indexes.
 */
#include "log_line_forms.h"

#include <regex>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvalith::test {

namespace {

// Prefixes: "[engine" or "[device", an underscore and up to 9 characters of the id, "..}] "; the
// file prefix of an SDK helper source; the SDK's library context.
const std::string kEngine = R"(\[engine(_[^\]\n]{1,9})?\.\.\}\] )";
const std::string kDevice = R"(\[device(_[^\]\n]{1,9})?\.\.\}\] )";
const std::string kFile = R"(\[[A-Za-z0-9_]+\] )";
const std::string kLibContext = R"(\[nx::sdk::LibContext\] )";

const std::string kInteger = R"(-?[0-9]+)";
const std::string kPointer = R"((0x)?[0-9a-fA-F]+)";
// Matches ": Address already in use (98)": a text, then the error number in parentheses.
const std::string kZeromqError = R"(: .+ \([0-9]+\))";
// The dot matches no line end, so a stray "\r" in such a text leaves the record without a form.
const std::string kAnyText = R"(.+)";
// Accepts 2, 9 and 10 but neither 1 nor 07, so an error reported as over after a single attempt is
// no known form.
const std::string kAttempts = R"(([2-9]|[1-9][0-9]+) attempts)";

// One kind of line: the pattern has to cover the whole record, or its first kMatchedLength
// characters when freeTail is set and the record is longer.
struct Form
{
    std::string pattern;
    bool freeTail; //< ends in a text from elsewhere (an exception's, a setting's) of any length
};

const std::vector<Form>& forms()
{
    // The order of the rows doesn't matter, since one match is enough. A row that ends in kAnyText
    // sets freeTail; with false there, a record of that form longer than kMatchedLength would be
    // refused.
    static const std::vector<Form> table = {
        // The SDK base of the plugin, the engine and the agents.
        {kFile + "(Created|Destroyed) " + kPointer, false},
        {kFile + "(manifest|createEngine|doObtainEngine): " + kAnyText, true},
        {kLibContext + R"(setName\(".*"\))", false},
        {"(" + kEngine + "|" + kDevice + ")(Created|Destroyed) " + kPointer, false},
        {"(" + kEngine + "|" + kDevice + ")Received settings: " + kAnyText, true},
        {"(" + kEngine + "|" + kDevice + ")setSettings: " + kAnyText, true},
        {kEngine + "Unable to convert the input string map", false},
        {kEngine + "(obtainDeviceAgent|doObtainDeviceAgent): " + kAnyText, true},
        {kDevice + "(Settings are invalid|Unsupported data packet|No handler: metadata packet dropped)", false},
        {"(" + kEngine + "|" + kDevice + ")No handler: diagnostic event dropped: [A-Z][A-Za-z' :]+", false},

        // The engine and its relay.
        {kEngine + "settingsReceived m_servicePort:" + kInteger, false},
        {kEngine + "threadFuncZeromqLoop (start!!|terminated!!)", false},
        {kEngine + R"(threadFuncZeromqLoop bind tcp://\S+)", false},
        {kEngine + R"(threadFuncZeromqLoop bind error tcp://\S+)" + kZeromqError, false},
        {kEngine + "threadFuncZeromqLoop bind skipped: ServicePort 0 names no port", false},
        {kEngine + "threadFuncZeromqLoop messages for cameras of other servers: " + kInteger, false},
        {kEngine + R"(threadFuncZeromqLoop the cameras are served in-process; only outside subscribers )"
            R"(wait for tcp://\S+)", false},
        {kEngine + "threadFuncZeromqLoop (context|socket|socket option|bind|subscribe|poll|recv|send) error"
            + kZeromqError, false},
        {kEngine + "threadFuncZeromqLoop (socket|socket option|bind|subscribe) error over after " + kAttempts, false},
        {kEngine + "threadFuncZeromqLoop exception: " + kAnyText, true},

        // The device agent, its subscription loop and the translations.
        {kDevice + R"(DeviceAgent m_zeromqFilter: \{"src_uuid":"[^"]*")", false},
        {kDevice + "settingsReceived m_(enableMetadata|enableDebugDump|skipNullFaceObject|skipNullPlateObject"
            "|showCounter|timeCorrection):" + kInteger, false},
        {kDevice + "threadFuncZeromqProcess (start!!|terminated!!)", false},
        {kDevice + "threadFuncZeromqProcess (context|socket|socket option|connect|subscribe|poll|recv) error"
            + kZeromqError, false},
        {kDevice + "threadFuncZeromqProcess (socket|socket option|connect|subscribe|poll|recv) error over after "
            + kAttempts, false},
        {kDevice + "(threadFuncZeromqProcess|generateEventMetadataPacket|generateObjectMetadataPacket"
            "|generateObjectMetadataPacket_only) exception: " + kAnyText, true},
        {kDevice + "threadFuncZeromqProcess exception lines left out: [1-9][0-9]*", false},
    };
    return table;
}

const std::vector<std::regex>& compiledForms()
{
    // Compiled once, in the order of forms(), because unnamedLogRecord() uses one index for both.
    static const std::vector<std::regex> compiled = []
    {
        std::vector<std::regex> result;
        for (const Form& form: forms())
            result.emplace_back(form.pattern);
        return result;
    }();
    return compiled;
}

// std::regex recurses per character: longer texts are matched by their head, and only by a form
// whose tail may be of any length.
constexpr std::size_t kMatchedLength = 4096;

constexpr const char* kDumpLabel = "threadFuncZeromqProcess recv_msg: ";

std::optional<std::string> unnamedDump(const std::string& record, std::size_t label)
{
    static const std::regex devicePrefix(kDevice);
    // The device prefix must be all that stands before the label; an engine's prefix is refused.
    if (!std::regex_match(record.substr(0, label), devicePrefix))
        return "a debug dump without a device agent's prefix";
    if (!nlohmann::json::accept(record.begin() + label + std::string(kDumpLabel).size(), record.end()))
        return "a debug dump that is not the message's JSON value";
    return std::nullopt;
}

} // namespace

std::optional<std::string> unnamedLogRecord(const std::string& record)
{
    const auto label = record.find(kDumpLabel);
    // Dumps are settled before the test for line breaks, because their JSON may run over several
    // lines, and they are parsed whole whatever their length.
    if (label != std::string::npos)
        return unnamedDump(record, label);
    if (record.find('\n') != std::string::npos)
        return "a line that goes on over further lines";

    const bool long_ = record.size() > kMatchedLength;
    // Of 5000 characters the head is the first 4096, tried only against the forms with a free
    // tail; the rest is checked for line breaks alone.
    const std::string head = record.substr(0, kMatchedLength);
    for (std::size_t i = 0; i < forms().size(); ++i)
    {
        if (long_ && !forms()[i].freeTail)
            continue;
        if (std::regex_match(head, compiledForms()[i]))
            return std::nullopt;
    }
    return "a line of no known form";
}

} // namespace korvalith::test
