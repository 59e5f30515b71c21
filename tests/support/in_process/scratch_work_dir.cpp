/*
 * Switches the current directory, which all threads share, to an emptied work folder and back.
 */
#include "scratch_work_dir.h"

namespace korvalith::test {

ScratchWorkDir::ScratchWorkDir(const std::string& name):
    m_previous(std::filesystem::current_path()),
    m_path(m_previous / "work" / name)
{
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
    std::filesystem::current_path(m_path);
}

ScratchWorkDir::~ScratchWorkDir()
{
    // With an error code nothing is thrown, as an exception leaving a destructor would end the
    // process.
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

} // namespace korvalith::test
