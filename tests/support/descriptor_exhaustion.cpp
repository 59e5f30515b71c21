#include "descriptor_exhaustion.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace korvalith::test {

namespace {

constexpr rlim_t kLimitCeiling = 1024;

} // namespace

DescriptorExhaustion::DescriptorExhaustion()
{
    getrlimit(RLIMIT_NOFILE, &m_limit);
    rlimit lowered = m_limit;
    // The limit is never raised here: a soft limit of 256 stays 256.
    lowered.rlim_cur = std::min(m_limit.rlim_cur, kLimitCeiling);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        m_descriptors.push_back(fd);
}

DescriptorExhaustion::~DescriptorExhaustion()
{
    release();
}

void DescriptorExhaustion::release()
{
    if (!m_held)
        return;
    for (const int fd: m_descriptors)
        ::close(fd);
    m_descriptors.clear();
    setrlimit(RLIMIT_NOFILE, &m_limit);
    m_held = false;
}

DescriptorLimit::DescriptorLimit(rlim_t limit)
{
    getrlimit(RLIMIT_NOFILE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = limit;
    m_lowered = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

DescriptorLimit::~DescriptorLimit()
{
    setrlimit(RLIMIT_NOFILE, &m_saved);
}

} // namespace korvalith::test
