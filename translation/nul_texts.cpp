#include "nul_texts.h"

#include "log_quote.h"

namespace nx::vms_server_plugins::analytics::sample {

using nlohmann::json;

namespace {

/** A NUL can only come escaped: the parser takes a raw one for the end of the text. */
constexpr std::string_view kEscapedNul = "\\u0000";
constexpr const char* kNulLabel = " NUL in a text, passed on as U+FFFD: ";

/** The JSON pointer of a member or an element below `path`, escaped as pointers are. */
std::string below(const std::string& path, const std::string& token)
{
    std::string escaped;
    for (const char c: token)
    {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return path + "/" + escaped;
}

// Recurses once per level, as the parse did: the message's nesting is bounded before it is parsed.
void replaceIn(json& value, const std::string& path, NulTexts& found)
{
    if (value.is_string())
    {
        auto& text = value.get_ref<std::string&>();
        std::size_t at = text.find('\0');
        if (at == std::string::npos)
            return;
        if (found.texts++ == 0)
            found.firstPath = path;
        for (; at != std::string::npos; at = text.find('\0', at + kReplacementCharacter.size()))
            text.replace(at, 1, kReplacementCharacter);
        return;
    }
    if (value.is_object())
    {
        for (auto member = value.begin(); member != value.end(); ++member)
            replaceIn(member.value(), below(path, member.key()), found);
    }
    else if (value.is_array())
    {
        for (std::size_t i = 0; i < value.size(); ++i)
            replaceIn(value[i], below(path, std::to_string(i)), found);
    }
}

/**
 * The path holds the message's member names: its control bytes as \xNN, so that no message can
 * break the line or begin one of its own, then quoted as any piece of a message is.
 */
std::string shownPath(std::string_view path)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c: path)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
        {
            text += c;
            continue;
        }
        text += "\\x";
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return quoteForLog(text);
}

} // namespace

std::string NulTexts::logText() const
{
    return kNulLabel + shownPath(firstPath) + (texts > 1 ? " and " + std::to_string(texts - 1) + " more" : "");
}

NulTexts replaceNuls(json& message, std::string_view text)
{
    NulTexts found;
    if (text.find(kEscapedNul) != std::string_view::npos)
        replaceIn(message, "", found);
    return found;
}

} // namespace nx::vms_server_plugins::analytics::sample
