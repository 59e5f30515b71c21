/*
 * Writes a subcommand's report to standard error as one prebuilt, flushed string.
 */
#include "command_report.h"

#include <iostream>

namespace korvalith::tool {

void CommandReport::operator()(const std::string& text) const
{
    std::cerr << ("korvalith " + std::string(m_command) + ": " + text + "\n") << std::flush;
}

} // namespace korvalith::tool
