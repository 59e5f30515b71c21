/*
 * Swaps the marked part of a page in memory: it reads the whole file, finds the begin marker and
 * the end marker after it, and writes the result back over the same path. Both markers are looked
 * up before the file is truncated, so a page without them stays as it was.
 */
#include "performance_page.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvalith::bench {

void writeRunIntoPage(const std::string& pagePath, const std::string& runPart)
{
    std::string page;
    {
        std::ifstream in(pagePath, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + pagePath);
        std::ostringstream text;
        text << in.rdbuf();
        page = text.str();
    }
    const std::string begin = std::string(kRunPartBegin) + "\n";
    const std::string end = std::string("\n") + kRunPartEnd;
    const auto partStart = page.find(begin);
    // Starts at the newline that closes the begin line, so an end marker on the very next line
    // still matches; the range replaced below then has length 0.
    const auto partEnd = partStart == std::string::npos
        ? std::string::npos : page.find(end, partStart + begin.size() - 1);
    if (partEnd == std::string::npos)
        throw std::runtime_error(pagePath + " lacks the lines " + kRunPartBegin + " and " + kRunPartEnd);

    const std::string part = runPart.empty() || runPart.back() == '\n' ? runPart : runPart + "\n";
    page.replace(partStart + begin.size(), partEnd + 1 - (partStart + begin.size()), "\n" + part + "\n");
    std::ofstream out(pagePath, std::ios::binary | std::ios::trunc);
    out << page;
    if (!out)
        throw std::runtime_error("cannot write " + pagePath);
}

} // namespace korvalith::bench
