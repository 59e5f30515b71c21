#pragma once

#include <CLI/CLI.hpp>

namespace korvalith::tool {

/** Exit statuses of every subcommand. */
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1; //< the command ran but did not achieve what was asked
inline constexpr int kExitUsage = 2; //< bad arguments, unreadable input, unusable endpoint

/**
 * A subcommand's callback ends with this: CLI11 carries a non-zero status out of App::parse
 * without printing anything, and main() returns it.
 */
inline void finishCommand(int status)
{
    if (status != kExitSuccess)
        throw CLI::RuntimeError(status);
}

} // namespace korvalith::tool
