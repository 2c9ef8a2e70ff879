// A window on screens of three densities under a virtual X server: at 96
// dots per inch (content scale 1), 144 (1.5) and 192 (2, the Xft.dpi
// resource the window library reads). The window keeps its size in points,
// opens at that size in pixels times the scale, rasterises its TrueType
// text and draws its system-font text at the scale and takes a click where
// it draws. Each density runs in a session of
// its own, which writes what it measured into a report that the test then
// compares; the 96-dpi session also moves its window to a screen of scale 2,
// as the window library reports when a window goes to another monitor, and
// then has the X server resize it.

#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "metal/CommandBuffer.h"
#include "metal/MetalLayer.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/metal/DeviceMTL.h"

#include "../../support/SavePNG.h"
#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include "../../support/VirtualDisplay.h"

using namespace kite;

namespace {

constexpr const char* kDensitySessionVariable = "KITE_WINDOW_DENSITY_SESSION";
constexpr const char* kDensityReportVariable = "KITE_WINDOW_DENSITY_REPORT";
constexpr const char* kDensityVariable = "KITE_WINDOW_DENSITY_DPI";
constexpr const char* kGlyphFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFrameWidth = 480.0f;
constexpr float kFrameHeight = 320.0f;
// The square a click must land in, in design points (y up).
const Rect kTarget(360.0f, 40.0f, 60.0f, 60.0f);

using Report = std::map<std::string, float>;

// What a session saw of its window: sizes in pixels and points, the
// height of the glyph "H" on the screen and in the atlas, in pixels.
struct Measure {
    Size window;
    Size framebuffer;
    Size drawable;
    Size frame;
    Size labelSize;
    Size systemLabelSize;
    float systemBitmapRows = 0.0f;
    float shownGlyphRows = 0.0f;
    float atlasGlyphRows = 0.0f;
};

// The rows of the window that hold a white pixel: the label's, which is
// the only white there.
float whiteRows(const std::vector<unsigned char>& rgba, int width, int height)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            if (p[0] > 128 && p[1] > 128 && p[2] > 128) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0.0f : static_cast<float>(bottom - top + 1);
}

class DensityApplication : public Application {
public:
    explicit DensityApplication(bool moveToDenserScreen) : _move(moveToDenserScreen) {}

