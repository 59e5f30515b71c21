/*
 * Polls a file by its size: each call opens it afresh, reads on from the byte offset of the last
 * call and cuts the new bytes at line breaks. The offset and the unfinished last line carry over
 * between calls, so a line written in pieces comes out once, when its break arrives.
 */
#include "view_log_tail.h"

#include <fstream>
#include <utility>

namespace korvalith::tool {

namespace {

/**
 * Bounds what one call reads and keeps of a line without a break, so that a huge log or a
 * runaway line cannot take the memory.
 */
constexpr std::uint64_t kMaxReadBytes = 1 << 20;
constexpr std::size_t kMaxLineBytes = 64 * 1024;

} // namespace

LogTail::LogTail(std::string path): m_path(std::move(path))
{
}

std::vector<std::string> LogTail::newLines()
{
    std::vector<std::string> lines;
    std::ifstream file(m_path, std::ios::binary | std::ios::ate);
    if (!file)
        return lines;
    const auto size = static_cast<std::uint64_t>(file.tellg());
    if (size < m_offset)
    {
        m_offset = 0;
        m_partial.clear();
    }
    if (size == m_offset)
        return lines;
    // What exceeds the bound waits for later calls: 2.5 MiB of new text takes three.
    const auto length = std::min(size - m_offset, kMaxReadBytes);
    std::string chunk(static_cast<std::size_t>(length), '\0');
    file.seekg(static_cast<std::streamoff>(m_offset));
    file.read(chunk.data(), static_cast<std::streamsize>(length));
    // A short read must move the offset only by the bytes that came.
    chunk.resize(static_cast<std::size_t>(file.gcount()));
    m_offset += chunk.size();

    std::size_t begin = 0;
    for (auto end = chunk.find('\n'); end != std::string::npos; end = chunk.find('\n', begin))
    {
        m_partial.append(chunk, begin, end - begin);
        // Tested on the joined text, since the \r may have come with an earlier chunk.
        if (!m_partial.empty() && m_partial.back() == '\r')
            m_partial.pop_back();
        lines.push_back(std::move(m_partial));
        m_partial.clear();
        begin = end + 1;
    }
    m_partial.append(chunk, begin, std::string::npos);
    if (m_partial.size() > kMaxLineBytes)
        m_partial.resize(kMaxLineBytes);
    return lines;
}

} // namespace korvalith::tool
