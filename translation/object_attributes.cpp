/*
 * Adds text attributes to an object item, including the face attributes that event and meta
 * objects share. addFace() does nothing without a face; otherwise it adds the name, the groups,
 * and then age, gender and mask. The caller's FacePaths say where each value lies, so the same
 * code reads both message layouts. A value of the wrong kind raises, and attributes added before
 * it stay on the item.
 */
#include "object_attributes.h"

#include <string>

#include "object_entry.h"

namespace nx::vms_server_plugins::analytics::sample {

using nlohmann::json;
using nx::sdk::IAttribute;
using nx::sdk::analytics::ObjectMetadata;

void addTextAttribute(ObjectMetadata& item, std::string_view name, std::string_view value)
{
    item.addAttribute(IAttribute::Type::string, std::string(name), std::string(value));
}

void addTextAttributeIfNotEmpty(ObjectMetadata& item, std::string_view name, std::string_view value)
{
    if (!value.empty())
        addTextAttribute(item, name, value);
}

namespace {

constexpr char kGroupSeparator = ',';

void addFaceName(ObjectMetadata& item, const json& name)
{
    // A null name gives kUnknownFaceName, an empty one no attribute. The view stays valid because
    // readString() returns a reference into the message.
    const std::string_view text = name.is_null()
        ? kUnknownFaceName
        : std::string_view(MessageReader::readString(name));
    addTextAttributeIfNotEmpty(item, attribute_name::kName, text);
}

void addFaceGroups(ObjectMetadata& item, const json& groups, FaceGroups form)
{
    if (form == FaceGroups::text)
    {
        addTextAttributeIfNotEmpty(item, attribute_name::kGroup, MessageReader::readString(groups));
        return;
    }
    std::string joined;
    // The strings "Staff" and "VIP" give "Staff,VIP"; an empty list leaves the text empty and adds
    // no attribute.
    for (const json& group: groups)
    {
        const std::string& text = MessageReader::readString(group);
        if (!joined.empty())
            joined += kGroupSeparator;
        joined += text;
    }
    addTextAttributeIfNotEmpty(item, attribute_name::kGroup, joined);
}

void addMaskedFaceAttributes(ObjectMetadata& item, const json& entry, const FacePaths& paths)
{
    const json& maskValue = inEntry(entry, paths.mask);
    std::string_view mask;
    if (!maskValue.is_null())
        mask = MessageReader::readString(maskValue);
    // Age and gender are shown when there is no mask value or when it equals kNotWearingMask. Any
    // other text hides them but is still added as the mask attribute if not empty.
    const bool showsAgeAndGender = maskValue.is_null() || mask == kNotWearingMask;

    if (showsAgeAndGender)
    {
        const json& age = inEntry(entry, paths.age);
        if (!age.is_null())
            addTextAttribute(item, attribute_name::kAge, std::to_string(MessageReader::readInt32(age)));

        const json& gender = inEntry(entry, paths.gender);
        if (!gender.is_null())
            addTextAttribute(item, attribute_name::kGender, MessageReader::readString(gender));
    }
    addTextAttributeIfNotEmpty(item, attribute_name::kMask, mask);
}

} // namespace

void addFace(ObjectMetadata& item, const json& entry, const FacePaths& paths)
{
    // Decides for the whole face: the groups' path may lie outside the face member, as in events,
    // and is then ignored too.
    if (inEntry(entry, paths.face).is_null())
        return;
    addFaceName(item, inEntry(entry, paths.name));
    // Groups are optional, and the null test is needed because the text form would raise on null.
    const json& groups = inEntry(entry, paths.groups);
    if (!groups.is_null())
        addFaceGroups(item, groups, paths.groupsForm);
    addMaskedFaceAttributes(item, entry, paths);
}

} // namespace nx::vms_server_plugins::analytics::sample
