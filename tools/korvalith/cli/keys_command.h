#pragma once

namespace CLI { class App; }

namespace korvalith::tool {

/**
 * `korvalith keys`: prints a new CURVE key pair, the public key and then the secret one, each on
 * a labelled line of its own, for the engine's settings or an appliance.
 */
void addKeysCommand(CLI::App& app);

} // namespace korvalith::tool
