#pragma once

// Runs the built program as a user would: in a virtual display, with its
// documents, caches and settings below a scratch home folder. Its window
// closes after a given time, or when the test closes it as a person would
// once the run has reached what the test waits for. Its standard output and
// standard error are kept in files of the home folder. The display has the
// usual density, 96 dots per inch, unless the run asks for another: its
// screen then grows by as much, and its Xft.dpi resource, from which the
// window library takes the screen's content scale, is set before the
// program starts.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Runs the settings editor (tools/settings_edit) on a home folder with
// these arguments; its exit status, or -1 when it could not run.
inline int editSettings(const std::string& home, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {KITE_BINARY_DIR "/tools/settings_edit/settings-edit", "--home", home});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProgramRun {
public:
    static constexpr int usualDotsPerInch = 96;

    static std::string program() { return KITE_BINARY_DIR "/app/morvane-scout"; }

    // Starts the program; extraEnvironment holds "NAME=value" entries that
    // are added to (or replace those of) the test's own environment. The
    // run's own files in the home folder are named after name, so that two
    // runs on one home keep theirs apart. programPath runs a copy of the
    // program in place of the built one.
    ProgramRun(const std::string& home, int closeAfterSeconds, std::vector<std::string> extraEnvironment = {},
               const std::string& name = "program", int dotsPerInch = usualDotsPerInch,
               const std::string& programPath = program())
        : _pidFile(home + "/" + name + ".pid"), _displayFile(home + "/" + name + ".display"),
          _out(home + "/" + name + ".out"), _err(home + "/" + name + ".err")
    {
        std::remove(_pidFile.c_str());
        std::remove(_displayFile.c_str());
        // The shell writes its display with the display's authority file and
        // its own pid, and then becomes the program, so the pid is the
        // program's, not the display wrapper's.
        const std::string resources =
            dotsPerInch == usualDotsPerInch
                ? ""
                : "echo 'Xft.dpi: " + std::to_string(dotsPerInch) + "' | xrdb -nocpp -merge; ";
        // A server whose last client leaves starts afresh, without the
        // resources xrdb set: it keeps them only with -noreset.
        const std::string screen = "-screen 0 " + std::to_string(1280 * dotsPerInch / usualDotsPerInch) + "x" +
                                   std::to_string(800 * dotsPerInch / usualDotsPerInch) + "x24" +
                                   (resources.empty() ? "" : " -noreset");
        // The display's authority file is ours: without one, xvfb-run makes a
        // folder of its own for it and, now and then, fails to remove it when
        // the program ends at once, exiting 5 in place of the program's status.
        const std::vector<std::string> arguments = {
            "xvfb-run",
            "-a",
            "-f",
            home + "/" + name + ".xauth",
            "-s",
            screen,
            "sh",
            "-c",
            resources + "echo \"$DISPLAY $XAUTHORITY\" > \"$0.display\"; echo $$ > \"$0.pid\"; exec \"$@\"",
            home + "/" + name,
            programPath,
            "--home",
            home,
            "--close-after",
            std::to_string(closeAfterSeconds)};
        std::vector<std::string> environment = std::move(extraEnvironment);
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable(*entry);
            const std::string name = variable.substr(0, variable.find('=') + 1);
            bool replaced = false;
            for (const std::string& extra : environment)
                replaced = replaced || extra.rfind(name, 0) == 0;
            if (!replaced)
                environment.push_back(variable);
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, _out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, _err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);
        if (posix_spawnp(&_wrapper, "xvfb-run", &files, nullptr, argv.data(), envp.data()) != 0)
            _wrapper = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~ProgramRun()
    {
        // A failed test must not leave the program or its display behind:
        // the wrapper ends both once the program has gone.
        if (_wrapper > 0 && !_waited) {
            if (const pid_t pid = programPid(std::chrono::seconds(0)); pid > 0)
                kill(pid, SIGKILL);
            wait();
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return _wrapper > 0; }

    // The program's own pid, once its shell has written it; -1 after the
    // time-out.
    pid_t programPid(std::chrono::seconds timeout = std::chrono::seconds(30)) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::ifstream file(_pidFile);
            pid_t pid = -1;
            if (file >> pid && pid > 0)
                return pid;
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Closes the program's window as a person would and waits for the end
    // of the run; the exit status, or -1 when the window could not be asked
    // or the run did not exit normally.
    int close()
    {
        const pid_t pid = programPid();
        std::ifstream file(_displayFile);
        std::string display;
        std::string authority;
        if (pid <= 0 || !(file >> display >> authority))
            return -1;
        const std::string command = "XAUTHORITY='" + authority +
                                    "' /usr/bin/python3 " KITE_SOURCE_DIR "/tools/x_close/x_close.py " + display + " " +
                                    std::to_string(pid);
        // The window may still be on its way while the program starts.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::system(command.c_str()) != 0) {
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return wait();
    }

    // Waits for the end of the run; the exit status, or -1 when it did not
    // exit normally.
    int wait()
    {
        int status = 0;
        if (_wrapper <= 0 || waitpid(_wrapper, &status, 0) != _wrapper)
            return -1;
        _waited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output() const { return read(_out) + read(_err); }
    std::string errors() const { return read(_err); }

private:
    static std::vector<char*> pointers(const std::vector<std::string>& strings)
    {
        std::vector<char*> result;
        for (const std::string& s : strings)
            result.push_back(const_cast<char*>(s.c_str()));
        result.push_back(nullptr);
        return result;
    }
    static std::string read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::string _pidFile;
    std::string _displayFile;
    std::string _out;
    std::string _err;
    pid_t _wrapper = -1;
    bool _waited = false;
};
