#pragma once

// Diagnostic output of the library: one log stream per load, over rotating log files.
//
// Every line is built in memory first and written to the stream as one whole write, flushed,
// so lines of concurrent threads never interleave.

#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

namespace nx::kit::debug {

/**
 * The library's one log stream. The first call rotates the log files and opens the current one;
 * every later call returns the same stream. Null when the current file could not be opened: lines
 * are then discarded. Write lines with printLine(): only its writes are serialised.
 */
std::ostream* stream();

/** Writes the text and a line break into the log stream as one whole line, flushed. Never throws. */
void printLine(std::string_view text) noexcept;

/** "[name] " from a source path: the base name without its extension. */
std::string filePrefix(const char* sourcePath);

/**
 * The text of a failed internal check: a line break, ">>> ASSERTION FAILED: ", the source path from
 * its `nx` folder on, ":", the line, " (", the condition, ") " and the message.
 */
std::string assertionReport(
    const char* sourcePath, int line, const char* condition, const std::string& message);

/** Collects one line; the destructor writes it whole. */
class LineBuilder
{
public:
    explicit LineBuilder(std::string_view prefix)
    {
        // The server may set a global locale that groups digits ("9,011"); log lines keep plain
        // decimal numbers whatever it sets.
        m_line.imbue(std::locale::classic());
        m_line << prefix;
    }
    LineBuilder(const LineBuilder&) = delete;
    LineBuilder& operator=(const LineBuilder&) = delete;
    ~LineBuilder()
    {
        // A destructor must not throw: a line that cannot be built is lost, the caller goes on.
        try
        {
            printLine(m_line.str());
        }
        catch (...)
        {
        }
    }

    template<typename Value>
    LineBuilder& operator<<(const Value& value)
    {
        m_line << value;
        return *this;
    }

private:
    std::ostringstream m_line;
};

} // namespace nx::kit::debug

/**
 * The file prefix of the source file where the macro is expanded, computed once per expansion.
 *
 * The cache sits in a lambda made at the expansion site, so a header that prints keeps its own
 * prefix instead of sharing the one of the source file that includes it.
 */
#define NX_KIT_THIS_FILE_PREFIX() \
    ([]() -> const std::string& \
    { \
        static const std::string prefix = ::nx::kit::debug::filePrefix(__FILE__); \
        return prefix; \
    }())

/** A log line with the file prefix of the source file that writes it. */
#define NX_PRINT ::nx::kit::debug::LineBuilder(NX_KIT_THIS_FILE_PREFIX())

/** A log line with the given prefix (an engine's or a device agent's print prefix). */
#define NX_PRINT_WITH_PREFIX(PREFIX) ::nx::kit::debug::LineBuilder(PREFIX)

/**
 * An internal check: when the condition is false, writes the assertion report as one line with the
 * file prefix (the prefix then stands alone on its line) and goes on; nothing stops or throws.
 */
#define NX_KIT_ASSERT(CONDITION, MESSAGE) \
    ((CONDITION) ? true : (NX_PRINT << ::nx::kit::debug::assertionReport( \
        __FILE__, __LINE__, #CONDITION, (MESSAGE)), false))
