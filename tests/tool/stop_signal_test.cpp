#include <csignal>

#if defined(_WIN32)
    #include <windows.h>
#endif

#include <gtest/gtest.h>

#include <tools/korvalith/common/stop_signal.h>

namespace korvalith::test {
namespace {

using namespace korvalith::tool;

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

#if defined(_WIN32)

DWORD eventsPassedOn = 0;
// Registered before the StopSignal, so called after it: sees what it did not take, and takes it,
// so that the default handler does not end the test.
BOOL WINAPI passedOn(DWORD)
{
    ++eventsPassedOn;
    return TRUE;
}

// Ctrl+C and Ctrl+Break as the console delivers them: the system starts kernel32's CtrlRoutine on
// a new thread of the process with the event, and it calls the console control handlers, newest
// first.
TEST(StopSignal, NotesCtrlCAndCtrlBreakOfTheConsole)
{
    const auto ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CtrlRoutine")));
    ASSERT_NE(ctrlRoutine, nullptr);
    ASSERT_TRUE(SetConsoleCtrlHandler(passedOn, TRUE));
    for (const DWORD event: {CTRL_C_EVENT, CTRL_BREAK_EVENT})
    {
        SCOPED_TRACE(event);
        eventsPassedOn = 0;
        const StopSignal stop;
        const HANDLE thread = CreateThread(nullptr, 0, ctrlRoutine,
            reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
        EXPECT_TRUE(stop.requested());
        EXPECT_EQ(eventsPassedOn, 0u);
    }
    SetConsoleCtrlHandler(passedOn, FALSE);
}

#endif

} // namespace
} // namespace korvalith::test
