#pragma once

#include <string_view>
#include <vector>

namespace korvalith::tool {

/** One file of the page, compiled into the tool from tools/korvalith/view/web. */
struct WebAsset
{
    std::string_view path; //< "/index.html", "/view.js", ...
    std::string_view contentType;
    std::string_view body;
};

const std::vector<WebAsset>& webAssets();

} // namespace korvalith::tool
