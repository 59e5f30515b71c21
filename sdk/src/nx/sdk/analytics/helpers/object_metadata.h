/*
 * Adds a track id and a bounding box to the type id, confidence and attributes kept by Metadata.
 */
#pragma once

#include <nx/sdk/analytics/i_object_metadata.h>

#include "metadata.h"

namespace nx::sdk::analytics {

class ObjectMetadata final: public Metadata<IObjectMetadata>
{
public:
    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IObjectMetadata, IMetadata, IRefCountable>(this, id);
    }

    // Returned by value, like the box, so the result stays usable after the item is released or
    // changed.
    Uuid trackId() const override { return m_trackId; }
    Rect boundingBox() const override { return m_boundingBox; }

    void setTrackId(const Uuid& trackId) { m_trackId = trackId; }
    void setBoundingBox(const Rect& boundingBox) { m_boundingBox = boundingBox; }

private:
    Uuid m_trackId;
    Rect m_boundingBox;
};

} // namespace nx::sdk::analytics
