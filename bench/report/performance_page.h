#pragma once

#include <string>

namespace korvalith::bench {

/** The line after which a bench run writes its part of the performance page. */
inline constexpr const char* kRunPartBegin =
    "<!-- Written by make bench, up to the end marker: the figures of its run. -->";
/** The line before which the part of the run ends; the page goes on after it as it was. */
inline constexpr const char* kRunPartEnd = "<!-- End of what make bench writes. -->";

/**
 * Replaces what lies between the two marker lines of the page with `runPart`, and keeps the rest
 * of the page as it was. Throws std::runtime_error when the page cannot be read or written, or
 * lacks a marker.
 */
void writeRunIntoPage(const std::string& pagePath, const std::string& runPart);

} // namespace korvalith::bench
