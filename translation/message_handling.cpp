#include "message_handling.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include <protocol/log_labels.h>
#include <translation/event_object_translation.h>
#include <translation/event_translation.h>
#include <translation/meta_translation.h>

#include "nul_texts.h"

namespace nx::vms_server_plugins::analytics::sample {

using nlohmann::json;

namespace {

constexpr const char* kEventMember = "event";
constexpr const char* kMetaMember = "meta";
constexpr int kDumpIndent = 2;

// Appliance messages nest a handful of levels. The debug dump and the copies of values recurse
// once per level, so a deeper value from outside would overflow the thread's stack.
constexpr int kMaxNestingDepth = 100;

/** Throws if an array or object of the text lies deeper than the bound; strings do not count. */
void checkNestingDepth(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > kMaxNestingDepth)
            throw std::length_error("nesting deeper than " + std::to_string(kMaxNestingDepth) + " levels");
        else if (c == ']' || c == '}')
            --depth;
    }
}

/**
 * Throws if the text holds a NUL byte. The parser takes one for the end of the text, so after a
 * successful parse it can only lie after the value, where nothing but white space may follow.
 */
void checkNothingAfterValue(std::string_view text)
{
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
    {
        throw std::invalid_argument("a NUL byte at byte " + std::to_string(nul + 1) + " of "
            + std::to_string(text.size()) + ": nothing but white space may follow the value");
    }
}

void dumpMessage(const json& message, TranslationOutput& output)
{
    std::string line(kLoopLogName);
    line += kDebugDumpLabel;
    // Non-ASCII text as it came, so that the log shows the appliance's names readably.
    line += message.dump(kDumpIndent, ' ', /*ensure_ascii*/ false);
    output.lines.push_back({LogLine::Kind::plain, std::move(line)});
}

} // namespace

TranslationOutput handleMessage(std::string_view text, const CameraReadings& readings, CameraTracks& tracks)
{
    TranslationOutput output;
    try
    {
        checkNestingDepth(text);
        json message = json::parse(text.begin(), text.end());
        checkNothingAfterValue(text);
        if (readings.settings.enableDebugDump)
            dumpMessage(message, output);
        if (!message.is_object())
            return output;
        if (const NulTexts nuls = replaceNuls(message, text); nuls.texts != 0)
            output.lines.push_back({LogLine::Kind::notice, std::string(kLoopLogName) + nuls.logText()});

        // Only the presence of a member decides; a message with both is handled as both.
        if (message.contains(kEventMember))
        {
            output.append(generateEventMetadataPacket(message, readings, tracks));
            output.append(generateObjectMetadataPacket(message, readings, tracks));
        }
        if (message.contains(kMetaMember))
            output.append(generateObjectMetadataPacket_only(message, readings, tracks));
    }
    catch (const std::exception& e)
    {
        logException(output, kLoopLogName, e);
    }
    return output;
}

} // namespace nx::vms_server_plugins::analytics::sample
