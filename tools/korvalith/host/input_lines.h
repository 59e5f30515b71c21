#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace korvalith::tool {

/**
 * The lines of an input stream, read on a thread of its own, so that the caller can wait for the
 * next one with a timeout and go on with other work meanwhile. The thread is detached: a blocking
 * read cannot be interrupted portably, and the process may end while it waits. The stream must
 * live until the process ends (std::cin does).
 */
class InputLines
{
public:
    explicit InputLines(std::istream& input);

    /**
     * The next line without its line break ("\n" or "\r\n"), or nothing when no line came within
     * `timeout`; after the end of the input, every call waits out its timeout.
     */
    std::optional<std::string> next(std::chrono::milliseconds timeout);

    bool ended() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace korvalith::tool
