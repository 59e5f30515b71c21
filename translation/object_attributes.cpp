#include "object_attributes.h"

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

void addFaceName(ObjectMetadata& item, const json& name)
{
    const std::string_view text = name.is_null()
        ? kUnknownFaceName
        : std::string_view(MessageReader::readString(name));
    addTextAttributeIfNotEmpty(item, attribute_name::kName, text);
}

void addMaskedFaceAttributes(ObjectMetadata& item, const json& entry, const FaceAttributePaths& paths)
{
    const json& maskValue = MessageReader::valueAt(entry, paths.mask, NullOnTheWay::isAbsent);
    std::string_view mask;
    if (!maskValue.is_null())
        mask = MessageReader::readString(maskValue);
    const bool showsAgeAndGender = maskValue.is_null() || mask == kNotWearingMask;

    if (showsAgeAndGender)
    {
        const json& age = MessageReader::valueAt(entry, paths.age, NullOnTheWay::isAbsent);
        if (!age.is_null())
            addTextAttribute(item, attribute_name::kAge, std::to_string(MessageReader::readInt32(age)));

        const json& gender = MessageReader::valueAt(entry, paths.gender, NullOnTheWay::isAbsent);
        if (!gender.is_null())
            addTextAttribute(item, attribute_name::kGender, MessageReader::readString(gender));
    }
    addTextAttributeIfNotEmpty(item, attribute_name::kMask, mask);
}

} // namespace nx::vms_server_plugins::analytics::sample
