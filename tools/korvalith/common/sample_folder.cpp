/*
 * Finds the sample files by path alone: the folder is derived from the executable's place, and its
 * listing is filtered by extension and sorted.
 */
#include "sample_folder.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "executable_path.h"

namespace korvalith::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSampleFolderFromToolDir = "../samples";
constexpr const char* kSampleExtension = ".jsonl";

} // namespace

fs::path defaultSampleFolder()
{
    // Pure text work: /opt/k/bin/tool gives /opt/k/samples, whether or not it exists.
    return (executablePath().parent_path() / kSampleFolderFromToolDir).lexically_normal();
}

std::vector<std::string> sampleFiles(const fs::path& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry: fs::directory_iterator(folder, error))
    {
        if (entry.is_regular_file() && entry.path().extension() == kSampleExtension)
            files.push_back(entry.path().string());
    }
    // A folder that cannot be opened gives no entries, so this check must come before the one for
    // an empty list.
    if (error)
        throw std::runtime_error("cannot read the samples directory '" + folder.string() + "': " + error.message());
    std::sort(files.begin(), files.end());
    if (files.empty())
        throw std::runtime_error("no " + std::string(kSampleExtension) + " files in '" + folder.string() + "'");
    return files;
}

} // namespace korvalith::tool
