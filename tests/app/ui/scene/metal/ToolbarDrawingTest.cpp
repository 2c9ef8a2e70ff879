// The toolbar as the entered main scene draws it: every button's image read
// back at the place the bar's layout rule gives it, compared with the image
// file itself, pixel for pixel.

#include "SceneDrawing.h"

#include "2d/LayerColor.h"
#include "renderer/Image.h"
#include "ui/Button.h"
#include "ui/dialogs/MenuController.h"
#include "ui/scene/toolbar/MenuBar.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace {

using kite::test::Pixel;

constexpr Pixel white{255, 255, 255, 255};
constexpr Pixel black{0, 0, 0, 255};

// The bar's sizes at device class 3 (a 75-point bar): the handle image is 75
// high, so every image is drawn at its own size; the width test adds the
// handle, eight icon buttons and one and a half connection icons drawn a
// quarter of the bar high.
constexpr float barHeight = 75.0f;
constexpr float handleWidth = 30.0f;
constexpr float iconWidth = 100.0f;
constexpr float wideWidth = handleWidth + 8.0f * iconWidth + 1.5f * 0.25f * barHeight;
constexpr float statusIcon = 0.25f * barHeight;

// A picture of the resource folder as its texture holds it (colour
// premultiplied by alpha).
class ImageFile {
public:
    explicit ImageFile(const std::string& name)
        : loaded(image.initWithImageFile(kite::FileUtils::getInstance()->fullPathForFilename(name)))
    {}

    int width() const { return image.getWidth(); }
    int height() const { return image.getHeight(); }

    Pixel texel(int x, int yFromTop) const
    {
        x = std::clamp(x, 0, width() - 1);
        yFromTop = std::clamp(yFromTop, 0, height() - 1);
        // Opaque pictures are stored without their alpha.
        const size_t channels = image.hasAlpha() ? 4 : 3;
        const unsigned char* p = image.getData() + (static_cast<size_t>(yFromTop) * width() + x) * channels;
        return {p[0], p[1], p[2], channels == 4 ? p[3] : 255};
    }

    kite::Image image;
    const bool loaded;
};

// The texels a linear filter mixes for a coordinate in texels: one when it
// falls on a texel's centre, else the two either side.
std::pair<int, int> filterTexels(double coordinate)
{
    const double c = coordinate - 0.5;
    const double below = std::floor(c);
    const double fraction = c - below;
    const int first = static_cast<int>(below);
    if (fraction < 1e-3)
        return {first, first};
    if (fraction > 1.0 - 1e-3)
        return {first + 1, first + 1};
    return {first, first + 1};
}

// An image drawn over a rectangle of the drawable (bottom-left origin, in
// pixels), tinted, over an opaque backdrop of a colour.
struct Drawn {
    const char* image;
    kite::Rect rect;
    // Rows compared from the top; the rest carry the button's title.
    int rowsFromTop = 75;
    // Null: only the image's opaque pixels are compared.
    std::optional<Pixel> behind = white;
    kite::Color3B tint{255, 255, 255};
};

struct Comparison {
    int compared = 0;
    int mismatched = 0;
    std::string first;
};

// What a drawn pixel must hold where the filter reads texels all of one
// value; nothing where they differ (an edge of the picture's shapes).
std::optional<Pixel> expectedAt(const ImageFile& file, const Drawn& drawn, int x, int y)
{
    const kite::Rect& r = drawn.rect;
    const double u = (x + 0.5 - r.getMinX()) / r.size.width * file.width();
    const double v = (r.getMaxY() - (y + 0.5)) / r.size.height * file.height();
    const auto [u0, u1] = filterTexels(u);
    const auto [v0, v1] = filterTexels(v);
    const Pixel texel = file.texel(u0, v0);
    if (file.texel(u1, v0) != texel || file.texel(u0, v1) != texel || file.texel(u1, v1) != texel)
        return std::nullopt;
    if (!drawn.behind && texel[3] != 255)
        return std::nullopt;
    const Pixel behind = drawn.behind.value_or(black);
    const int tint[3] = {drawn.tint.r, drawn.tint.g, drawn.tint.b};
    Pixel out{0, 0, 0, 255};
    // Over an opaque backdrop of 0 or 255 a channel blends without rounding.
    for (int c = 0; c < 3; ++c)
        out[c] = texel[c] * tint[c] / 255 + behind[c] * (255 - texel[3]) / 255;
    return out;
}

