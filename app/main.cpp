/*
 * Turns the command line into an exit status or a running application. A parse error wins over
 * help, and help over version; these end before the home folder is touched.
 */
#include "AppDelegate.h"
#include "CommandLine.h"
#include "TerminationSignals.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const CommandLine line = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.error.empty()) {
        std::fprintf(stderr, "morvane-scout: %s\n%s", line.error.c_str(), CommandLine::usage());
        return 2;
    }
    if (line.showHelp) {
        std::fputs(CommandLine::usage(), stdout);
        return 0;
    }
    if (line.showVersion) {
        std::printf("Morvane Scout %s\n", MORVANE_SCOUT_VERSION);
        return 0;
    }
    // Applied before AppDelegate is built, so an unusable folder ends with status 2 while no
    // application object exists yet.
    if (const std::string why = line.applyHomeFolder(); !why.empty()) {
        std::fprintf(stderr, "morvane-scout: cannot use %s as the home folder: %s\n", line.homeFolder.c_str(),
                     why.c_str());
        return 2;
    }

    AppDelegate::Seams seams;
    seams.closeAfterSeconds = line.closeAfterSeconds;
    AppDelegate app(std::move(seams));
    closeOnTerminationSignals();
    const int status = kite::Application::getInstance()->run();
    // The delegate's finding replaces whatever status the loop returned.
    return app.foundAnotherInstance() ? AppDelegate::alreadyRunningExitStatus : status;
}
