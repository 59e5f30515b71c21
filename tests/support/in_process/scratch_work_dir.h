#pragma once

#include <filesystem>
#include <string>

namespace korvalith::test {

/**
 * Moves the process into a fresh folder of its own under the current one, where the plugin's log
 * files then land: tests that ctest runs side by side would otherwise rotate each other's logs.
 * The folder stays after the test, for a look at its log; the process moves back on destruction.
 */
class ScratchWorkDir
{
public:
    explicit ScratchWorkDir(const std::string& name);
    ~ScratchWorkDir();
    ScratchWorkDir(const ScratchWorkDir&) = delete;
    ScratchWorkDir& operator=(const ScratchWorkDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

} // namespace korvalith::test
