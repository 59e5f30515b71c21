/*
 * Sets up a camera's track ids, from given sources or random UUIDs.
 */
#include "camera_tracks.h"

#include <utility>

#include <nx/sdk/helpers/uuid_helper.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace UuidHelper = nx::sdk::UuidHelper;

// m_drawTrackBase must stay declared before m_trackBaseUuid, which is drawn through it; the
// parameter is already moved from by then.
CameraTracks::CameraTracks(nx::sdk::Uuid counterTrackId, TrackBaseSource drawTrackBase):
    m_counterTrackId(counterTrackId),
    m_drawTrackBase(std::move(drawTrackBase)),
    m_trackBaseUuid(m_drawTrackBase()),
    m_trackCache(TrackCache::kCapacity)
{
}

CameraTracks CameraTracks::random()
{
    return CameraTracks(UuidHelper::randomUuid(),
        [] { return UuidHelper::toStdString(UuidHelper::randomUuid(), UuidHelper::all); });
}

} // namespace nx::vms_server_plugins::analytics::sample
