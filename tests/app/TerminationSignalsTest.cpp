#include "TerminationSignals.h"

#include "platform/Application.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// The first termination signal only asks the run loop to close; the second
// ends the process at once, as a person pressing Ctrl-C twice expects. Run
// in a child process, which the signals end, so that the test program's own
// handlers and close request stay as they were.
TEST(TerminationSignalsTest, TheFirstSignalAsksToCloseAndTheSecondEndsTheProcess)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            closeOnTerminationSignals();
            raise(signal);
            const char asked = kite::Application::isCloseRequested() ? 'y' : 'n';
            if (write(report[1], &asked, 1) != 1)
                _exit(2);
            raise(signal);
            _exit(3);
        }
        close(report[1]);
        char asked = 0;
        EXPECT_EQ(read(report[0], &asked, 1), 1);
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(asked, 'y');
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}
