#include "debug.h"

#include "log_files.h"

namespace nx::kit::debug {

namespace {

constexpr std::string_view kAssertionHeader = "\n>>> ASSERTION FAILED: ";
constexpr std::string_view kSourceFolder = "src";

/** The one set of log files of this load, made by the first line and kept until unload. */
LogFiles& logFiles()
{
    static LogFiles files;
    return files;
}

/** The separator of the build's source paths: a slash, or a backslash where a path has none. */
char pathSeparator(std::string_view path)
{
    return path.find('/') == std::string_view::npos ? '\\' : '/';
}

std::string_view baseName(std::string_view path)
{
    const auto separator = path.rfind(pathSeparator(path));
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

/** The part of the path after the innermost `src` folder; the whole path if there is none. */
std::string_view pathInSourceFolder(std::string_view path)
{
    const char separator = pathSeparator(path);
    const std::string folder = std::string(1, separator) + std::string(kSourceFolder) + separator;

    const auto inner = path.rfind(folder);
    if (inner != std::string_view::npos)
        return path.substr(inner + folder.size());

    const std::string_view leadingFolder = std::string_view(folder).substr(1);
    if (path.substr(0, leadingFolder.size()) == leadingFolder)
        return path.substr(leadingFolder.size());

    return path;
}

} // namespace

std::ostream* stream()
{
    return logFiles().stream();
}

void printLine(std::string_view text) noexcept
{
    try
    {
        logFiles().writeLine(text);
    }
    catch (...)
    {
    }
}

std::string filePrefix(const char* sourcePath)
{
    const std::string_view name = baseName(sourcePath ? sourcePath : "");
    return "[" + std::string(name.substr(0, name.rfind('.'))) + "] ";
}

std::string assertionReport(
    const char* sourcePath, int line, const char* condition, const std::string& message)
{
    std::string report(kAssertionHeader);
    report += pathInSourceFolder(sourcePath ? sourcePath : "");
    report += ":" + std::to_string(line);
    report += " (" + std::string(condition ? condition : "") + ") ";
    report += message;
    return report;
}

} // namespace nx::kit::debug
