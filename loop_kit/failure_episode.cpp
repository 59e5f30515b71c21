/*
 * Condenses the outcomes of a retry loop into the few lines worth logging, with the count and last
 * told text kept between calls.
 */
#include "failure_episode.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr const char* kOverLabel = " over after ";
constexpr const char* kAttemptsLabel = " attempts";

} // namespace

std::optional<std::string> FailureEpisode::failed(const ZeromqFailure& failure)
{
    ++m_failures;
    m_step = failure.step;
    std::string text = failure.text();
    if (text == m_toldText)
        return std::nullopt;
    m_toldText = text;
    return text;
}

std::optional<std::string> FailureEpisode::succeeded()
{
    if (m_failures == 0)
        return std::nullopt;
    // The added one is the attempt that succeeded: three failures and then a success read "over
    // after 4 attempts".
    std::string line = m_step + kOverLabel + std::to_string(m_failures + 1) + kAttemptsLabel;
    *this = FailureEpisode();
    return line;
}

} // namespace nx::vms_server_plugins::analytics::sample
