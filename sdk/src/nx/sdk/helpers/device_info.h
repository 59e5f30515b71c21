/*
 * Holds the description of one camera as plain strings and a channel number. It can be built empty
 * or from an id and completed with the setters, while readers see it through IDeviceInfo. There is
 * no locking, so finish the setters before sharing it between threads.
 */
#pragma once

#include <string>

#include <nx/sdk/i_device_info.h>

#include "ref_countable.h"

namespace nx::sdk {

class DeviceInfo final: public RefCountable<IDeviceInfo>
{
public:
    // Leaves the texts empty and the channel at 0, so the getters return "" and not null for
    // whatever was not set.
    DeviceInfo() = default;
    explicit DeviceInfo(std::string id): m_id(std::move(id)) {}

    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IDeviceInfo, IRefCountable>(this, id);
    }

    void setId(std::string value) { m_id = std::move(value); }
    void setVendor(std::string value) { m_vendor = std::move(value); }
    void setModel(std::string value) { m_model = std::move(value); }
    void setFirmware(std::string value) { m_firmware = std::move(value); }
    void setName(std::string value) { m_name = std::move(value); }
    void setUrl(std::string value) { m_url = std::move(value); }
    void setChannelNumber(int value) { m_channelNumber = value; }

    // Like the other text getters, returns a pointer into a member that lasts until its setter is
    // called or the object is destroyed.
    const char* id() const override { return m_id.c_str(); }
    const char* vendor() const override { return m_vendor.c_str(); }
    const char* model() const override { return m_model.c_str(); }
    const char* firmware() const override { return m_firmware.c_str(); }
    const char* name() const override { return m_name.c_str(); }
    const char* url() const override { return m_url.c_str(); }
    int channelNumber() const override { return m_channelNumber; }

private:
    std::string m_id;
    std::string m_vendor;
    std::string m_model;
    std::string m_firmware;
    std::string m_name;
    std::string m_url;
    int m_channelNumber = 0;
};

} // namespace nx::sdk
