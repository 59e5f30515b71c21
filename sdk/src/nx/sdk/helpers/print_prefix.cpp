/*
 * Builds log prefixes; kind "engine" with id "{abcdef01-..." gives "[engine_{abcdef01..}] ", as
 * the underscore takes one of the ten characters.
 */
#include "print_prefix.h"

namespace nx::sdk {

namespace {

constexpr std::string::size_type kIdPartLength = 10;

} // namespace

std::string makePrintPrefix(std::string_view kind, const char* id)
{
    std::string prefix = "[";
    prefix += kind;
    if (id)
        prefix += ("_" + std::string(id)).substr(0, kIdPartLength);
    prefix += "..}] ";
    return prefix;
}

} // namespace nx::sdk
