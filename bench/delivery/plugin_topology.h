#pragma once

#include <map>
#include <string>
#include <vector>

#include <nx/sdk/analytics/i_device_agent.h>
#include <nx/sdk/analytics/i_engine.h>
#include <nx/sdk/analytics/i_plugin.h>
#include <nx/sdk/ptr.h>

#include <common/delivery_recorder.h>

#include <tools/korvalith/host/plugin_library.h>

#include "metadata_receiver.h"
#include "topology.h"

namespace korvalith::bench {

/**
 * The plugin library hosted in this process as the server hosts it: one engine, whose relay takes
 * the appliance messages on a free port, and one device agent per camera, each given the settings
 * model's defaults, the receiver as its handler and one video frame, so that it translates.
 */
class PluginTopology final: public Topology
{
public:
    PluginTopology(const std::string& libraryPath, DeliveryRecorder& recorder);

    /** Releases the agents in parallel, as a server stopping many cameras would, then the rest. */
    ~PluginTopology() override;

    std::string ingestEndpoint() const override;
    void setCameraCount(int count) override;

    int cameraCount() const { return int(m_agents.size()); }
    int servicePort() const { return m_servicePort; }

    /** Creates the engine (again, after releaseEngine()); its relay binds about 5 s later. */
    void createEngine();

    /** Releases the engine, which stops its relay; returns how long the release took, in s. */
    double releaseEngine();

    /** Releases the agent added last; returns how long the release took, in s. */
    double removeAgent();

    /** Releases every agent, each on a thread of its own; returns how long it took, in s. */
    double removeAllAgents();

private:
    tool::PluginLibrary m_library;
    nx::sdk::Ptr<nx::sdk::analytics::IPlugin> m_plugin;
    nx::sdk::Ptr<nx::sdk::analytics::IEngine> m_engine;
    nx::sdk::Ptr<MetadataReceiver> m_receiver;
    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IDeviceAgent>> m_agents;
    int m_servicePort;
};

/** The device agent settings as the server first delivers them: the settings model's defaults. */
std::map<std::string, std::string> defaultAgentSettings();

} // namespace korvalith::bench
