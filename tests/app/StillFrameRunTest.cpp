// The running program presents frames only when what it shows changes:
// paused in the power view (of demo model 1, which measures power), with no
// input, its window keeps the frame it presented last, and that frame is
// what a forced redraw draws, pixel for pixel. Run as a person would, in a
// virtual display; presents are counted by tools/x_presents through the X
// server's damage reports, the screen read back and compared with
// ImageMagick.

#include "ProgramRun.h"
#include "RunChecks.h"
#include "RunScreen.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using run_checks::firstAnswer;
using run_checks::waitFor;
using run_screen::buttonCentre;
using run_screen::printed;
using run_screen::Screen;
using run_screen::toolbarUndimmed;

class StillWindow {
public:
    StillWindow(const std::string& home, pid_t pid) : pid_(pid)
    {
        std::ifstream file(home + "/program.display");
        file >> display_ >> authority_;
    }

    // The presents into the program's window over that many seconds; -1
    // when they cannot be counted. With expose, the window is first told
    // it was uncovered, as the server does, and must be drawn again.
    int presents(double seconds, bool expose = false) const
    {
        const std::string text = printed(
            "XAUTHORITY='" + authority_ + "' /usr/bin/python3 " KITE_SOURCE_DIR "/tools/x_presents/x_presents.py " +
            display_ + " " + std::to_string(pid_) + " " + std::to_string(seconds) + (expose ? " --expose" : ""));
        try {
            return std::stoi(text);
        } catch (const std::exception&) {
            return -1;
        }
    }
    // The pixels that differ between two pictures; -1 when they cannot be
    // compared.
    int differingPixels(const std::string& a, const std::string& b) const
    {
        const std::string text = printed("compare -metric AE '" + a + "' '" + b + "' null: 2>&1");
        try {
            return std::stoi(text);
        } catch (const std::exception&) {
            return -1;
        }
    }

private:
    pid_t pid_;
    std::string display_;
    std::string authority_;
};

} // namespace

TEST(StillFrameRunTest, APausedViewPresentsNothingAndShowsWhatARedrawDraws)
{
    kite::test::TempFolder home;
    const std::string live = home / "Documents/Tobrelin/TEMP/history.db";
    {
        // A first run writes the settings the editor changes.
        ProgramRun first(home.path(), 600, {}, "first");
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(waitFor([&] { return firstAnswer(live, "SELECT COUNT(*) FROM EVENTS;") > 0; })) << first.output();
        ASSERT_EQ(first.close(), 0) << first.output();
    }
    ASSERT_EQ(editSettings(home.path(), {"--demo-model", "1", "--demo-signal", "1"}), 0);
    ProgramRun run(home.path(), 600);
    ASSERT_TRUE(run.started());
    const pid_t pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output();
    ASSERT_TRUE(waitFor([&] { return firstAnswer(live, "SELECT COUNT(*) FROM EVENTS;") > 0; })) << run.output();
    const Screen screen(home.path());
    ASSERT_TRUE(screen.known());
    ASSERT_TRUE(waitFor([&] { return toolbarUndimmed(screen); })) << run.output();
    const StillWindow window(home.path(), pid);
    ASSERT_GT(window.presents(2.0), 0) << "the demo streams into the spectrum view";
    ASSERT_TRUE(screen.click(buttonCentre(ToolbarPart::switchButton)));
    ASSERT_GT(window.presents(2.0), 0) << "and into the power view";

    ASSERT_TRUE(screen.click(buttonCentre(ToolbarPart::pause)));
    // The pause takes effect and what was on its way (the last traces'
    // fade, the toolbar's slide) comes to rest.
    ASSERT_TRUE(waitFor([&] { return window.presents(2.0) == 0; })) << "the paused window stops presenting";

    EXPECT_EQ(window.presents(5.0), 0) << "nothing changes while paused";
    const std::string still = home / "still.png";
    const std::string redrawn = home / "redrawn.png";
    ASSERT_TRUE(screen.save(still));
    EXPECT_GT(window.presents(2.0, true), 0) << "an uncovered window is drawn again";
    ASSERT_TRUE(screen.save(redrawn));
    EXPECT_EQ(window.differingPixels(still, redrawn), 0) << "the kept frame is the one a redraw draws";
    EXPECT_EQ(run.close(), 0) << run.output();
}
