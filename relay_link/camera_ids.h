#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The cameras of one engine's device agents, as their messages name them (the ids of their
 * filters): each agent is registered while it lives, so that the engine's relay can tell a message
 * for another server's camera from one that nearly names one of its own.
 *
 * Any thread may register and read. The relay reads the version with every message, which costs
 * one atomic load, and takes the ids under the lock only when the version has moved.
 */
class CameraIds
{
public:
    /** Holds one camera's id in the register while it lives. */
    class Registration
    {
    public:
        Registration(CameraIds& ids, std::string id);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        CameraIds& m_ids;
        const std::string m_id;
    };

    /** Moves with every registration and every end of one. */
    std::uint64_t version() const { return m_version.load(std::memory_order_acquire); }

    /**
     * The ids registered now, one entry per registration and in no order: the relay's check sorts
     * them and keeps each once.
     */
    std::vector<std::string> ids() const;

private:
    void add(const std::string& id);
    void remove(const std::string& id);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_ids; //< one entry per registration
    std::atomic<std::uint64_t> m_version{0};
};

} // namespace nx::vms_server_plugins::analytics::sample
