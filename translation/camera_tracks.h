#pragma once

#include <functional>
#include <string>

#include <nx/sdk/uuid.h>

#include "track_cache.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The track state of one camera, as its translations use it from message to message: the track
 * id of every counter object, the track base of the appliance's tracks and its renewal, and the
 * captions of recent tracks. Owned by the camera's subscription loop and used on its thread only.
 */
class CameraTracks
{
public:
    /** Draws a new track base: the 38-character upper-case text form of a UUID. */
    using TrackBaseSource = std::function<std::string()>;

    /** Draws the first track base at once. */
    CameraTracks(nx::sdk::Uuid counterTrackId, TrackBaseSource drawTrackBase);

    /** A random counter track id and random track bases, as a device agent has them. */
    static CameraTracks random();

    const nx::sdk::Uuid& counterTrackId() const { return m_counterTrackId; }
    const std::string& trackBaseUuid() const { return m_trackBaseUuid; }

    /** After a quiet spell: new objects start new tracks on the server. */
    void renewTrackBase() { m_trackBaseUuid = m_drawTrackBase(); }

    TrackCache& trackCache() { return m_trackCache; }
    const TrackCache& trackCache() const { return m_trackCache; }

private:
    nx::sdk::Uuid m_counterTrackId;
    TrackBaseSource m_drawTrackBase;
    std::string m_trackBaseUuid;
    TrackCache m_trackCache;
};

} // namespace nx::vms_server_plugins::analytics::sample
