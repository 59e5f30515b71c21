/*
 * Collects event and object type ids in two separate string lists, which are created with the
 * object and shared with callers by reference.
 */
#pragma once

#include <nx/sdk/analytics/i_metadata_types.h>
#include <nx/sdk/helpers/string_list.h>
#include <nx/sdk/ptr.h>

namespace nx::sdk::analytics {

class MetadataTypes final: public RefCountable<IMetadataTypes>
{
public:
    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IMetadataTypes, IRefCountable>(this, id);
    }

    void addEventTypeId(std::string id) { m_eventTypeIds->addItem(std::move(id)); }
    void addObjectTypeId(std::string id) { m_objectTypeIds->addItem(std::move(id)); }

    // The caller gets a reference to the live list, not a copy, so ids added later show up in it
    // too.
    const IStringList* eventTypeIds() const override { return shareToPtr(m_eventTypeIds.get()).releasePtr(); }
    const IStringList* objectTypeIds() const override { return shareToPtr(m_objectTypeIds.get()).releasePtr(); }

private:
    // Created up front, so the adders and getters need no null check.
    Ptr<StringList> m_eventTypeIds = makePtr<StringList>();
    Ptr<StringList> m_objectTypeIds = makePtr<StringList>();
};

} // namespace nx::sdk::analytics
