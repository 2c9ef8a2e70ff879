#pragma once

// SIGTERM (a logout, `kill`), SIGINT (Ctrl-C) and SIGHUP (the terminal it
// was started from closed) end the program as a closed window does: the run loop ends, the settings are saved, the
// history is closed and the clean-shutdown mark written. A second signal, while that runs, ends the program at once.
void closeOnTerminationSignals();
