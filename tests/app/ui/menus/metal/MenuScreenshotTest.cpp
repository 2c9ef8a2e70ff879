#include "../../../../engine/2d/metal/NodeDrawing.h"
#include "../../../../engine/base/DirectorStage.h"
#include "../../../../support/KeptSearchPaths.h"
#include "../../../../support/MenusOnScene.h"

#include "../../../../support/FileModes.h"
#include "../../../../support/RunCommand.h"
#include "../../../../support/TempFolder.h"
#include "../../../history/ScratchMount.h"

#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "services/AppFiles.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewBar.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/Screenshot.h"
#include "ui/menus/SettingsMenu.h"
#include "ui/scene/main/ScreenLog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new kite::test::MetalEnvironment);

using kite::Rect;
using kite::Vec2;
using kite::test::Pixel;
using kite::test::python;
using kite::test::runCommand;

constexpr int kWidth = 480;
constexpr int kHeight = 320;
// What the scene shows under the menus and alerts.
const kite::Color4B kViewColour(40, 120, 200, 255);

// A menu of the common widgets: a title, a segmented control with the
// middle segment chosen, buttons (one chosen, one disabled) and a slider.
class SampleMenu : public MenuLayer {
public:
    static SampleMenu* create() { return createNode<SampleMenu>(); }
    bool init() override
    {
        if (!MenuLayer::init()) {
            return false;
        }
        addContent(createLabel("Spectrum", 10));
        kite::ui::Layout* segments = createHorizontalLayout();
        const std::vector<std::string> titles{"Raw", "Average", "Max hold"};
        for (size_t i = 0; i < titles.size(); ++i) {
            kite::ui::Button* segment =
                createSegmentButton(titles[i], i == 0 ? 0 : (i + 1 == titles.size() ? 2 : 1), 10);
            if (i == 1) {
                setSegmentSelected(segment, true);
            }
            segments->addChild(segment);
        }
        addContent(segments);
        kite::ui::Layout* buttons = createHorizontalLayout();
        kite::ui::Button* hold = createButton("Hold", 10);
        setButtonSelected(hold, true);
        buttons->addChild(hold);
        buttons->addChild(createButton("Clear", 10));
        kite::ui::Button* grab = createButton("Grab", 10);
        disableButton(grab);
        buttons->addChild(grab);
        addContent(buttons);
        kite::ui::Layout* sliderRow = createHorizontalLayout();
        sliderRow->addChild(createLabel("Decay", 10));
        kite::ui::Slider* slider = createSlider();
        slider->setPercent(70);
        setWidgetWidth(slider, 200);
        sliderRow->addChild(slider);
        addContent(sliderRow);
        return true;
    }
};

