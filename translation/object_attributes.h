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

/** How an entry gives the groups of a face. */
enum class FaceGroups
{
    /** One text, as it is shown. */
    text,
    /** A list of texts, shown joined by commas. */
    list,
};

/** Where a face's values lie, relative to its object entry. */
struct FacePaths
{
    const MessagePath& face;
    const MessagePath& name;
    const MessagePath& groups;
    FaceGroups groupsForm;
    const MessagePath& mask;
    const MessagePath& age;
    const MessagePath& gender;
};

/**
 * A face's attributes, none when the entry has no face: "name" (its name, "unknown" when it has
 * none, unless the text is empty), "group" unless empty, then "age" and "gender" under the mask
 * rule: only for a face without a mask text or with exactly "NOT WEARING"; then "mask" itself,
 * unless its text is empty.
 */
void addFace(nx::sdk::analytics::ObjectMetadata& item, const nlohmann::json& entry, const FacePaths& paths);

} // namespace nx::vms_server_plugins::analytics::sample
