#include "tool_process.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace korvalith::test {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string quoted(const std::string& argument)
{
#ifdef _WIN32
    return "\"" + argument + "\"";
#else
    std::string result = "'";
    for (const char c: argument)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
#endif
}

int exitStatusOf(int systemResult)
{
#ifdef _WIN32
    return systemResult;
#else
    return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1;
#endif
}

} // namespace

ToolRun runKorvalith(const std::vector<std::string>& arguments, const TempDirectory& scratch)
{
    static std::atomic<int> runNumber{0};
    const auto name = "run" + std::to_string(++runNumber);
    const auto outPath = scratch.path() / (name + ".out");
    const auto errPath = scratch.path() / (name + ".err");

    std::string command = quoted(KORVALITH_TOOL_PATH);
    for (const auto& argument: arguments)
        command += " " + quoted(argument);
    command += " >" + quoted(outPath.string()) + " 2>" + quoted(errPath.string());
#ifdef _WIN32
    command = "\"" + command + "\""; //< cmd.exe strips one pair of quotes around the whole line
#endif

    const auto start = std::chrono::steady_clock::now();
    ToolRun run;
    run.exitStatus = exitStatusOf(std::system(command.c_str()));
    run.elapsed = std::chrono::steady_clock::now() - start;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

std::future<ToolRun> startKorvalith(std::vector<std::string> arguments, const TempDirectory& scratch)
{
    return std::async(std::launch::async,
        [arguments = std::move(arguments), &scratch] { return runKorvalith(arguments, scratch); });
}

std::string boundEndpoint(const zmq::socket_t& socket)
{
    return socket.get(zmq::sockopt::last_endpoint);
}

std::vector<std::string> receiveMessages(zmq::socket_t& socket, std::size_t count, std::chrono::milliseconds timeout)
{
    std::vector<std::string> messages;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (messages.size() < count && std::chrono::steady_clock::now() < deadline)
    {
        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, std::chrono::milliseconds(50));
        zmq::message_t message;
        while (messages.size() < count && socket.recv(message, zmq::recv_flags::dontwait))
            messages.push_back(message.to_string());
    }
    return messages;
}

} // namespace korvalith::test
