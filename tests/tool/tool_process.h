#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <zmq.hpp>

#include "temp_directory.h"

namespace korvalith::test {

struct ToolRun
{
    int exitStatus = -1;
    std::string out;
    std::string err;
    std::chrono::duration<double> elapsed{};
};

// Runs the built korvalith with these arguments, its standard input read from `input` if one is
// given; its standard output and error are kept in files of `scratch`.
ToolRun runKorvalith(const std::vector<std::string>& arguments, const TempDirectory& scratch,
    const std::filesystem::path& input = {});
std::future<ToolRun> startKorvalith(std::vector<std::string> arguments, const TempDirectory& scratch);

// The endpoint ("tcp://127.0.0.1:N") that a socket bound to "tcp://127.0.0.1:*" got.
std::string boundEndpoint(const zmq::socket_t& socket);

// Receives single-frame messages until `count` have arrived or `timeout` has passed.
std::vector<std::string> receiveMessages(zmq::socket_t& socket, std::size_t count,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace korvalith::test