// The menus and alerts drawn by the director's renderer (their clipping
// goes through it) into a 480 x 320 drawable, over a scene the director
// runs in a view of the same size.
class MenuScreenshotTest : public kite::test::NodeDrawingOf<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        NodeDrawingOf::SetUp();
        files->addSearchPath(std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd");
        files->addSearchPath(SCOUT_RESOURCE_ROOT);
        state.displayClass = 3;
        kite::Director* director = kite::Director::getInstance();
        director->setOpenGLView(kite::test::HeadlessView::create(kWidth, kHeight));
        directorRenderer = director->getRenderer();
        directorRenderer->setViewPort(0, 0, kWidth, kHeight);
        scene = kite::Scene::create();
        scene->addChild(kite::LayerColor::create(kViewColour));
        director->runWithScene(scene);
        director->mainLoop();
    }

    void TearDown() override
    {
        controller->removeAllMenus();
        kite::test::hideMenus();
        kite::Director* director = kite::Director::getInstance();
        kite::FontAtlasCache::purgeCachedData();
        kite::FontFreeType::shutdownFreeType();
        director->getTextureCache()->removeAllTextures();
        state.displayClass = displayClassBefore;
        tearDownWithTheDirector();
    }

    void advance(float seconds)
    {
        for (float t = 0.0f; t <= seconds; t += 1.0f / 60.0f) {
            kite::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        }
    }

    std::vector<unsigned char> screenshot(const std::string& name)
    {
        kite::Director* director = kite::Director::getInstance();
        director->loadMatrix(kite::MatrixStackType::MATRIX_STACK_PROJECTION, projection());
        directorRenderer->beginFrame();
        directorRenderer->clear(kite::ClearFlag::ALL, kite::Color4F(0, 0, 0, 1), 1.0f, 0, -10000);
        scene->visit(directorRenderer, kite::Mat4::IDENTITY, kite::Node::TRANSFORM_DIRTY_FLAG);
        std::vector<unsigned char> captured;
        kite::CaptureScreenCallbackCommand capture;
        capture.init(FLT_MAX);
        capture.func = [&](const unsigned char* pixels, int width, int height) {
            if (pixels && width == kWidth && height == kHeight) {
                captured.assign(pixels, pixels + width * height * 4);
            }
        };
        directorRenderer->addCommand(&capture);
        directorRenderer->render();
        directorRenderer->endFrame();
        ::mtl::waitForAllCommandBuffers();
        EXPECT_EQ(captured.size(), static_cast<size_t>(kWidth * kHeight * 4));
        if (captured.size() == static_cast<size_t>(kWidth * kHeight * 4)) {
            kite::test::savePNG(name, captured.data(), kWidth, kHeight);
        } else {
            captured.assign(static_cast<size_t>(kWidth * kHeight * 4), 0);
        }
        return captured;
    }

    static kite::Mat4 projection()
    {
        kite::Mat4 m;
        kite::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &m);
        return m;
    }

    // The colour channels only: what the blend leaves in the drawable's
    // alpha is no part of the picture.
    static Pixel opaque(Pixel p)
    {
        p[3] = 255;
        return p;
    }

    // colour over the view at alpha / 255.
    static Pixel over(const kite::Color4B& colour, int alpha)
    {
        auto mix = [&](int top, int below) { return (top * alpha + below * (255 - alpha) + 127) / 255; };
        return {mix(colour.r, kViewColour.r), mix(colour.g, kViewColour.g), mix(colour.b, kViewColour.b), 255};
    }

    // The settings menu, opened from its toolbar button's place.
    MenuLayer* openSettingsMenu()
    {
        kite::test::showMenusOn(scene);
        controller->showMenu(9, Rect(300, 0, 100, 40));
        advance(0.6f);
        return controller->getMenus().empty() ? nullptr : controller->getMenus().back();
    }

    AppState& state = *AppState::getInstance();
    const int displayClassBefore = state.displayClass;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    kite::test::KeptSearchPaths keptPaths;
    MenuController* controller = MenuController::getInstance();
    kite::Renderer* directorRenderer = nullptr;
    kite::Scene* scene = nullptr;
};

TEST_F(MenuScreenshotTest, MenuOverTheDimBackdrop)
{
    kite::test::showMenusOn(scene);
    SampleMenu* menu = SampleMenu::create();
    ASSERT_NE(menu, nullptr);
    controller->addMenu(menu, Rect(200, 0, 80, 40));
    advance(0.6f);
    ASSERT_EQ(menu->getPosition(), Vec2(240 - 192, 40));
    const std::vector<unsigned char> image = screenshot("menu_over_backdrop");
    // The view under the backdrop, dimmed by (25, 25, 25) at 217.
    const Pixel dim = over(kite::Color4B(25, 25, 25, 255), 217);
    EXPECT_TRUE(near(opaque(at(image, 10, 300)), dim, 3));
    EXPECT_TRUE(near(opaque(at(image, 470, 20)), dim, 3));
    // The panel covers its rectangle and nothing of the view shows through.
    const float top = menu->getPositionY() + menu->getContentSize().height;
    EXPECT_FALSE(near(opaque(at(image, 60, 45)), dim, 3));
    EXPECT_FALSE(near(opaque(at(image, 420, static_cast<int>(top) - 4)), dim, 3));
    EXPECT_TRUE(near(opaque(at(image, 240, static_cast<int>(top) + 4)), dim, 3));
}

TEST_F(MenuScreenshotTest, AlertWithThreeButtons)
{
    AlertViewLayer* alert =
        AlertViewLayer::create("Delete capture?", "The capture file is removed from the application folder.", "Cancel",
                               {"Delete", "Keep a copy"});
    ASSERT_NE(alert, nullptr);
    alert->show();
    ASSERT_EQ(alert->getParent(), scene);
    advance(0.4f);
    const std::vector<unsigned char> image = screenshot("alert_three_buttons");
    // The window dimmed by black at 127 around the panel.
    const Pixel dim = over(kite::Color4B(0, 0, 0, 255), 127);
    EXPECT_TRUE(near(opaque(at(image, 2, 2)), dim, 3));
    EXPECT_TRUE(near(opaque(at(image, 477, 317)), dim, 3));
    EXPECT_FALSE(near(opaque(at(image, 240, 160)), dim, 3)) << "the panel in the middle";
}

