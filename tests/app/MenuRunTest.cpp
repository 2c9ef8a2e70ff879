// The toolbar's menus in the running program, driven with the mouse in a
// virtual display as a person would, the screen read back with ImageMagick's
// import. The window (960 x 640) lies at the display's top left; the points
// below are where the program draws its toolbar buttons, menus and picker.

#include "ProgramRun.h"
#include "RunChecks.h"
#include "RunScreen.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using run_checks::firstAnswer;
using run_checks::waitFor;
using run_screen::blue;
using run_screen::bothButton;
using run_screen::near;
using run_screen::outsideTheMenus;
using run_screen::Point;
using run_screen::Screen;
using run_screen::spectrumButton;
using run_screen::toolbarUndimmed;

// The demo menu's panel (its right margin), its model button, and the
// picker's band and the row two above it.
const Point demoButton = run_screen::buttonCentre(ToolbarPart::demo);
const Point demoPanel = run_screen::aboveButton(ToolbarPart::demo, 187, 45);
const Point modelButton = run_screen::aboveButton(ToolbarPart::demo, 23, 64);
const Point pickerBand = run_screen::aboveButton(ToolbarPart::demo, -1, 72);
const Point twoRowsUp = run_screen::aboveButton(ToolbarPart::demo, -1, 128);
// The picker's band, where the chosen row's title is written.
const Point bandCorner = run_screen::aboveButton(ToolbarPart::demo, -132, 83);
constexpr Point bandSize{265, 22};

} // namespace

// Pressing Spectrum and Demo opens each menu in full (their screenshots are
// kept in the build tree), and choosing model 2 in the demo menu's picker
// restarts the demo with that family 7 instrument, which records access
// points; the default model records none.
TEST(MenuRunTest, TheToolbarOpensTheSpectrumAndDemoMenusAndTheDemoMenuPlaysModelTwo)
{
    kite::test::TempFolder home;
    const std::string live = home / "Documents/Tobrelin/TEMP/history.db";
    const std::string shots = KITE_BINARY_DIR "/tests/app/menu-run";
    std::filesystem::create_directories(shots);

    ProgramRun run(home.path(), 600);
    ASSERT_TRUE(run.started());
    const pid_t pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output();
    ASSERT_TRUE(waitFor([&] { return firstAnswer(live, "SELECT COUNT(*) FROM EVENTS;") > 0; })) << run.output();
    const Screen screen(home.path());
    ASSERT_TRUE(screen.known());
    auto undimmed = [&] { return toolbarUndimmed(screen); };
    ASSERT_TRUE(waitFor(undimmed)) << run.output();
    EXPECT_EQ(firstAnswer(live, "SELECT COUNT(*) FROM EVENTS WHERE event_type = 4;"), 0);

    ASSERT_TRUE(screen.click(spectrumButton()));
    EXPECT_TRUE(waitFor([&] { return blue(screen.pixel(bothButton())); })) << "the spectrum menu opens";
    EXPECT_TRUE(screen.save(shots + "/spectrum-menu.png"));
    ASSERT_TRUE(screen.click(outsideTheMenus));
    ASSERT_TRUE(waitFor(undimmed));

    ASSERT_TRUE(screen.click(demoButton));
    EXPECT_TRUE(waitFor([&] { return near(screen.pixel(demoPanel), {0x27, 0x2b, 0x31}); })) << "the demo menu opens";
    EXPECT_TRUE(screen.save(shots + "/demo-menu.png"));

    // The model picker opens on the model in force, 6, the last row; two
    // taps two rows up bring model 2 (the fourth row from the end) into
    // its band, each once the wheel has come to rest.
    ASSERT_TRUE(screen.click(modelButton));
    ASSERT_TRUE(waitFor([&] { return blue(screen.pixel(pickerBand)); })) << "the model picker opens";
    auto wheelAtRest = [&] {
        const std::string before = screen.lightPixels(bandCorner, bandSize);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return before.find('1') != std::string::npos && screen.lightPixels(bandCorner, bandSize) == before;
    };
    for (int tap = 0; tap < 2; ++tap) {
        ASSERT_TRUE(waitFor(wheelAtRest));
        ASSERT_TRUE(screen.click(twoRowsUp));
    }
    ASSERT_TRUE(waitFor(wheelAtRest));
    EXPECT_TRUE(screen.save(shots + "/demo-model-picker.png"));
    ASSERT_TRUE(screen.click(outsideTheMenus));

    const bool accessPoints =
        waitFor([&] { return firstAnswer(live, "SELECT COUNT(*) FROM EVENTS WHERE event_type = 4;") > 0; });
    const int64_t product = firstAnswer(live, "SELECT product FROM HARDWARE_INFO ORDER BY id DESC LIMIT 1;");
    EXPECT_TRUE(screen.save(shots + "/demo-model-2.png"));
    EXPECT_EQ(run.close(), 0) << run.output();
    EXPECT_TRUE(accessPoints) << run.output();
    EXPECT_EQ(product, 7) << "the family of demo model 2";
}
