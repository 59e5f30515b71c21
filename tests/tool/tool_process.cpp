/*
 * Runs the tool as a child process and talks ZeroMQ with it for the tests. runKorvalith()
 * redirects both outputs to files in the scratch directory, waits for the exit and reads the files
 * back; startKorvalith() does the same on another thread, so that the test can serve its sockets
 * meanwhile. The platforms differ in how they quote arguments and start the process, but both
 * versions of runTool() return the exit status, or -1 if they can't get one.
 */
#include "tool_process.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace korvalith::test {

namespace fs = std::filesystem;

namespace {

/** Read as text: the "\r\n" line breaks of a Windows tool read as "\n". */
std::string readText(const fs::path& path)
{
    // A file that can't be opened reads as empty text, for example after a failed start.
    std::ifstream file(path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

#ifdef _WIN32

std::wstring wide(const std::string& text)
{
    // The first call measures, the second converts. With the length passed in, no terminator is
    // counted or written.
    std::wstring result(MultiByteToWideChar(CP_UTF8, 0, text.data(), (int) text.size(), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int) text.size(), result.data(), (int) result.size());
    return result;
}

/**
 * One argument of a command line, quoted the way the C runtime of the child splits it: inside the
 * quotes, backslashes are literal unless they precede a quote, where each doubles and the quote
 * itself gets one.
 */
std::wstring quoted(const std::wstring& argument)
{
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c: argument)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        // With one backslash before a quote, 2 * 1 + 1 = 3 backslashes are written and then the
        // quote; before any other character the count stays as it is.
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    // Trailing backslashes would otherwise escape the closing quote, so two of them become four.
    result.append(2 * backslashes, L'\\');
    return result + L"\"";
}

/** A handle that the child inherits: the file to read, or a new one to write. */
HANDLE inheritableFile(const fs::path& path, bool write)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
}

class Handle
{
public:
    explicit Handle(HANDLE handle): m_handle(handle) {}
    ~Handle() { if (valid()) CloseHandle(m_handle); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, while null stands for an input that
    // wasn't asked for.
    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// No shell in between: cmd.exe has quoting rules of its own that no argument could satisfy.
int runTool(const std::vector<std::string>& arguments, const fs::path& input, const fs::path& out,
    const fs::path& err)
{
    std::wstring commandLine = quoted(wide(KORVALITH_TOOL_PATH));
    for (const auto& argument: arguments)
        commandLine += L" " + quoted(wide(argument));

    const Handle in(input.empty() ? nullptr : inheritableFile(input, false));
    const Handle outFile(inheritableFile(out, true));
    const Handle errFile(inheritableFile(err, true));
    if ((!input.empty() && !in.valid()) || !outFile.valid() || !errFile.valid())
        return -1;

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.valid() ? in.get() : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outFile.get();
    startup.hStdError = errFile.get();
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer, not a
    // constant.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, /*inheritHandles*/ TRUE, 0,
            nullptr, nullptr, &startup, &process))
    {
        return -1;
    }
    const Handle processHandle(process.hProcess);
    const Handle threadHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    return GetExitCodeProcess(process.hProcess, &exitCode) ? static_cast<int>(exitCode) : -1;
}

#else

std::string quoted(const std::string& argument)
{
    std::string result = "'";
    // A single quote can't occur inside single quotes: it's becomes 'it'\''s', which closes the
    // quotes, adds an escaped one and opens them again.
    for (const char c: argument)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

int runTool(const std::vector<std::string>& arguments, const fs::path& input, const fs::path& out,
    const fs::path& err)
{
    std::string command = quoted(KORVALITH_TOOL_PATH);
    for (const auto& argument: arguments)
        command += " " + quoted(argument);
    if (!input.empty())
        command += " <" + quoted(input.string());
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

} // namespace

ToolRun runKorvalith(const std::vector<std::string>& arguments, const TempDirectory& scratch,
    const fs::path& input)
{
    // Atomic because runs may overlap on several threads; the number gives each its own files,
    // such as run1.out and run1.err.
    static std::atomic<int> runNumber{0};
    const auto name = "run" + std::to_string(++runNumber);
    const auto outPath = scratch.path() / (name + ".out");
    const auto errPath = scratch.path() / (name + ".err");

    const auto start = std::chrono::steady_clock::now();
    ToolRun run;
    run.exitStatus = runTool(arguments, input, outPath, errPath);
    run.elapsed = std::chrono::steady_clock::now() - start;
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

std::future<ToolRun> startKorvalith(std::vector<std::string> arguments, const TempDirectory& scratch)
{
    // launch::async starts the run without waiting for get(), as a deferred call would. The
    // arguments move into the task, but scratch is a reference and must outlive it. The future's
    // destructor waits for the run, so a test that leaves early still sees it end.
    return std::async(std::launch::async,
        [arguments = std::move(arguments), &scratch] { return runKorvalith(arguments, scratch); });
}

std::string boundEndpoint(const zmq::socket_t& socket)
{
    // Gives the real port where the bind asked for *.
    return socket.get(zmq::sockopt::last_endpoint);
}

// Returns fewer than count messages when the time is up; the timeout covers the whole call, not
// each message. Messages beyond count stay queued for the next call.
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
