/*
 * Creates a randomly named directory, writes files into it on request and deletes it on
 * destruction, ignoring errors there so that the destructor doesn't throw.
 */
#include "scratch_directory.h"

#include <fstream>
#include <random>

namespace korvalith::test {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory()
{
    std::random_device random;
    m_path = fs::temp_directory_path() / ("korvalith_tool_test_" + std::to_string(random()));
    fs::create_directories(m_path);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

fs::path ScratchDirectory::write(const std::string& name, const std::string& content) const
{
    const auto path = m_path / name;
    // The temporary stream closes with this statement, so the content is written out before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace korvalith::test
