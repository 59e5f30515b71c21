#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <nx/sdk/analytics/i_compressed_video_packet.h>
#include <nx/sdk/analytics/i_consuming_device_agent.h>
#include <nx/sdk/analytics/i_custom_metadata_packet.h>
#include <nx/sdk/analytics/i_uncompressed_video_frame.h>
#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/helpers/settings_store.h>
#include <nx/sdk/i_device_info.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/analytics/helpers/diagnostic_event_push.h>

namespace nx::sdk::analytics {

/**
 * The shared work of a device agent that the server streams data into: reference counting,
 * settings storage, the manifest, the dispatch of data packets to the overrides, and the push of
 * metadata packets and diagnostic events to the server's handler.
 */
class ConsumingDeviceAgent: public RefCountable<IConsumingDeviceAgent>
{
public:
    ~ConsumingDeviceAgent() override;

    IRefCountable* queryInterface(const char* id) override;

    /** Merges the settings into the stored ones, logs them and calls settingsReceived(). */
    Result<const ISettingsResponse*> setSettings(const IStringMap* settings) override;

    Result<const ISettingsResponse*> pluginSideSettings() const override;
    Result<const IString*> manifest() const override;
    void setHandler(IHandler* handler) override;
    Result<void> setNeededMetadataTypes(const IMetadataTypes* neededMetadataTypes) override;
    Result<void> pushDataPacket(IDataPacket* dataPacket) override;

protected:
    /** The print prefix comes from the device id; with output on, received settings are logged. */
    ConsumingDeviceAgent(const IDeviceInfo* deviceInfo, bool enableOutput);

    virtual Result<void> doSetNeededMetadataTypes(const IMetadataTypes* neededMetadataTypes);
    virtual std::string manifestString() const = 0;
    virtual bool pushCompressedVideoFrame(const ICompressedVideoPacket* videoFrame);
    virtual bool pushUncompressedVideoFrame(const IUncompressedVideoFrame* videoFrame);
    virtual Result<const ISettingsResponse*> settingsReceived();
    virtual bool pushCustomMetadataPacket(const ICustomMetadataPacket* customMetadataPacket);
    virtual bool pullMetadataPackets(std::vector<IMetadataPacket*>* metadataPackets);

    /** Hands each data packet to the override for its kind. */
    virtual bool doPushDataPacket(IDataPacket* dataPacket);

    /**
     * Hands the packet to the server's handler under the agent's lock and drops the caller's
     * reference; without a handler the packet is dropped and logged.
     */
    void pushMetadataPacket(Ptr<IMetadataPacket> metadataPacket);

    /**
     * As pushMetadataPacket(), under the same lock; before the server's first handler the event is
     * held for it, later without one it is dropped and logged (DiagnosticEventPush).
     */
    void pushPluginDiagnosticEvent(Ptr<IPluginDiagnosticEvent> event);

    const std::string& printPrefix() const { return m_printPrefix; }
    const std::string& deviceId() const { return m_deviceId; }

    /** The stored text, empty for a key never received. */
    std::string settingValue(const std::string& key) const { return m_settings.value(key); }

private:
    const bool m_enableOutput;
    const std::string m_deviceId;
    const std::string m_printPrefix;
    std::mutex m_mutex;
    Ptr<IHandler> m_handler;
    DiagnosticEventPush<IHandler> m_diagnosticEvents;
    SettingsStore m_settings;
};

} // namespace nx::sdk::analytics
