/*
 * Decides turn by turn from one stored deadline, which every due turn, idle ones included, moves
 * 10 ms on.
 */
#include "serve_cadence.h"

namespace nx::vms_server_plugins::analytics::sample {

bool ServeCadence::due(bool relayBusy, Clock::time_point now)
{
    if (relayBusy && now < m_nextBusyServe)
        return false;
    m_nextBusyServe = now + kBusyInterval;
    return true;
}

} // namespace nx::vms_server_plugins::analytics::sample
