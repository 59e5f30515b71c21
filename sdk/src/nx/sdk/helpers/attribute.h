/*
 * Stores one typed name and value pair with its confidence. Only the value can change after
 * construction, which lets Metadata look attributes up by name and replace the value in place.
 */
#pragma once

#include <string>

#include <nx/sdk/i_attribute.h>

#include "ref_countable.h"

namespace nx::sdk {

class Attribute final: public RefCountable<IAttribute>
{
public:
    Attribute(Type type, std::string name, std::string value, float confidence = 1.0F):
        m_type(type), m_name(std::move(name)), m_value(std::move(value)), m_confidence(confidence)
    {
    }

    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IAttribute, IRefCountable>(this, id);
    }

    Type type() const override { return m_type; }
    const char* name() const override { return m_name.c_str(); }
    // A later setValue() may invalidate this pointer, so copy the text if it must outlast a
    // change.
    const char* value() const override { return m_value.c_str(); }
    float confidence() const override { return m_confidence; }

    // Spares the comparison in Metadata::addAttribute() a temporary string.
    const std::string& nameText() const { return m_name; }
    void setValue(std::string value) { m_value = std::move(value); }

private:
    Type m_type;
    std::string m_name;
    std::string m_value;
    float m_confidence;
};

} // namespace nx::sdk
