#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/helpers/object_metadata.h>

#include "message_values.h"

namespace nx::vms_server_plugins::analytics::sample {

/** Names of the text attributes of the objects of event and meta messages. */
namespace attribute_name {
inline constexpr std::string_view kCaption = "caption";
inline constexpr std::string_view kPlate = "plate";
inline constexpr std::string_view kOwner = "owner";
inline constexpr std::string_view kGroup = "group";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kAge = "age";
inline constexpr std::string_view kGender = "gender";
inline constexpr std::string_view kMask = "mask";
} // namespace attribute_name

/** The name of a face whose name the appliance did not give. */
inline constexpr std::string_view kUnknownFaceName = "unknown";

/** The one mask text under which age and gender are still reported. */
inline constexpr std::string_view kNotWearingMask = "NOT WEARING";

/** Adds a text attribute (confidence 1); one of the same name already held gets the new value. */
void addTextAttribute(nx::sdk::analytics::ObjectMetadata& item, std::string_view name, std::string_view value);

/** As addTextAttribute(), unless the value is empty. */
void addTextAttributeIfNotEmpty(
    nx::sdk::analytics::ObjectMetadata& item, std::string_view name, std::string_view value);

/** Where a face's mask, age and gender lie, relative to its object entry. */
struct FaceAttributePaths
{
    const MessagePath& mask;
    const MessagePath& age;
    const MessagePath& gender;
};

/**
 * "name": the face's name, "unknown" when it has none, unless the text is empty. `name` is the
 * entry's value of the face name, null when absent.
 */
void addFaceName(nx::sdk::analytics::ObjectMetadata& item, const nlohmann::json& name);

/**
 * "age" and "gender" under the mask rule: only for a face without a mask text or with exactly
 * "NOT WEARING"; then "mask" itself, unless its text is empty.
 */
void addMaskedFaceAttributes(
    nx::sdk::analytics::ObjectMetadata& item, const nlohmann::json& entry, const FaceAttributePaths& paths);

} // namespace nx::vms_server_plugins::analytics::sample
