#pragma once

#include <optional>
#include <string>

#include "zeromq_failure.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * A run of failed attempts at one set-up, from the first failure to the next success: what a loop
 * that retries about once a second writes of it.
 *
 * A step that fails for hours (descriptors that stay short, a port that stays taken) costs one
 * line when it starts failing and one when it works again, not one per retry. A failure of another
 * text within the same run is news, and is told too.
 */
class FailureEpisode
{
public:
    /** Counts a failed attempt; the line to write of it, or nothing when the run already told it. */
    std::optional<std::string> failed(const ZeromqFailure& failure);

    /**
     * Ends the run with a successful attempt: the line that tells it (the step of the latest
     * failure, " over after " and the attempts it took, this one included), or nothing when the
     * attempt before did not fail.
     */
    std::optional<std::string> succeeded();

private:
    int m_failures = 0;
    std::string m_step;
    std::string m_toldText;
};

} // namespace nx::vms_server_plugins::analytics::sample
