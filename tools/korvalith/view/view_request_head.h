#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvalith::tool {

/**
 * The head of one request (its request line and header lines, up to the blank line) as it comes
 * in, with bounds on each part: what a client sends beyond them is never kept. The bytes after the
 * head (a body) are not taken: the page's server answers no request with one.
 */
class RequestHead
{
public:
    struct Limits
    {
        std::size_t requestLineBytes = 4096;
        std::size_t headerBytes = 8192; //< all header lines together
        std::size_t headerLines = 64;
    };

    enum class Status
    {
        incomplete,
        complete,
        lineTooLong, //< 414
        headersTooLarge, //< 431: too many bytes or lines
    };

    explicit RequestHead(Limits limits);

    /**
     * Takes the next bytes of the connection; what the head is now. Once it is no longer
     * incomplete, further bytes change nothing.
     */
    Status add(std::string_view bytes);

    Status status() const { return m_status; }
    /** The head, with its blank line, once complete. */
    const std::string& text() const { return m_text; }

    /** The HTTP status of an answer that refuses the head, 0 for incomplete and complete. */
    static int httpStatus(Status status);

private:
    Status check();

    const Limits m_limits;
    std::string m_text;
    std::size_t m_lineEnd = std::string::npos; //< of the request line, once seen
    std::size_t m_scanned = 0; //< where to look on for line ends
    std::size_t m_headerLines = 0;
    Status m_status = Status::incomplete;
};

} // namespace korvalith::tool
