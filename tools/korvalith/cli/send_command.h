#pragma once

namespace CLI { class App; }

namespace korvalith::tool {

/** `korvalith send`: publishes JSON Lines files to an ingest endpoint the way an appliance does. */
void addSendCommand(CLI::App& app);

} // namespace korvalith::tool