// Two wheels: a value and its unit.
struct SpanRows : PickerViewDataSource {
    int numberOfComponents() override { return 2; }
    int numberOfRowsInComponent(int column) override { return column == 0 ? 10 : 3; }
    std::string titleForRow(int column, int row) override
    {
        static const char* const units[] = {"ms", "s", "min"};
        return column == 0 ? std::to_string((row + 1) * 5) : units[row];
    }
    int colorForRow(int column, int row) override
    {
        return column == 1 && row == 2 ? 0xffc040 : PickerViewDataSource::colorForRow(column, row);
    }
};

TEST_F(MenuScreenshotTest, PickerOverItsMenu)
{
    kite::test::showMenusOn(scene);
    controller->addMenu(SampleMenu::create(), Rect(200, 0, 80, 40));
    advance(0.6f);
    SpanRows rows;
    PickerViewMenu* picker = PickerViewMenu::create();
    picker->setDataSource(&rows);
    controller->addMenu(picker, Rect::ZERO);
    picker->setSelectedRows({3, 1});
    advance(0.6f);
    const std::vector<unsigned char> image = screenshot("picker_over_menu");
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{3, 1}));
    // The band across the middle of the wheels: the blue at half alpha.
    const float middle = picker->getPositionY() + 5 + PickerViewMenu::frameHeight(5, 16) / 2;
    const Pixel band = opaque(at(image, static_cast<int>(picker->getPositionX()) + 8, static_cast<int>(middle)));
    EXPECT_GT(band[2], band[0] + 40) << "blue band at the left margin";
    controller->removeAllMenus();
}

} // namespace

TEST_F(MenuScreenshotTest, SettingsMenuOverTheView)
{
    auto* menu = dynamic_cast<SettingsMenu*>(openSettingsMenu());
    ASSERT_NE(menu, nullptr);
    const std::vector<unsigned char> image = screenshot("settings_menu");
    // The lines button is chosen: its title is drawn in the chosen colour.
    kite::ui::Button* lines = menu->findButton("lines");
    const kite::Rect box = lines->getBoundingBox();
    const kite::Vec2 corner = lines->getParent()->convertToWorldSpace(box.origin);
    const Pixel inside =
        opaque(at(image, static_cast<int>(corner.x + 3), static_cast<int>(corner.y + box.size.height / 2)));
    EXPECT_NE(inside, over(kite::Color4B(25, 25, 25, 255), MenuController::kBackdropAlpha));
}

TEST_F(MenuScreenshotTest, AMenuTallerThanItsPanelShowsItsScrollBarBeforeAnyScroll)
{
    // The settings menu in a window too short for its rows.
    MenuLayer* menu = openSettingsMenu();
    ASSERT_NE(menu, nullptr);
    kite::ui::ScrollView* view = menu->getScrollView();
    ASSERT_GT(view->getInnerContainerSize().height, view->getContentSize().height) << "the menu scrolls";
    kite::Node* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    const std::vector<unsigned char> image = screenshot("settings_menu_scrolls");
    // The bar stands against the scroll view's right edge, over the rows,
    // from the first frame: hiding it changes the pixels along it.
    const kite::Vec2 foot = bar->convertToWorldSpace(kite::Vec2::ZERO);
    const kite::Rect panel(view->convertToWorldSpace(kite::Vec2::ZERO), view->getContentSize());
    EXPECT_NEAR(foot.x, panel.getMaxX() - 2.0f, 0.5f) << "2 points in from the edge";
    bar->setVisible(false);
    kite::Director::getInstance()->setNeedsDraw();
    const std::vector<unsigned char> without = screenshot("settings_menu_scrolls_without_bar");
    int changed = 0;
    int lighter = 0;
    int standsOut = 0;
    for (int y = static_cast<int>(panel.getMinY()) + 12; y < static_cast<int>(panel.getMaxY()) - 12; ++y) {
        const Pixel on = opaque(at(image, static_cast<int>(foot.x), y));
        const Pixel off = opaque(at(without, static_cast<int>(foot.x), y));
        const int brighter = (on[0] + on[1] + on[2]) - (off[0] + off[1] + off[2]);
        changed += on != off ? 1 : 0;
        lighter += brighter > 0 ? 1 : 0;
        // A bar that tells the rows' edges apart from itself: a person sees
        // it at a glance, where a faint one passes for a border.
        standsOut += brighter >= 3 * 80 ? 1 : 0;
    }
    const int along = static_cast<int>(panel.size.height) - 24;
    EXPECT_GT(changed, along / 4) << "of " << along << " pixels along the track";
    EXPECT_EQ(lighter, changed) << "a light bar over the dark panel";
    EXPECT_EQ(standsOut, changed) << "each of its pixels well lighter than what it covers";
}

