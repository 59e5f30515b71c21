// libFuzzer target: the whole handling of one received message by a device agent, as its
// subscription thread does it (strict parse, debug dump, dispatch, the three translations), with
// the track cache carried from one input to the next as an agent carries it from message to
// message. The first input byte holds the settings (bit 0 the debug dump); the rest is the message.
//
// Besides the sanitizers' findings it stops on anything that the server or the log would suffer
// from (see handling_checks.h).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "handling_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace korvalith::test;

    static RecordingCamera camera;
    handleInput(std::string(reinterpret_cast<const char*>(data), size), camera);
    const auto problems = handlingProblems(camera);
    for (const std::string& problem: problems)
        std::fprintf(stderr, "handle_message_fuzzer: %s\n", problem.c_str());
    if (!problems.empty())
        std::abort();
    clearRecords(camera);
    return 0;
}
