#include <exception>
#include <iostream>

#include <CLI/CLI.hpp>

#include <tools/korvalith/check/check_command.h>
#include <tools/korvalith/common/exit_status.h>

#include "demo_command.h"
#include "host_command.h"
#include "keys_command.h"
#include "manifests_command.h"
#include "send_command.h"
#include "tap_command.h"
#if defined(KORVALITH_VIEW)
    #include <tools/korvalith/view/view_command.h>
#endif

namespace {

using AddCommand = void (*)(CLI::App&);

/**
 * Each subcommand registers its options and its callback on the app. The add functions look alike
 * (add_subcommand, a footer, the options, a callback) in shape only: what their commands share is
 * in common/ (report line, exit statuses, option checks) and host/ (hosting the plugin).
 */
constexpr AddCommand kCommands[] = {
    korvalith::tool::addCheckCommand,
    korvalith::tool::addDemoCommand,
    korvalith::tool::addHostCommand,
    korvalith::tool::addKeysCommand,
    korvalith::tool::addManifestsCommand,
    korvalith::tool::addSendCommand,
    korvalith::tool::addTapCommand,
#if defined(KORVALITH_VIEW)
    korvalith::tool::addViewCommand,
#endif
};

} // namespace

int main(int argc, char** argv)
{
    using namespace korvalith::tool;

    CLI::App app{"korvalith: drive, feed and inspect the korvalith analytics plugin", "korvalith"};
    app.require_subcommand(1);
    // Options are --name on every system: on Windows too a value that begins with "/" (a path
    // under Wine or MSYS) is a value, not an option. The subcommands inherit it.
    app.allow_windows_style_options(false);
    for (const auto addCommand: kCommands)
        addCommand(app);

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::RuntimeError& e)
    {
        return e.get_exit_code();
    }
    catch (const CLI::ParseError& e)
    {
        return app.exit(e) == kExitSuccess ? kExitSuccess : kExitUsage;
    }
    catch (const std::exception& e)
    {
        std::cerr << "korvalith: " << e.what() << std::endl;
        return kExitFailure;
    }
    return kExitSuccess;
}
