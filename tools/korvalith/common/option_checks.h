#pragma once

#include <CLI/CLI.hpp>

namespace korvalith::tool {

/** Accepts a camera id that cameraIdWithoutBraces() takes: with or without braces. */
CLI::Validator cameraIdCheck();

/** Accepts a number greater than zero, with a message a user can read. */
CLI::Validator positiveNumberCheck();

} // namespace korvalith::tool
