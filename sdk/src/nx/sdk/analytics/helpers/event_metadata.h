/*
 * Adds caption, description and active state to the type id, confidence and attributes kept by
 * Metadata; setters fill the item before it goes into a packet.
 */
#pragma once

#include <nx/sdk/analytics/i_event_metadata.h>

#include "metadata.h"

namespace nx::sdk::analytics {

class EventMetadata final: public Metadata<IEventMetadata>
{
public:
    IRefCountable* queryInterface(const char* id) override
    {
        // IMetadata is listed too, so code that handles events and objects alike can query for the
        // common part.
        return queryInterfaceOf<IEventMetadata, IMetadata, IRefCountable>(this, id);
    }

    const char* caption() const override { return m_caption.c_str(); }
    const char* description() const override { return m_description.c_str(); }
    bool isActive() const override { return m_isActive; }

    void setCaption(std::string caption) { m_caption = std::move(caption); }
    void setDescription(std::string description) { m_description = std::move(description); }
    void setIsActive(bool isActive) { m_isActive = isActive; }

private:
    std::string m_caption;
    std::string m_description;
    // An event counts as inactive until setIsActive(true) is called.
    bool m_isActive = false;
};

} // namespace nx::sdk::analytics
