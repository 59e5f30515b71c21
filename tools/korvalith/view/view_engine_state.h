#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvalith::tool {

/**
 * What the engine's relay does, as its log lines tell: whether it has started or ended, and for
 * each endpoint whether it listens there or retries the binding, with the reason.
 *
 * Only the engine's own lines count: the engine's print prefix at the start of the line, then the
 * relay's name and one of its labels, nothing else. A camera's line that quotes a message ("...
 * exception: " and the text) begins with the camera's prefix, so that no message can move the
 * card. The relay binds a handful of endpoints at most; beyond kMaxEndpoints the one seen longest
 * ago drops out and is counted.
 *
 * The loopback endpoint, where outside subscribers (`korvalith tap`) listen, has a state of its
 * own. The relay binds it first of all after its start and writes a line only when that fails
 * (and when a later try succeeds): once a line of any other endpoint follows the start without a
 * failure of the loopback endpoint before it, that bind succeeded.
 */
class EngineState
{
public:
    static constexpr std::size_t kMaxEndpoints = 8;

    /** True when the line is one of the relay's and changed the state. */
    bool line(const std::string& logLine);

    /**
     * {"phase": "not started"|"starting"|"running"|"stopped",
     *  "endpoints": [{"endpoint", "state": "listening"|"retrying", "reason"}] in the order last seen,
     *  "endpointsLeftOut": endpoints dropped beyond kMaxEndpoints,
     *  "loopback": {"endpoint", "state": "unknown"|"binding"|"bound"|"not bound", "reason"}}
     */
    nlohmann::json toJson() const;

private:
    struct Endpoint
    {
        std::string name;
        bool listening = false;
        std::string reason; //< of the latest failed binding
    };

    enum class Loopback { unknown, binding, bound, notBound };

    void set(std::string_view name, bool listening, std::string_view reason);

    std::string m_phase = "not started";
    Loopback m_loopback = Loopback::unknown;
    std::string m_loopbackReason; //< of the latest failed binding
    std::deque<Endpoint> m_endpoints; //< the one seen longest ago first
    std::uint64_t m_endpointsLeftOut = 0;
};

} // namespace korvalith::tool
