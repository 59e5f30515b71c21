#pragma once

#include <filesystem>
#include <string>

namespace korvalith::test {

/** A fresh empty directory under the system's temporary folder, removed with its content. */
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    /** Writes a file of the directory byte for byte and returns its path. */
    std::filesystem::path write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path m_path;
};

} // namespace korvalith::test
