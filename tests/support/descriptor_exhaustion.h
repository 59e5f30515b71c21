#pragma once

#include <vector>

#include <sys/resource.h>

namespace korvalith::test {

/**
 * Takes every file descriptor that the process may still open, until released: what the code
 * under test meets when the server runs out of them. The soft limit is lowered to at most 1024 for
 * the time, so that taking them all is quick. POSIX only: Windows has no such limit to run out of.
 */
class DescriptorExhaustion
{
public:
    DescriptorExhaustion();
    ~DescriptorExhaustion();

    DescriptorExhaustion(const DescriptorExhaustion&) = delete;
    DescriptorExhaustion& operator=(const DescriptorExhaustion&) = delete;

    /** Gives them back and restores the limit; again, it does nothing. */
    void release();

private:
    rlimit m_limit{};
    std::vector<int> m_descriptors;
    bool m_held = true;
};

/** Lowers the soft descriptor limit of this process for its lifetime. */
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t limit);
    ~DescriptorLimit();

    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool lowered() const { return m_lowered; }

private:
    rlimit m_saved{};
    bool m_lowered = false;
};

} // namespace korvalith::test
