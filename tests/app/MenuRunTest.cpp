// The toolbar's menus in the running program, driven with the mouse in a
// virtual display as a person would, the screen read back with ImageMagick's
// import. The window (960 x 640) lies at the display's top left; the points
// below are where the program draws its toolbar buttons, menus and picker.

#include "ProgramRun.h"
#include "RunChecks.h"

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

struct Point {
    int x;
    int y;
};

constexpr Point spectrumButton{80, 600};
constexpr Point demoButton{582, 600};
constexpr Point outsideTheMenus{700, 100};
// The gear of the toolbar's Settings button: light unless a menu dims it.
constexpr Point settingsGear{681, 591};
// The spectrum menu's selected "Both" view-mode button.
constexpr Point bothButton{290, 232};
// The demo menu's panel (its right margin), its model button, and the picker's band and the
// row two above it.
constexpr Point demoPanel{769, 520};
constexpr Point modelButton{605, 501};
constexpr Point pickerBand{581, 493};
constexpr Point twoRowsUp{581, 437};
// The picker's band, where the chosen row's title is written.
constexpr Point bandCorner{450, 482};
constexpr Point bandSize{265, 22};

struct Rgb {
    int r = -1, g = -1, b = -1;
};

class Screen {
public:
    explicit Screen(const std::string& home)
    {
        std::ifstream file(home + "/program.display");
        file >> display_ >> authority_;
    }
    bool known() const { return !display_.empty(); }

    // The pixels of a rectangle as import writes them as text: one line a pixel.
    std::string grab(Point at, Point size) const
    {
        const std::string command = prefix() + " -window root -crop " + std::to_string(size.x) + "x" +
                                    std::to_string(size.y) + "+" + std::to_string(at.x) + "+" +
                                    std::to_string(at.y) + " -depth 8 txt:- 2>/dev/null";
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            std::array<char, 4096> chunk{};
            size_t read = 0;
            while ((read = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
                text.append(chunk.data(), read);
            pclose(pipe);
        }
        return text;
    }
    // Which pixels of a rectangle are light ('1'), row by row: the text of
    // a menu, whatever the dimmed scene shows through around it.
    std::string lightPixels(Point at, Point size) const
    {
        const std::string text = grab(at, size);
        std::string mask;
        for (size_t hash = text.find('#', text.find('\n')); hash != std::string::npos && hash + 7 <= text.size();
             hash = text.find('#', hash + 7)) {
            const Rgb c = parse(text.substr(hash + 1, 6));
            mask += c.r >= 0xc0 && c.g >= 0xc0 && c.b >= 0xc0 ? '1' : '0';
        }
        return mask;
    }
    Rgb pixel(Point at) const
    {
        const std::string text = grab(at, {1, 1});
        const size_t hash = text.find('#', text.find('\n'));
        return hash == std::string::npos || text.size() < hash + 7 ? Rgb{} : parse(text.substr(hash + 1, 6));
    }
    bool save(const std::string& path) const { return std::system((prefix() + " -window root '" + path + "'").c_str()) == 0; }
    bool click(Point at) const
    {
        const std::string command = "XAUTHORITY='" + authority_ + "' /usr/bin/python3 " KITE_SOURCE_DIR
                                    "/tools/x_click/x_click.py " +
                                    display_ + " " + std::to_string(at.x) + " " + std::to_string(at.y);
        return std::system(command.c_str()) == 0;
    }

private:
    static Rgb parse(const std::string& hex)
    {
        const unsigned long value = std::stoul(hex, nullptr, 16);
        return {static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff),
                static_cast<int>(value & 0xff)};
    }
    std::string prefix() const { return "XAUTHORITY='" + authority_ + "' import -display " + display_; }

    std::string display_;
    std::string authority_;
};

bool blue(const Rgb& c)
{
    return c.b >= 0x90 && c.r < 0x60;
}

bool near(const Rgb& c, const Rgb& wanted)
{
    return std::abs(c.r - wanted.r) <= 6 && std::abs(c.g - wanted.g) <= 6 && std::abs(c.b - wanted.b) <= 6;
}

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
    auto undimmed = [&] { return screen.pixel(settingsGear).r >= 0xa0; };
    ASSERT_TRUE(waitFor(undimmed)) << run.output();
    EXPECT_EQ(firstAnswer(live, "SELECT COUNT(*) FROM EVENTS WHERE event_type = 4;"), 0);

    ASSERT_TRUE(screen.click(spectrumButton));
    EXPECT_TRUE(waitFor([&] { return blue(screen.pixel(bothButton)); })) << "the spectrum menu opens";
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

    const bool accessPoints = waitFor(
        [&] { return firstAnswer(live, "SELECT COUNT(*) FROM EVENTS WHERE event_type = 4;") > 0; });
    const int64_t product = firstAnswer(live, "SELECT product FROM HARDWARE_INFO ORDER BY id DESC LIMIT 1;");
    EXPECT_TRUE(screen.save(shots + "/demo-model-2.png"));
    EXPECT_EQ(run.close(), 0) << run.output();
    EXPECT_TRUE(accessPoints) << run.output();
    EXPECT_EQ(product, 7) << "the family of demo model 2";
}
