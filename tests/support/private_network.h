#pragma once

namespace korvalith::test {

/**
 * Moves this process into a network namespace of its own, with only the loopback interface, up.
 * Every engine binds the same loopback endpoint, so tests that start one can then run side by side;
 * the child processes they start (the tool's host) share the namespace. Needs the right to create
 * namespaces (root); must be called before any thread starts. Ends the process with a message if
 * it fails, since the build decided that tests run in private networks and drops their lock.
 */
void enterPrivateNetwork();

} // namespace korvalith::test
