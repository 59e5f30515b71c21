/*
 * Probes for free descriptors by opening /dev/null as often as asked, then closing whatever it got
 * before answering.
 */
#include "descriptor_headroom.h"

#include <cerrno>
#include <vector>

#if !defined(_WIN32)
    #include <fcntl.h>
    #include <unistd.h>
#endif

namespace nx::vms_server_plugins::analytics::sample {

bool hasDescriptorHeadroom(int count)
{
#if defined(_WIN32)
    (void) count;
    return true;
#else
    // Held open together until the loop ends: closing each at once would let a single free
    // descriptor pass for many.
    std::vector<int> taken;
    bool enough = true;
    for (int i = 0; i < count && enough; ++i)
    {
        const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (descriptor >= 0)
            taken.push_back(descriptor);
        else
            enough = errno != EMFILE && errno != ENFILE; //< Any other failure tells nothing.
    }
    for (const int descriptor: taken)
        ::close(descriptor);
    return enough;
#endif
}

} // namespace nx::vms_server_plugins::analytics::sample
