#pragma once

#include <nlohmann/json.hpp>

#include <nx/sdk/i_string.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/result.h>

namespace korvalith::test {

/** A manifest as the server gets it: the text of the result, parsed; the result owns a reference. */
template<typename Json = nlohmann::json>
Json parsedManifest(const nx::sdk::Result<const nx::sdk::IString*>& manifest)
{
    const auto text = nx::sdk::toPtr(manifest.value());
    return text ? Json::parse(text->str()) : Json();
}

} // namespace korvalith::test