// Runs the director's frames until done(), for at most a minute.
template <typename Done>
void framesUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        kite::Director::getInstance()->drawScene();
        ::mtl::waitForAllCommandBuffers();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string pillowSizeAndPixel(const std::string& path, int x, int y)
{
    bool ok = false;
    const std::string out = runCommand(std::string(python()) + " -c \"from PIL import Image; im = Image.open('" + path +
                                           "').convert('RGB'); print(im.size, im.getpixel((" + std::to_string(x) +
                                           ", " + std::to_string(y) + ")))\"",
                                       &ok);
    EXPECT_TRUE(ok) << out;
    return out;
}

TEST_F(MenuScreenshotTest, TheScreenshotButtonSavesTheWindowWithoutTheMenus)
{
    kite::test::TempFolder home;
    // The folder and the shot show the site's networks: the owner's only,
    // whatever the umask.
    const kite::test::ScopedUmask permissive(022);
    const std::string writableBefore = files->getWritablePath();
    files->setWritablePath(home.path() + "/");
    const std::string folder = appDataDirectory();
    EXPECT_EQ(kite::test::permissionBits(folder), kite::test::FileMode(0700));
    kite::test::showMenusOn(scene);
    controller->showMenu(9, Rect(300, 0, 100, 40));
    advance(0.6f);
    auto* menu = dynamic_cast<SettingsMenu*>(controller->getMenus().back());
    ASSERT_NE(menu, nullptr);
    const kite::Vec2 middle =
        menu->convertToWorldSpace(kite::Vec2(menu->getContentSize().width / 2, menu->getContentSize().height / 2));

    menu->pressScreenshot();
    const auto shots = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".png" && entry.file_size() > 0)
                names.push_back(entry.path().string());
        return names;
    };
    framesUntil([&] { return shots().size() == 1 && menu->getOpacity() == 255; });
    ASSERT_EQ(shots().size(), 1u);
    const std::string shot = shots().front();
    EXPECT_EQ(std::filesystem::path(shot).filename().string().rfind("Tobrelin_", 0), 0u);
    EXPECT_EQ(std::filesystem::path(shot).filename().string().size(),
              std::string("Tobrelin_20240131_235959.png").size());
    // The window's size, and the view where the menu stood.
    EXPECT_EQ(pillowSizeAndPixel(shot, static_cast<int>(middle.x), kHeight - static_cast<int>(middle.y)),
              "(480, 320) (40, 120, 200)\n");
    EXPECT_EQ(menu->getOpacity(), 255) << "the menu is back after the capture";
    EXPECT_EQ(kite::test::permissionBits(shot), kite::test::FileMode(0600));
    runCommand("cp '" + shot + "' '" + KITE_BINARY_DIR + "/tests/settings_menu_screenshot.png'");

    // Two shots in one second: two files.
    const std::time_t second = std::time(nullptr) - 3600;
    const std::string name = screenshotFileName(second);
    std::vector<bool> written;
    const auto note = [&written](bool saved) { written.push_back(saved); };
    ASSERT_TRUE(captureScreenshot(folder, second, note));
    framesUntil([&] { return written.size() == 1; });
    ASSERT_TRUE(captureScreenshot(folder, second, note));
    framesUntil([&] { return written.size() == 2; });
    EXPECT_EQ(written, (std::vector<bool>{true, true}));
    EXPECT_EQ(shots().size(), 3u);
    const std::string second2 = folder + name.substr(0, name.size() - 4) + "_2.png";
    EXPECT_EQ(pillowSizeAndPixel(folder + name, 2, 2).substr(0, 10), "(480, 320)");
    EXPECT_EQ(pillowSizeAndPixel(second2, 2, 2).substr(0, 10), "(480, 320)");
    files->setWritablePath(writableBefore);
}

// Pixels of two pictures of the same size whose colours differ by more than
// 3 in a channel; -1 when the sizes differ or either cannot be read.
int pixelsApart(const std::string& path, const std::string& reference)
{
    bool ok = false;
    const std::string out = runCommand(
        std::string(python()) +
            " -c \"import sys; from PIL import Image; a = Image.open(sys.argv[1]).convert('RGB'); b = "
            "Image.open(sys.argv[2]).convert('RGB'); print(sum(1 for p, q in zip(a.getdata(), b.getdata()) if "
            "max(abs(x - y) for x, y in zip(p, q)) > 3) if a.size == b.size else -1)\" '" +
            path + "' '" + reference + "'",
        &ok);
    EXPECT_TRUE(ok) << out;
    return ok ? std::atoi(out.c_str()) : -1;
}

