#pragma once

namespace CLI { class App; }

namespace korvalith::tool {

/**
 * `korvalith check`: runs appliance messages through the plugin's translation without sockets,
 * printing the packets the server would get and naming every packet that would be lost.
 */
void addCheckCommand(CLI::App& app);

} // namespace korvalith::tool