Pixel pixelAt(const std::vector<unsigned char>& pixels, int width, int height, int x, int y)
{
    const unsigned char* p = &pixels[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::string describe(const Pixel& p)
{
    std::ostringstream out;
    out << "(" << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << ")";
    return out.str();
}

// Every pixel whose centre lies inside the drawn rectangle (and the drawable)
// against the image file.
Comparison compare(const std::vector<unsigned char>& pixels, int width, int height, const Drawn& drawn)
{
    Comparison result;
    const ImageFile file(drawn.image);
    if (!file.loaded) {
        result.first = std::string("cannot read ") + drawn.image;
        ++result.mismatched;
        return result;
    }
    const kite::Rect& r = drawn.rect;
    const float rowScale = r.size.height / static_cast<float>(file.height());
    const float lowest = r.getMaxY() - static_cast<float>(drawn.rowsFromTop) * rowScale;
    for (int y = std::max(0, static_cast<int>(std::ceil(lowest - 0.5f))); y < height; ++y) {
        if (y + 0.5f > r.getMaxY())
            break;
        for (int x = std::max(0, static_cast<int>(std::ceil(r.getMinX() - 0.5f))); x < width; ++x) {
            if (x + 0.5f > r.getMaxX())
                break;
            const std::optional<Pixel> expected = expectedAt(file, drawn, x, y);
            if (!expected)
                continue;
            ++result.compared;
            const Pixel actual = pixelAt(pixels, width, height, x, y);
            if (actual != *expected && result.mismatched++ == 0)
                result.first = std::string(drawn.image) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                               "): " + describe(actual) + " is not " + describe(*expected);
        }
    }
    return result;
}

// The scene with a white strip slid in just under its toolbar: the bar's own
// transparent pixels show the strip, so what covers it (the images and the
// black backing of the right group) is told apart from what is missing.
template <int Width, int Height>
class ToolbarDrawing : public SceneDrawingOf<Width, Height> {
protected:
    using Base = SceneDrawingOf<Width, Height>;
    using Base::kHeight;
    using Base::kWidth;

    void SetUp() override
    {
        Base::SetUp();
        this->state.commonSettings.displayMode = DisplayMode::spectrum;
        this->state.deviceConnected = false;
        scene = Base::enterScene();
        bar = scene->menuBar();
        ASSERT_NE(bar, nullptr);
        scene->addChild(kite::LayerColor::create(kite::Color4B(255, 255, 255, 255), kWidth, barHeight),
                        MenuController::kMenuBarZOrder - 1);
        // The read-outs share the strip; with the bar open the frame fades
        // them out, as here.
        scene->layoutReadouts(0.0f);
    }

    void TearDown() override
    {
        if (scene)
            Base::leaveScene(scene);
        Base::TearDown();
    }

    std::vector<unsigned char> draw(const char* name) { return this->drawSaved({scene}, name); }

    ::testing::AssertionResult matches(const std::vector<unsigned char>& pixels, const Drawn& drawn)
    {
        if (pixels.size() != static_cast<size_t>(kWidth * kHeight * 4))
            return ::testing::AssertionFailure() << "nothing read back";
        const Comparison c = compare(pixels, kWidth, kHeight, drawn);
        if (c.mismatched > 0)
            return ::testing::AssertionFailure()
                   << c.mismatched << " of " << c.compared << " pixels differ, first " << c.first;
        if (c.compared == 0)
            return ::testing::AssertionFailure() << drawn.image << ": no pixel compared";
        return ::testing::AssertionSuccess() << c.compared << " pixels";
    }

    static Pixel at(const std::vector<unsigned char>& pixels, int x, int y)
    {
        return pixelAt(pixels, kWidth, kHeight, x, y);
    }

    MainScene* scene = nullptr;
    MenuBar* bar = nullptr;
};

kite::Rect icon(float x, float width = iconWidth) { return {x, 0.0f, width, barHeight}; }

// The window the application opens: wide enough for the spacer and a
// Settings button of its own.
class WideToolbarDrawingTest : public ToolbarDrawing<960, 640> {
protected:
    static constexpr float spacer = kWidth - wideWidth;
    static constexpr float spectrumX = handleWidth;
    static constexpr float demoX = handleWidth + 4 * iconWidth + spacer;
    static constexpr float settingsX = demoX + iconWidth;
    static constexpr float pauseX = settingsX + iconWidth;
    static constexpr float switchX = pauseX + iconWidth;
    static constexpr float statusX = switchX + iconWidth;
    // Titled buttons: the rows above the title.
    static constexpr int iconRows = 42;
};

TEST_F(WideToolbarDrawingTest, EveryButtonShowsItsImageWhereTheLayoutPutsIt)
{
    ASSERT_TRUE(bar->isWide());
    const std::vector<unsigned char> pixels = draw("toolbar_wide");
    // Left to right; the Trigger button is blank in the spectrum view, the
    // spacer stretches the blank image, and
    // the Switch button stands over the right group's black backing.
    const Drawn row[] = {
        {"FlyinUnselected.png", icon(0.0f, handleWidth)},
        {"SpectrumIconUnselected.png", icon(spectrumX), iconRows},
        {"CursorIconUnselected.png", icon(spectrumX + iconWidth), iconRows},
        {"MeasureIconUnselected.png", icon(spectrumX + 2 * iconWidth), iconRows},
        {"BlankIcon.png", icon(spectrumX + 3 * iconWidth)},
        {"BlankIcon.png", icon(spectrumX + 4 * iconWidth, spacer)},
        {"DemoIconUnselected.png", icon(demoX), iconRows},
        {"SettingsIconUnselected.png", icon(settingsX), iconRows},
        {"CaptureFlyOutUnselected.png", icon(pauseX)},
        {"QuenlowIconUnselected.png", icon(switchX), iconRows, black},
    };
    for (const Drawn& drawn : row)
        EXPECT_TRUE(matches(pixels, drawn)) << drawn.image << " at x " << drawn.rect.origin.x;
    // Either side of the right group's edge, in both buttons' empty corners.
    EXPECT_EQ(at(pixels, static_cast<int>(switchX) - 2, 72), white);
    EXPECT_EQ(at(pixels, static_cast<int>(switchX) + 2, 72), black);
    // The status area ends the bar at the window's edge.
    EXPECT_TRUE(matches(pixels, {"BlankIcon.png", {statusX, 0.0f, kWidth - statusX, 6.0f}}));
}

TEST_F(WideToolbarDrawingTest, HighlightedButtonsShowTheirPressedImages)
{
    bar->spectrumButton()->setHighlighted(true);
    bar->settingsButton()->setHighlighted(true);
    const std::vector<unsigned char> pressed = draw("toolbar_wide_pressed");
    EXPECT_TRUE(matches(pressed, {"SpectrumIconSelected.png", icon(spectrumX), iconRows}));
    EXPECT_TRUE(matches(pressed, {"SettingsIconSelected.png", icon(settingsX), iconRows}));
    EXPECT_TRUE(matches(pressed, {"CursorIconUnselected.png", icon(spectrumX + iconWidth), iconRows}));

    bar->clearButtonHighlights();
    const std::vector<unsigned char> released = draw("toolbar_wide_released");
    EXPECT_TRUE(matches(released, {"SpectrumIconUnselected.png", icon(spectrumX), iconRows}));
    EXPECT_TRUE(matches(released, {"SettingsIconUnselected.png", icon(settingsX), iconRows}));
}

TEST_F(WideToolbarDrawingTest, ConnectionIconIsWhiteUntilConnectedThenTakesTheBatteryColour)
{
    // Centred in the status area, a quarter of the bar high.
    const kite::Rect iconRect{statusX + 0.5f * (kWidth - statusX) - 0.5f * statusIcon, 0.5f * (barHeight - statusIcon),
                              statusIcon, statusIcon};
    const int centreX = static_cast<int>(iconRect.getMidX());
    const int centreY = static_cast<int>(iconRect.getMidY());

    bar->setBatteryLevel(4);
    const std::vector<unsigned char> disconnected = draw("toolbar_status_disconnected");
    EXPECT_TRUE(matches(disconnected, {"disconnectedIcon.png", iconRect, 64, std::nullopt}));
    EXPECT_EQ(at(disconnected, centreX, centreY), white);
    EXPECT_TRUE(matches(disconnected, {"DemoIconUnselected.png", icon(demoX), iconRows}));

    bar->setConnected(true);
    const std::vector<unsigned char> full = draw("toolbar_status_connected_full");
    EXPECT_TRUE(matches(full, {"connectedIcon.png", iconRect, 64, std::nullopt, {0, 255, 0}}));
    EXPECT_EQ(at(full, centreX, centreY), (Pixel{0, 255, 0, 255}));
    // A wide bar's Demo button goes blank with an instrument attached.
    EXPECT_TRUE(matches(full, {"BlankIcon.png", icon(demoX)}));

    bar->setBatteryLevel(1);
    const std::vector<unsigned char> low = draw("toolbar_status_connected_low");
    EXPECT_EQ(at(low, centreX, centreY), (Pixel{255, 0, 0, 255}));
}

// Narrower than the width test: no spacer, and the Demo button stands in
// for Settings after a long press.
class NarrowToolbarDrawingTest : public ToolbarDrawing<800, 480> {
protected:
    static constexpr float demoX = handleWidth + 4 * iconWidth;
    static constexpr int iconRows = 42;
};

TEST_F(NarrowToolbarDrawingTest, DemoButtonTurnsIntoSettingsInPlace)
{
    ASSERT_FALSE(bar->isWide());
    EXPECT_EQ(bar->settingsButton(), nullptr);
    EXPECT_EQ(bar->spacerButton(), nullptr);
    const std::vector<unsigned char> demo = draw("toolbar_narrow");
    EXPECT_TRUE(matches(demo, {"DemoIconUnselected.png", icon(demoX), iconRows}));
    EXPECT_TRUE(matches(demo, {"CaptureFlyOutUnselected.png", icon(demoX + iconWidth)}));
    EXPECT_TRUE(matches(demo, {"QuenlowIconUnselected.png", icon(demoX + 2 * iconWidth), iconRows, black}));

    bar->toggleSettings(0.0f);
    const std::vector<unsigned char> settings = draw("toolbar_narrow_settings");
    EXPECT_TRUE(matches(settings, {"SettingsIconUnselected.png", icon(demoX), iconRows}));
    EXPECT_FALSE(matches(settings, {"DemoIconUnselected.png", icon(demoX), iconRows}));
}

} // namespace
