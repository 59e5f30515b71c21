#pragma once

namespace CLI { class App; }

namespace korvalith::tool {

/** `korvalith tap`: prints the messages that the engine republishes on its loopback endpoint. */
void addTapCommand(CLI::App& app);

} // namespace korvalith::tool
