#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace korvalith::tool {

// What the engine's relay does, as its log lines tell: whether it has started or ended, and for
// each endpoint whether it listens there or retries the binding, with the reason.
class EngineState
{
public:
    // True when the line is one of the relay's and changed the state.
    bool line(const std::string& logLine);

    // {"phase": "not started"|"starting"|"running"|"stopped",
    //  "endpoints": [{"endpoint", "state": "listening"|"retrying", "reason"}]}
    nlohmann::json toJson() const;

private:
    struct Endpoint
    {
        bool listening = false;
        std::string reason; //< of the latest failed binding
    };

    std::string m_phase = "not started";
    std::map<std::string, Endpoint> m_endpoints;
};

} // namespace korvalith::tool
