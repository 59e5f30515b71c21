#pragma once

namespace korvalith::tool {

/**
 * Makes a write to a pipe or socket whose reader has gone fail (EPIPE) instead of ending the
 * process, for the whole process: a host whose output is cut (`korvalith host | head -1`), or a
 * page that closes mid-answer, must still release the agents, the engine and the plugin. Where
 * there is no such signal (Windows), a write there fails anyway and this does nothing.
 */
void ignoreBrokenPipes();

} // namespace korvalith::tool
