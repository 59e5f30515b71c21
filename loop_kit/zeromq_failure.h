#pragma once

#include <string>
#include <string_view>

#include <zmq.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * A failed ZeroMQ call, labelled with the step that made it as its log line names the step
 * (" socket error", " bind error ").
 */
struct ZeromqFailure
{
    std::string_view step;
    zmq::error_t error;

    /**
     * The failure as its log line tells it after the name of the loop: the step, the subject (the
     * endpoint of a bind, or nothing), ": ", the library's error text and " (number)".
     */
    std::string text(std::string_view subject = {}) const;

    /** The library's error text and " (number)", as text() ends. */
    std::string reason() const;
};

/** Runs one ZeroMQ step; a zmq::error_t that it throws comes out as a ZeromqFailure of the step. */
template<typename Call>
auto zeromqStep(std::string_view step, Call&& call)
{
    try
    {
        return call();
    }
    catch (const zmq::error_t& e)
    {
        throw ZeromqFailure{step, e};
    }
}

} // namespace nx::vms_server_plugins::analytics::sample
