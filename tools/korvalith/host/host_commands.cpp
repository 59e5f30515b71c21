/*
 * Carries out text commands on a plugin host. Each line is split into words, the first word picks
 * an entry of a constant table, and the entry's argument limits are checked before its function
 * runs. The function returns whether the host accepted the request, and one report line tells the
 * result.
 */
#include "host_commands.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvalith::tool {

namespace {

using Words = std::vector<std::string>;

// What a table function returns. Inside HostCommands::run the plain name Outcome means the class's
// enum instead, hence the auto there.
struct Outcome
{
    bool done = false;
    std::string confirmation; //< when done
};

struct Command
{
    const char* name;
    const char* usage; //< the arguments
    std::size_t minArguments;
    std::size_t maxArguments;
    Outcome (*run)(PluginHost& host, const Settings& deviceSettings, const Words& arguments);
};

Settings settingsFrom(Words::const_iterator begin, Words::const_iterator end)
{
    return parseSettings(Words(begin, end));
}

// The functions index their arguments without a check of their own, so minArguments must cover
// every index used: with 1, a[0] exists and a.begin() + 1 is at most the end.
const Command kCommands[] = {
    {"settings", "ID KEY=VALUE...", 1, SIZE_MAX,
        [](PluginHost& host, const Settings&, const Words& a)
        {
            // The settings are parsed before the host is called, so a malformed one throws and
            // none of the line's settings is delivered.
            const bool done = host.setDeviceSettings(a[0], settingsFrom(a.begin() + 1, a.end()));
            return Outcome{done, "settings delivered to " + a[0]};
        }},
    {"engine-settings", "KEY=VALUE...", 0, SIZE_MAX,
        [](PluginHost& host, const Settings&, const Words& a)
        {
            return Outcome{host.setEngineSettings(settingsFrom(a.begin(), a.end())), "engine settings delivered"};
        }},
    {"add", "ID", 1, 1,
        [](PluginHost& host, const Settings& deviceSettings, const Words& a)
        {
            return Outcome{host.addDevice(a[0], deviceSettings), "added " + a[0]};
        }},
    {"remove", "ID", 1, 1,
        [](PluginHost& host, const Settings&, const Words& a)
        {
            return Outcome{host.removeDevice(a[0]), "removed " + a[0]};
        }},
    {"frames", "on|off", 1, 1,
        [](PluginHost& host, const Settings&, const Words& a)
        {
            if (a[0] != "on" && a[0] != "off")
                throw std::invalid_argument("expected on or off, not '" + a[0] + "'");
            host.setVideoFramesRunning(a[0] == "on");
            return Outcome{true, "frames " + a[0]};
        }},
};

constexpr const char* kQuit = "quit";

// Quotes have no meaning here: "settings A name=x y" gives y as a word of its own, which fails as
// a setting for want of an equals sign.
Words splitWords(const std::string& line)
{
    std::istringstream stream(line);
    return Words(std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>());
}

} // namespace

HostCommands::HostCommands(PluginHost& host, Settings deviceSettings, HostOutput::Reporter report):
    m_host(host), m_deviceSettings(std::move(deviceSettings)), m_report(std::move(report))
{
}

HostCommands::Outcome HostCommands::run(const std::string& line)
{
    const Words words = splitWords(line);
    if (words.empty() || words[0][0] == '#')
        return Outcome::done;
    // With further words after it, quit falls through to the table, which does not hold it, and is
    // reported as unknown.
    if (words[0] == kQuit && words.size() == 1)
        return Outcome::quit;

    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
        [&words](const Command& c) { return words[0] == c.name; });
    if (command == std::end(kCommands))
    {
        m_report("unknown command; failed: " + line);
        return Outcome::failed;
    }
    const Words arguments(words.begin() + 1, words.end());
    if (arguments.size() < command->minArguments || arguments.size() > command->maxArguments)
    {
        m_report("usage: " + std::string(command->name) + " " + command->usage + "; failed: " + line);
        return Outcome::failed;
    }
    // Bad argument values surface as std::invalid_argument and fail just this command; other
    // exceptions pass to the caller.
    try
    {
        const auto outcome = command->run(m_host, m_deviceSettings, arguments);
        m_report(outcome.done ? outcome.confirmation : "failed: " + line);
        return outcome.done ? Outcome::done : Outcome::failed;
    }
    catch (const std::invalid_argument& e)
    {
        m_report(std::string(e.what()) + "; failed: " + line);
        return Outcome::failed;
    }
}

} // namespace korvalith::tool