    bool applicationDidFinishLaunching() override
    {
        _view = GLViewImpl::createWithRect("density", Rect(0, 0, kFrameWidth, kFrameHeight), 1.0f, false);
        if (!_view) {
            return false;
        }
        Director* director = Director::getInstance();
        director->setOpenGLView(_view);
        _view->setDesignResolutionSize(kFrameWidth, kFrameHeight, ResolutionPolicy::NO_BORDER);
        director->setAnimationInterval(1.0f / 60);
        Scene* scene = Scene::create();
        _label = Label::createWithTTF("H", kGlyphFont, 40.0f);
        LayerColor* target = LayerColor::create(Color4B(255, 0, 0, 255), kTarget.size.width, kTarget.size.height);
        if (!scene || !_label || !target) {
            return false;
        }
        _label->setAnchorPoint(Vec2::ZERO);
        _label->setPosition(40.0f, 140.0f);
        scene->addChild(_label);
        // Green, so that the white rows stay the TrueType label's.
        _systemLabel = Label::createWithSystemFont("H", "DejaVu Sans", 40.0f);
        if (!_systemLabel) {
            return false;
        }
        _systemLabel->setTextColor(Color4B(0, 255, 0, 255));
        _systemLabel->setAnchorPoint(Vec2::ZERO);
        _systemLabel->setPosition(200.0f, 140.0f);
        scene->addChild(_systemLabel);
        target->setPosition(kTarget.origin);
        scene->addChild(target);
        auto* touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [this](Touch* touch, Event*) {
            touchedAt = touch->getLocation();
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithPriority(touches, 1);
        director->runWithScene(scene);
        director->getScheduler()->schedule([this](float) { frame(); }, this, 0.0f, false, "frame");
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    Measure opened;
    Measure moved;
    // Whether the frame was marked to be drawn, while nothing changed and
    // right after the window moved to a denser screen or was resized.
    struct Marks {
        bool stillBeforeMove = false;
        bool afterMove = false;
        bool stillBeforeResize = false;
        bool afterResize = false;
    } marks;
    Vec2 touchedAt{-1.0f, -1.0f};
    std::vector<unsigned char> shown;

private:
    Measure measure()
    {
        Measure m;
        GLFWwindow* window = _view->getWindow();
        int width = 0;
        int height = 0;
        glfwGetWindowSize(window, &width, &height);
        m.window = Size(static_cast<float>(width), static_cast<float>(height));
        int framebufferWidth = 0;
        int framebufferHeight = 0;
        glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
        m.framebuffer = Size(static_cast<float>(framebufferWidth), static_cast<float>(framebufferHeight));
        const mtl::DrawableSize drawable = _view->getMetalLayer()->drawableSize();
        m.drawable = Size(static_cast<float>(drawable.width), static_cast<float>(drawable.height));
        m.frame = _view->getFrameSize();
        m.labelSize = _label->getContentSize();
        m.systemLabelSize = _systemLabel->getContentSize();
        if (const Sprite* bitmap = _systemLabel->getTextSprite()) {
            m.systemBitmapRows = static_cast<float>(bitmap->getTexture()->getPixelsHigh());
        }
        FontLetterDefinition letter;
        if (_label->getFontAtlas() && _label->getFontAtlas()->getLetterDefinitionForChar(U'H', letter)) {
            m.atlasGlyphRows = letter.height * Director::getInstance()->getContentScaleFactor();
        }
        shown = test::windowPixels(window, width, height);
        m.shownGlyphRows = shown.empty() ? 0.0f : whiteRows(shown, width, height);
        return m;
    }

    void clickTarget()
    {
        // The target's centre in window pixels, y down.
        const float factor = _view->getPixelFactor();
        const int x = static_cast<int>((kTarget.getMidX()) * factor);
        const int y = static_cast<int>((kFrameHeight - kTarget.getMidY()) * factor);
        test::clickAt(_view->getWindow(), x, y);
    }

    void frame()
    {
        ++_frames;
        if (_frames == 20) {
            opened = measure();
            clickTarget();
        } else if (_frames == 30 && _move) {
            marks.stillBeforeMove = !Director::needsDraw();
            _view->onGLFWWindowContentScaleCallback(_view->getWindow(), 2.0f, 2.0f);
            marks.afterMove = Director::needsDraw();
        } else if (_frames == 50 && _move) {
            moved = measure();
        } else if (_frames == 60 && _move) {
            // A resize through the X server, as a person dragging the
            // window's edge makes: its size arrives in a later frame's
            // events.
            marks.stillBeforeResize = !Director::needsDraw();
            glfwSetWindowSize(_view->getWindow(), 1000, 700);
        } else if (_frames > 60 && _frames < kLastFrame && _move) {
            marks.afterResize = marks.afterResize || Director::needsDraw();
        } else if (_frames == kLastFrame) {
            glfwSetWindowShouldClose(_view->getWindow(), GLFW_TRUE);
        }
    }

    static constexpr int kLastFrame = 90;

    bool _move = false;
    int _frames = 0;
    GLViewImpl* _view = nullptr;
    Label* _label = nullptr;
    Label* _systemLabel = nullptr;
};

void writeMeasure(std::ostream& out, const std::string& prefix, const Measure& m)
{
    out << prefix << "window.width " << m.window.width << "\n"
        << prefix << "window.height " << m.window.height << "\n"
        << prefix << "framebuffer.width " << m.framebuffer.width << "\n"
        << prefix << "drawable.width " << m.drawable.width << "\n"
        << prefix << "frame.width " << m.frame.width << "\n"
        << prefix << "frame.height " << m.frame.height << "\n"
        << prefix << "label.width " << m.labelSize.width << "\n"
        << prefix << "label.height " << m.labelSize.height << "\n"
        << prefix << "glyph.shown " << m.shownGlyphRows << "\n"
        << prefix << "glyph.atlas " << m.atlasGlyphRows << "\n"
        << prefix << "system.height " << m.systemLabelSize.height << "\n"
        << prefix << "system.bitmap " << m.systemBitmapRows << "\n";
}

Report readReport(const std::string& path)
{
    Report report;
    std::ifstream file(path);
    std::string key;
    float value = 0.0f;
    while (file >> key >> value) {
        report[key] = value;
    }
    return report;
}

// Runs one density's session and gives its report; empty when it failed.
Report runSession(const test::TempFolder& folder, int dotsPerInch)
{
    const std::string path = folder / ("density-" + std::to_string(dotsPerInch) + ".txt");
    setenv(kDensityReportVariable, path.c_str(), 1);
    setenv(kDensityVariable, std::to_string(dotsPerInch).c_str(), 1);
    const int status = test::runUnderVirtualDisplay(kDensitySessionVariable, "WindowDensityTest.*");
    unsetenv(kDensityReportVariable);
    unsetenv(kDensityVariable);
    EXPECT_EQ(status, 0) << "the session at " << dotsPerInch << " dpi";
    return status == 0 ? readReport(path) : Report();
}

// The session itself, in a display of its own (never one that was there
// already: it sets the display's resources).
void runDensitySession()
{
    const int dotsPerInch = std::atoi(std::getenv(kDensityVariable));
    ASSERT_TRUE(test::setDisplayDotsPerInch(dotsPerInch));
    const bool usual = dotsPerInch == 96;
    int result = -1;
    DensityApplication application(usual);
    {
        AutoreleasePool pool;
        result = application.run();
    }
    mtl::waitForAllCommandBuffers();
    backend::DeviceMTL::clearCurrentDrawable();
    backend::Device::setInstance(nullptr);
    ASSERT_EQ(result, 0);
    const Size window = application.moved.window.width > 0 ? application.moved.window : application.opened.window;
    if (!application.shown.empty()) {
        test::savePNG("window_density_" + std::to_string(dotsPerInch) + (usual ? "_moved" : ""),
                      application.shown.data(), static_cast<size_t>(window.width), static_cast<size_t>(window.height));
    }
    std::ofstream report(std::getenv(kDensityReportVariable));
    writeMeasure(report, "opened.", application.opened);
    if (usual) {
        writeMeasure(report, "moved.", application.moved);
        const DensityApplication::Marks& marks = application.marks;
        report << "marks.stillBeforeMove " << marks.stillBeforeMove << "\nmarks.afterMove " << marks.afterMove
               << "\nmarks.stillBeforeResize " << marks.stillBeforeResize << "\nmarks.afterResize " << marks.afterResize
               << "\n";
    }
    report << "touch.x " << application.touchedAt.x << "\ntouch.y " << application.touchedAt.y << "\n";
}

TEST(WindowDensityTest, AWindowKeepsItsPointsAndDrawsAtTheScreensDensity)
{
    if (std::getenv(kDensitySessionVariable)) {
        runDensitySession();
        return;
    }
    const test::TempFolder folder;
    Report usual = runSession(folder, 96);
    Report between = runSession(folder, 144);
    Report dense = runSession(folder, 192);
    ASSERT_FALSE(usual.empty());
    ASSERT_FALSE(between.empty());
    ASSERT_FALSE(dense.empty());

    const struct {
        const char* name;
        Report* report;
        float scale;
    } screens[] = {{"96 dpi", &usual, 1.0f}, {"144 dpi", &between, 1.5f}, {"192 dpi", &dense, 2.0f}};
    const float glyph = usual["opened.glyph.shown"];
    EXPECT_GT(glyph, 20.0f);
    EXPECT_GT(usual["opened.system.bitmap"], 20.0f);
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        Report& report = *screen.report;
        // The same frame in points; the window, its framebuffer and the
        // drawable the renderer draws into in pixels.
        EXPECT_EQ(report["opened.window.width"], 480.0f * screen.scale);
        EXPECT_EQ(report["opened.window.height"], 320.0f * screen.scale);
        EXPECT_EQ(report["opened.frame.width"], 480.0f);
        EXPECT_EQ(report["opened.frame.height"], 320.0f);
        EXPECT_EQ(report["opened.framebuffer.width"], report["opened.window.width"]);
        EXPECT_EQ(report["opened.drawable.width"], report["opened.window.width"]);

        // The glyph takes the scale's pixels, on the screen and in the
        // atlas it is drawn from (rasterised at the scale, not stretched);
        // the system font's bitmap too; both labels keep their size in
        // points.
        EXPECT_NEAR(report["opened.glyph.shown"], screen.scale * glyph, 2.0f);
        EXPECT_NEAR(report["opened.glyph.atlas"], screen.scale * usual["opened.glyph.atlas"], 2.0f);
        EXPECT_NEAR(report["opened.system.bitmap"], screen.scale * usual["opened.system.bitmap"], 2.0f);
        EXPECT_NEAR(report["opened.label.width"], usual["opened.label.width"], 1.0f);
        EXPECT_NEAR(report["opened.label.height"], usual["opened.label.height"], 1.0f);
        EXPECT_NEAR(report["opened.system.height"], usual["opened.system.height"], 1.5f);

        // The click at the target's centre on the screen lands there.
        EXPECT_NEAR(report["touch.x"], kTarget.getMidX(), 1.0f);
        EXPECT_NEAR(report["touch.y"], kTarget.getMidY(), 1.0f);
    }

    // Moved to a screen of scale 2, the window becomes the one opened there.
    EXPECT_EQ(usual["moved.window.width"], 960.0f);
    EXPECT_EQ(usual["moved.window.height"], 640.0f);
    EXPECT_EQ(usual["moved.drawable.width"], 960.0f);
    EXPECT_EQ(usual["moved.frame.width"], 480.0f);
    EXPECT_EQ(usual["moved.frame.height"], 320.0f);
    EXPECT_NEAR(usual["moved.glyph.shown"], dense["opened.glyph.shown"], 1.0f);
    EXPECT_EQ(usual["moved.glyph.atlas"], dense["opened.glyph.atlas"]);
    EXPECT_EQ(usual["moved.system.bitmap"], dense["opened.system.bitmap"]);

    // A still window draws nothing until the move, or a resize, asks for
    // the frame that shows the window at its new density or size.
    EXPECT_EQ(usual["marks.stillBeforeMove"], 1.0f);
    EXPECT_EQ(usual["marks.afterMove"], 1.0f) << "the move to a denser screen marks the frame";
    EXPECT_EQ(usual["marks.stillBeforeResize"], 1.0f);
    EXPECT_EQ(usual["marks.afterResize"], 1.0f) << "a resize marks the frame";
}

} // namespace