// A second press while the first shot is being taken (0.3 s later, on the
// scene's own clock) is taken after it, before the menus come back: both
// pictures are the window without the menu, the dimming or the toolbar.
// Two sequences of their own saved the first one's menu over the dimmed
// window in the second picture.
TEST_F(MenuScreenshotTest, ASecondPressDuringAShotSavesTheWindowWithoutTheMenuToo)
{
    kite::test::TempFolder home;
    const std::string writableBefore = files->getWritablePath();
    files->setWritablePath(home.path() + "/");
    const std::string folder = appDataDirectory();
    auto* log = new ScreenLog;
    log->setLevelMask(31);
    state.screenLog = log;
    auto* menu = dynamic_cast<SettingsMenu*>(openSettingsMenu());
    ASSERT_NE(menu, nullptr);

    kite::Director* director = kite::Director::getInstance();
    kite::test::ManualClock clock;
    clock.now = std::chrono::steady_clock::now();
    clock.install(director);
    const auto frame = [&] {
        clock.advance(std::chrono::microseconds(16'667));
        director->drawScene();
        ::mtl::waitForAllCommandBuffers();
    };
    const auto shots = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".png" && entry.file_size() > 0)
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    menu->pressScreenshot();
    for (int i = 0; i < 18; ++i)
        frame();
    menu->pressScreenshot();
    // Until the menu is back with both shots written or one said not to
    // be; the files are written off the main thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(menu->getOpacity() == 255 && (shots().size() == 2 || log->lineCount() > 0)) &&
           std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::list<std::string> said = log->lineTexts();
    state.screenLog = nullptr;
    log->release();
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_EQ(menu->getOpacity(), 255) << "the menu is back after both";
    const std::vector<std::string> saved = shots();
    ASSERT_EQ(saved.size(), 2u);
    // Shots of one second: the second one takes "_2" (a second may also
    // have begun between the two).
    const std::string stamped = std::filesystem::path(saved[0]).stem().string();
    if (std::filesystem::path(saved[1]).filename().string().rfind(stamped, 0) == 0) {
        EXPECT_EQ(std::filesystem::path(saved[1]).filename().string(), stamped + "_2.png");
    }
    for (const std::string& shot : saved)
        EXPECT_EQ(kite::test::permissionBits(shot), kite::test::FileMode(0600));

    // The window as the capture shows it: no menu, and the toolbar aside.
    controller->removeAllMenus();
    controller->hideForCapture();
    for (int i = 0; i < 3; ++i)
        frame(); // the toolbar's handle turns its arrow a frame after the slide
    screenshot("screenshot_reference");
    controller->restoreAfterCapture();
    const std::string reference = std::string(KITE_BINARY_DIR) + "/tests/screenshot_reference.png";
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(pixelsApart(saved[i], reference), 0) << "picture " << i + 1;
        runCommand("cp '" + saved[i] + "' '" + KITE_BINARY_DIR + "/tests/second_press_screenshot_" +
                   std::to_string(i + 1) + ".png'");
    }
    files->setWritablePath(writableBefore);
}

// A screenshot that cannot be written (a full disk) is said on the
// on-screen log, naming the folder and the system's reason, so that no one
// takes it for taken; no file is left behind.
TEST_F(MenuScreenshotTest, AScreenshotThatCannotBeWrittenIsSaidOnTheScreen)
{
    kite::test::TempFolder home;
    const std::string writableBefore = files->getWritablePath();
    files->setWritablePath(home.path() + "/");
    const std::string folder = appDataDirectory();
    ScratchMount disk(folder, 64 << 10);
    if (!disk.mounted()) {
        files->setWritablePath(writableBefore);
        GTEST_SKIP() << disk.reason();
    }
    disk.fill("filler");
    auto* log = new ScreenLog;
    log->setLevelMask(31);
    state.screenLog = log;
    kite::test::showMenusOn(scene);
    controller->showMenu(9, Rect(300, 0, 100, 40));
    advance(0.6f);
    auto* menu = dynamic_cast<SettingsMenu*>(controller->getMenus().back());
    ASSERT_NE(menu, nullptr);
    menu->pressScreenshot();
    framesUntil([&] { return log->lineCount() > 0 && menu->getOpacity() == 255; });
    const std::list<std::string> shown = log->lineTexts();
    state.screenLog = nullptr;
    log->release();
    files->setWritablePath(writableBefore);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(),
              "The screenshot could not be saved in " + folder + ". Check the free disk space and try again.");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "filler") << "nothing is left but the filler";
}
