// The running program on a screen of the usual density (96 dots per inch)
// and on one of twice it (192, content scale 2): the window of 960 x 640
// points opens at that size in pixels times the scale, and a click on the
// Spectrum button where it is drawn opens the spectrum menu. The points
// are those of the toolbar and menu in the window's points; the screen is
// read in pixels, so each is scaled. Screenshots of both stay in the build
// tree.

#include "ProgramRun.h"
#include "RunChecks.h"
#include "RunScreen.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using run_checks::firstAnswer;
using run_checks::waitFor;
using run_screen::blue;
using run_screen::Point;
using run_screen::Screen;

struct Density {
    int dotsPerInch;
    int scale;
};

constexpr Density densities[] = {{96, 1}, {192, 2}};

Point scaled(Point point, int scale) { return {point.x * scale, point.y * scale}; }

} // namespace

TEST(HighDensityRunTest, TheWindowOpensAtTheScreensScaleAndATapOnTheToolbarOpensItsMenu)
{
    const std::string shots = KITE_BINARY_DIR "/tests/app/high-density-run";
    std::filesystem::create_directories(shots);
    for (const Density& density : densities) {
        SCOPED_TRACE(std::to_string(density.dotsPerInch) + " dpi");
        kite::test::TempFolder home;
        const std::string live = home / "Documents/Tobrelin/TEMP/history.db";
        ProgramRun run(home.path(), 600, {}, "program", density.dotsPerInch);
        ASSERT_TRUE(run.started());
        ASSERT_GT(run.programPid(), 0) << run.output();
        ASSERT_TRUE(waitFor([&] { return firstAnswer(live, "SELECT COUNT(*) FROM EVENTS;") > 0; })) << run.output();
        const Screen screen(home.path());
        ASSERT_TRUE(screen.known());
        // The demo may record its first events before the window is mapped.
        Point window{0, 0};
        waitFor([&] {
            window = screen.windowSize("Morvane Scout");
            return window.x > 0;
        });
        EXPECT_EQ(window.x, 960 * density.scale);
        EXPECT_EQ(window.y, 640 * density.scale);
        auto undimmed = [&] { return screen.pixel(scaled(run_screen::settingsGear(), density.scale)).r >= 0xa0; };
        ASSERT_TRUE(waitFor(undimmed)) << run.output();
        const std::string name = std::to_string(density.dotsPerInch) + "dpi";
        EXPECT_TRUE(screen.save(shots + "/window-" + name + ".png"));

        ASSERT_TRUE(screen.click(scaled(run_screen::spectrumButton(), density.scale)));
        EXPECT_TRUE(waitFor([&] { return blue(screen.pixel(scaled(run_screen::bothButton(), density.scale))); }))
            << "the spectrum menu opens";
        EXPECT_TRUE(screen.save(shots + "/spectrum-menu-" + name + ".png"));
        ASSERT_TRUE(screen.click(scaled(run_screen::outsideTheMenus, density.scale)));
        EXPECT_TRUE(waitFor(undimmed)) << "the menu closes";
        EXPECT_EQ(run.close(), 0) << run.output();
    }
}
