/*
 * Collects bytes until the blank line and checks the bounds after each piece. add() appends what
 * fits, and check() goes on from m_scanned, the start of the first line without an end, so
 * finished lines are not searched again. The first status other than incomplete is final.
 */
#include "view_request_head.h"

namespace korvalith::tool {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

} // namespace

RequestHead::RequestHead(Limits limits): m_limits(limits)
{
}

RequestHead::Status RequestHead::add(std::string_view bytes)
{
    if (m_status != Status::incomplete)
        return m_status;
    // Never more than one byte beyond the bounds, so that a flood is seen at once.
    const std::size_t room = m_limits.requestLineBytes + m_limits.headerBytes + kLineEnd.size() * 2 + 1;
    // With the default limits room is 4096 + 8192 + 4 + 1 = 12293; once that many bytes are held,
    // nothing is appended.
    m_text.append(bytes.substr(0, room - std::min(room, m_text.size())));
    m_status = check();
    return m_status;
}

RequestHead::Status RequestHead::check()
{
    for (;;)
    {
        // Searching from the start of the line also finds a \r\n that was split between two
        // pieces.
        const auto end = m_text.find(kLineEnd, m_scanned);
        if (end == std::string::npos)
            break;
        const std::size_t lineStart = m_scanned;
        m_scanned = end + kLineEnd.size();
        if (m_lineEnd == std::string::npos)
        {
            m_lineEnd = end;
            if (end > m_limits.requestLineBytes)
                return Status::lineTooLong;
            continue;
        }
        // The blank line is tested before the counts, so it uses up no header line; bytes after it
        // are cut off.
        if (end == lineStart)
        {
            m_text.resize(m_scanned);
            return Status::complete;
        }
        if (++m_headerLines > m_limits.headerLines)
            return Status::headersTooLarge;
        if (m_scanned - (m_lineEnd + kLineEnd.size()) > m_limits.headerBytes)
            return Status::headersTooLarge;
    }
    // The last byte may be the "\r" of a line end that is still to come.
    const std::size_t partial = m_text.size() - (m_text.empty() || m_text.back() != '\r' ? 0 : 1);
    if (m_lineEnd == std::string::npos)
        return partial > m_limits.requestLineBytes ? Status::lineTooLong : Status::incomplete;
    // This cannot underflow: the text reaches at least to the end of the request line's \r\n, and
    // a trailing \r lies beyond that.
    return partial - (m_lineEnd + kLineEnd.size()) > m_limits.headerBytes ? Status::headersTooLarge
                                                                          : Status::incomplete;
}

int RequestHead::httpStatus(Status status)
{
    switch (status)
    {
        case Status::lineTooLong: return 414;
        case Status::headersTooLarge: return 431;
        case Status::incomplete:
        case Status::complete: break;
    }
    return 0;
}

} // namespace korvalith::tool
