#pragma once

#include <string>
#include <string_view>

#include <nx/sdk/uuid.h>

namespace nx::sdk::UuidHelper {

enum FormatOptions: int
{
    none = 0,
    uppercase = 1 << 0,
    hyphens = 1 << 1,
    braces = 1 << 2,
    all = uppercase | hyphens | braces,
};

/** A fresh random version-4 UUID of the standard variant. */
Uuid randomUuid();

/** With all options: "{0123ABCD-4567-4ABC-89DE-F0123456789A}", 38 characters. */
std::string toStdString(const Uuid& uuid, FormatOptions options = all);

/**
 * Reads 32 hexadecimal digits of either case; braces, hyphens and white space are skipped.
 * Any other text gives the null UUID.
 */
Uuid fromStdString(std::string_view text);

} // namespace nx::sdk::UuidHelper
