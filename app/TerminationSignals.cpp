#include "TerminationSignals.h"

#include "platform/Application.h"

#include <signal.h>

namespace {

void askToClose(int) { kite::Application::requestClose(); }

} // namespace

void closeOnTerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = askToClose;
    sigemptyset(&action.sa_mask);
    // The handler is used once: the signal's own action (ending the
    // process) is back for the next one.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}
