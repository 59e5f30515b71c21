/*
 * Shortens long strings inside a JSON value in place, descending through objects and arrays.
 */
#include "view_text_cut.h"

#include <string>

namespace korvalith::tool {

namespace {

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

void cutLongTexts(nlohmann::json& value, std::size_t maxBytes)
{
    if (value.is_structured())
    {
        for (auto& element: value)
            cutLongTexts(element, maxBytes);
        return;
    }
    if (!value.is_string())
        return;
    auto& text = value.get_ref<std::string&>();
    if (text.size() <= maxBytes)
        return;
    std::size_t end = maxBytes;
    // Steps back to the start of a character: with maxBytes 4, "abcé" (5 bytes) is cut at 3, and 2
    // bytes are reported cut.
    while (end > 0 && isContinuationByte(text[end]))
        --end;
    const std::size_t cut = text.size() - end;
    text.resize(end);
    text += " \u2026 (" + std::to_string(cut) + " bytes cut)";
}

} // namespace korvalith::tool
