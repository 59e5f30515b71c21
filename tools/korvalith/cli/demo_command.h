#pragma once

namespace CLI { class App; }

namespace korvalith::tool {

/**
 * `korvalith demo`: the whole path on this machine in one go. It loads the plugin in this
 * process with two cameras, replays the sample traffic into the engine's ingest port through a
 * real ZeroMQ publisher, shows the packets that come back in a readable form, and ends with a
 * table of what was sent, what arrived and what was lost, and why.
 */
void addDemoCommand(CLI::App& app);

} // namespace korvalith::tool
