/*
 * Keeps a locked list of ids that Registration objects fill and empty, with a version counter that
 * tells a reader when to fetch the list again.
 */
#include "camera_ids.h"

#include <algorithm>

namespace nx::vms_server_plugins::analytics::sample {

CameraIds::Registration::Registration(CameraIds& ids, std::string id): m_ids(ids), m_id(std::move(id))
{
    m_ids.add(m_id);
}

CameraIds::Registration::~Registration()
{
    // Uses the stored reference, so the CameraIds must outlive its registrations.
    m_ids.remove(m_id);
}

std::vector<std::string> CameraIds::ids() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_ids;
}

void CameraIds::add(const std::string& id)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ids.push_back(id);
    // Raised after the list has changed: a reader that sees the new version and then calls ids()
    // finds this change there.
    m_version.fetch_add(1, std::memory_order_release);
}

void CameraIds::remove(const std::string& id)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // One registration's entry: another agent of the same camera keeps its own.
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    if (found != m_ids.end())
        m_ids.erase(found);
    m_version.fetch_add(1, std::memory_order_release);
}

} // namespace nx::vms_server_plugins::analytics::sample
