#include <csignal>

#include <gtest/gtest.h>

#include <tools/korvalith/common/stop_signal.h>

namespace korvalith::tool {
namespace {

int previousHandlerCalls = 0;
void previousHandler(int) { ++previousHandlerCalls; }

// The loops of the tool see a stop signal instead of dying of it, also of a second one (some C
// runtimes reset a handler before they call it), and the handlers from before come back after.
TEST(StopSignal, NotesEachStopSignalRepeatedlyAndRestoresTheHandlersBefore)
{
    for (const int signal: {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signal);
        previousHandlerCalls = 0;
        std::signal(signal, previousHandler);
        {
            const StopSignal stop;
            EXPECT_FALSE(stop.requested());
            std::raise(signal);
            EXPECT_TRUE(stop.requested());
            std::raise(signal);
            EXPECT_TRUE(stop.requested());
            EXPECT_EQ(previousHandlerCalls, 0);
        }
        {
            const StopSignal again;
            EXPECT_FALSE(again.requested()) << "a new instance starts without the old request";
        }
        std::raise(signal);
        EXPECT_EQ(previousHandlerCalls, 1);
        std::signal(signal, SIG_DFL);
    }
}

} // namespace
} // namespace korvalith::tool
