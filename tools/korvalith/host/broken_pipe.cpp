/*
 * Sets SIGPIPE to be ignored where the platform defines that signal.
 */
#include "broken_pipe.h"

#include <csignal>

namespace korvalith::tool {

void ignoreBrokenPipes()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace korvalith::tool
