#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvalith::tool {

/**
 * Where the sample traffic lies, and its files. The samples travel with the tool: `samples/`
 * beside its `bin/` folder, in a build (build/samples, copied there by the build) as in an
 * archive or an installation, so that `demo`, `view --samples` and `check --samples` find them
 * wherever that folder was unpacked. Any thread may call these.
 */

/** The folder of the sample traffic that belongs to this tool: ../samples from its own folder. */
std::filesystem::path defaultSampleFolder();

/**
 * The *.jsonl files of a folder, in name order. Throws std::runtime_error when the folder cannot
 * be read or holds no such file.
 */
std::vector<std::string> sampleFiles(const std::filesystem::path& folder);

} // namespace korvalith::tool
