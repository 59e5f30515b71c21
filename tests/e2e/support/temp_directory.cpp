/*
 * Makes a uniquely named directory on construction and removes its whole tree on destruction.
 */
#include "temp_directory.h"

#include <cstdlib>
#include <stdexcept>

namespace korvalith::test {

namespace fs = std::filesystem;

TempDirectory::TempDirectory()
{
    std::string pattern = (fs::temp_directory_path() / "korvalith_e2e_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a directory from " + pattern);
    m_path = pattern;
}

TempDirectory::~TempDirectory()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

} // namespace korvalith::test
