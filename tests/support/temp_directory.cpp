#include "temp_directory.h"

#include <fstream>
#include <random>
#include <system_error>

namespace korvalith::test {

namespace fs = std::filesystem;

TempDirectory::TempDirectory()
{
    // Test processes run side by side: a name that another one took is drawn again.
    std::random_device random;
    do
    {
        m_path = fs::temp_directory_path()
            / ("korvalith_test_" + std::to_string(random()) + "_" + std::to_string(random()));
    } while (!fs::create_directory(m_path));
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

fs::path TempDirectory::write(const std::string& name, const std::string& content) const
{
    const fs::path path = m_path / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace korvalith::test
