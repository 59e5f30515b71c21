/*
 * Implements the server-facing calls of a device agent and routes them to virtual methods that a
 * concrete agent overrides. Incoming data packets are sorted by the interface they answer to, and
 * a false result or a standard exception on that path becomes an error result. In the other
 * direction, metadata and diagnostic events go to the server's handler. One mutex guards the
 * handler and the diagnostic events held for it, so pushes from several threads reach the handler
 * one at a time.
 */
#include "consuming_device_agent.h"

#include <exception>
#include <utility>

#include <nx/kit/debug.h>
#include <nx/sdk/helpers/print_prefix.h>
#include <nx/sdk/helpers/settings_and_manifest.h>

namespace nx::sdk::analytics {

namespace {

constexpr const char* kPrefixKind = "device";

} // namespace

// A null device info and a null id are treated alike: the stored id is empty and the prefix is
// made from null. Both are const, so they can be read without the mutex.
ConsumingDeviceAgent::ConsumingDeviceAgent(const IDeviceInfo* deviceInfo, bool enableOutput):
    m_enableOutput(enableOutput),
    m_deviceId(deviceInfo && deviceInfo->id() ? deviceInfo->id() : ""),
    m_printPrefix(makePrintPrefix(kPrefixKind, deviceInfo ? deviceInfo->id() : nullptr))
{
    NX_PRINT_WITH_PREFIX(m_printPrefix) << "Created " << this;
}

ConsumingDeviceAgent::~ConsumingDeviceAgent()
{
    NX_PRINT_WITH_PREFIX(m_printPrefix) << "Destroyed " << this;
}

IRefCountable* ConsumingDeviceAgent::queryInterface(const char* id)
{
    return queryInterfaceOf<IConsumingDeviceAgent, IDeviceAgent, IRefCountable>(this, id);
}

Result<const ISettingsResponse*> ConsumingDeviceAgent::setSettings(const IStringMap* settings)
{
    return receiveSettings(m_settings, settings, {m_printPrefix, "Settings are invalid", m_enableOutput},
        [this]() { return settingsReceived(); });
}

Result<const ISettingsResponse*> ConsumingDeviceAgent::pluginSideSettings() const
{
    return nullptr;
}

Result<const IString*> ConsumingDeviceAgent::manifest() const
{
    return manifestResult([this]() { return manifestString(); });
}

void ConsumingDeviceAgent::setHandler(IHandler* handler)
{
    // Declared before the lock and so destroyed after it: once swapped, it holds the previous
    // handler, whose reference is released with the mutex already free.
    Ptr<IHandler> held = shareToPtr(handler);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler.swap(held);
    // Held events go out under the same lock, so no event pushed meanwhile can overtake them.
    m_diagnosticEvents.handlerSet(m_handler);
}

Result<void> ConsumingDeviceAgent::setNeededMetadataTypes(const IMetadataTypes* neededMetadataTypes)
{
    try
    {
        return doSetNeededMetadataTypes(neededMetadataTypes);
    }
    catch (const std::exception& e)
    {
        return error(ErrorCode::internalError, e.what());
    }
}

Result<void> ConsumingDeviceAgent::pushDataPacket(IDataPacket* dataPacket)
{
    if (!dataPacket)
        return error(ErrorCode::invalidParams, "No data packet");
    try
    {
        if (!doPushDataPacket(dataPacket))
            return error(ErrorCode::otherError, "The data packet was not accepted");
        return {};
    }
    catch (const std::exception& e)
    {
        return error(ErrorCode::internalError, e.what());
    }
}

Result<void> ConsumingDeviceAgent::doSetNeededMetadataTypes(const IMetadataTypes*)
{
    return {};
}

bool ConsumingDeviceAgent::pushCompressedVideoFrame(const ICompressedVideoPacket*)
{
    return true;
}

bool ConsumingDeviceAgent::pushUncompressedVideoFrame(const IUncompressedVideoFrame*)
{
    return true;
}

Result<const ISettingsResponse*> ConsumingDeviceAgent::settingsReceived()
{
    return nullptr;
}

bool ConsumingDeviceAgent::pushCustomMetadataPacket(const ICustomMetadataPacket*)
{
    return true;
}

bool ConsumingDeviceAgent::pullMetadataPackets(std::vector<IMetadataPacket*>*)
{
    return true;
}

bool ConsumingDeviceAgent::doPushDataPacket(IDataPacket* dataPacket)
{
    // The first interface that the packet answers to decides, and later ones are not tried. The
    // smart pointer keeps its reference until the override returns.
    if (const auto videoFrame = queryInterfacePtr<ICompressedVideoPacket>(dataPacket))
        return pushCompressedVideoFrame(videoFrame.get());
    if (const auto videoFrame = queryInterfacePtr<IUncompressedVideoFrame>(dataPacket))
        return pushUncompressedVideoFrame(videoFrame.get());
    if (const auto metadata = queryInterfacePtr<ICustomMetadataPacket>(dataPacket))
        return pushCustomMetadataPacket(metadata.get());
    NX_PRINT_WITH_PREFIX(m_printPrefix) << "Unsupported data packet";
    // pushDataPacket() turns this into an otherError result.
    return false;
}

void ConsumingDeviceAgent::pushMetadataPacket(Ptr<IMetadataPacket> metadataPacket)
{
    if (!metadataPacket)
        return;
    // The lock is kept during the handler's call, so the handler cannot be replaced midway. The
    // mutex is not recursive: a handler must not call setHandler() or push again from the same
    // thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handler)
        m_handler->handleMetadata(metadataPacket.get());
    else
        NX_PRINT_WITH_PREFIX(m_printPrefix) << "No handler: metadata packet dropped";
}

void ConsumingDeviceAgent::pushPluginDiagnosticEvent(Ptr<IPluginDiagnosticEvent> event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_diagnosticEvents.push(m_handler, m_printPrefix, std::move(event));
}

} // namespace nx::sdk::analytics
