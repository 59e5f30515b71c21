#pragma once

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Whether the process can still open this many file descriptors: they are opened and closed
 * again. Where ZeroMQ would abort the process on a descriptor it cannot get, or leave a
 * connection half made, this is asked first. Always true where the system has no such limit.
 */
bool hasDescriptorHeadroom(int count);

} // namespace nx::vms_server_plugins::analytics::sample
