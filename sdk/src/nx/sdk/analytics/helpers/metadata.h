/*
 * Stores what detected items have in common and leaves the interface query to the derived classes.
 * Attributes sit in a vector in order of first addition, and both addAttribute overloads search it
 * by name first, so a name occurs at most once.
 */
#pragma once

#include <string>
#include <vector>

#include <nx/sdk/helpers/attribute.h>
#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/ptr.h>

namespace nx::sdk::analytics {

/** The type id, confidence and attributes that event and object items share. */
template<typename Interface>
class Metadata: public RefCountable<Interface>
{
public:
    const char* typeId() const override { return m_typeId.c_str(); }
    float confidence() const override { return m_confidence; }
    int attributeCount() const override { return (int) m_attributes.size(); }

    const IAttribute* attribute(int index) const override
    {
        if (index < 0 || index >= attributeCount())
            return nullptr;
        // The temporary Ptr takes a further reference and gives it up to the caller, who must
        // release it; the vector keeps its own.
        return shareToPtr(m_attributes[index].get()).releasePtr();
    }

    void setTypeId(std::string typeId) { m_typeId = std::move(typeId); }
    void setConfidence(float confidence) { m_confidence = confidence; }

    /** Appends the attribute; if one of that name is held, only its value is replaced, in place. */
    void addAttribute(Ptr<Attribute> attribute)
    {
        for (const auto& held: m_attributes)
        {
            if (held->nameText() == attribute->nameText())
            {
                // Only the value is copied here, so the passed object is not kept; when the name
                // is new, the object itself is shared.
                held->setValue(attribute->value());
                return;
            }
        }
        m_attributes.push_back(std::move(attribute));
    }

    void addAttribute(IAttribute::Type type, std::string name, std::string value, float confidence = 1.0F)
    {
        for (const auto& held: m_attributes)
        {
            if (held->nameText() == name)
            {
                // The type and confidence passed in are ignored for a held name: adding "Color"
                // "red" at 1.0, then "Color" "blue" at 0.5, leaves one attribute "blue" at 1.0.
                held->setValue(std::move(value));
                return;
            }
        }
        m_attributes.push_back(
            makePtr<Attribute>(type, std::move(name), std::move(value), confidence));
    }

private:
    std::string m_typeId;
    float m_confidence = 1.0F;
    std::vector<Ptr<Attribute>> m_attributes;
};

} // namespace nx::sdk::analytics
