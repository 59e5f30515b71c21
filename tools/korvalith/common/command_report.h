#pragma once

#include <string>
#include <string_view>

namespace korvalith::tool {

/**
 * How a subcommand reports on standard error: "korvalith <command>: <text>", one line written at
 * once, so that lines of several threads never mix. A value that converts to any reporter
 * function; each command keeps one, `report`.
 */
class CommandReport
{
public:
    explicit constexpr CommandReport(std::string_view command): m_command(command) {}

    void operator()(const std::string& text) const;

private:
    std::string_view m_command;
};

} // namespace korvalith::tool
