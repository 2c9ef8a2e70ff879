// What the application changes on screen reaches it by the next pass the
// director draws, and nothing else draws: each view runs on the director's
// own frames (its updates, the pass decision, the visit) over a view without
// a window, drawn on the GPU. Every drawn pass is read back; a change is
// right when the pass after it is drawn, shows something new, and equals a
// redraw forced afterwards, pixel for pixel.
#include "../../../../../engine/2d/metal/NodeDrawing.h"
#include "../../../../../engine/base/DirectorStage.h"
#include "../../../../../support/MenusOnScene.h"
#include "../../ViewResources.h"
#include "DemoFeed.h"

#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/Configuration.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerCustom.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/Button.h"
#include "ui/dialogs/MenuController.h"
#include "ui/menus/SettingsMenu.h"
#include "ui/scene/main/ScreenLog.h"
#include "ui/scene/replay/PlayMenuBar.h"
#include "ui/scene/toolbar/MenuBar.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"
#include "ui/views/power/PowerLayer.h"
#include "ui/views/power/PowerTrace.h"
#include "ui/views/spectrum/RssiLayer.h"
#include "ui/views/spectrum/SpectrumMeasureLayer.h"
#include "ui/views/waterfall/WaterfallLayer.h"
#include "ui/views/waterfall/WaterfallThresholdAndTouchLayer.h"

#include "renderer/backend/metal/CommandBufferMTL.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The program's Metal environment is registered once, by another file.

using Image = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// The bound on waiting for a view to settle or for a timed change; far
// above what any of them takes on a loaded machine.
constexpr auto kSettleBound = std::chrono::seconds(30);
constexpr float kFrameStep = 1.0f / 60.0f;

// The replay clock and range, put back for the tests after one that moves
// them; out of replay.
struct KeptClock {
    AppState& state;
    const AppState::TimelineWindow window = state.timelineWindow();
    const int64_t selectionStart = state.selectionStart;
    const int64_t selectionEnd = state.selectionEnd;
    ~KeptClock()
    {
        state.captureReplayMode = false;
        state.setTimeline(window.start, window.end, true, window.spanMs);
        state.playPosition = window.playPosition;
        state.selectionStart = selectionStart;
        state.selectionEnd = selectionEnd;
    }
};

class ViewFrameMarksTest : public kite::test::NodeDrawingOf<512, 256> {
protected:
    void SetUp() override
    {
        NodeDrawingOf::SetUp();
        kite::Configuration::getInstance()->setValue("max_texture_size", kite::Value(2048));
        feed = std::make_unique<DemoFeed>(0);
        kite::Director* director = kite::Director::getInstance();
        view = kite::test::HeadlessView::create(kWidth, kHeight);
        director->setOpenGLView(view);
        kite::Renderer* drawing = director->getRenderer();
        drawing->setViewPort(0, 0, kWidth, kHeight);
        drawing->setScissorRect(0, 0, kWidth, kHeight);
        // Each pass the director draws is read back after its visit.
        afterVisit = director->getEventDispatcher()->addCustomEventListener(
            kite::Director::EVENT_AFTER_VISIT, [this, drawing](kite::EventCustom*) {
                capture.init(FLT_MAX);
                capture.func = [this](const unsigned char* pixels, int width, int height) {
                    if (pixels && width == kWidth && height == kHeight)
                        drawn.assign(pixels, pixels + width * height * 4);
                };
                drawing->addCommand(&capture);
            });
        scene = kite::Scene::create();
        director->runWithScene(scene);
        pass(0.0f);
    }

    void TearDown() override
    {
        kite::Director* director = kite::Director::getInstance();
        director->getEventDispatcher()->removeEventListener(afterVisit);
        MenuController::getInstance()->removeAllMenus();
        kite::test::hideMenus();
        scene->removeAllChildrenWithCleanup(true);
        feed.reset();
        tearDownWithTheDirector();
    }

    // One pass of the director; whether it drew and presented a frame
    // (then read back into drawn).
    bool pass(float dt = kFrameStep)
    {
        drawn.clear();
        const int before = view->swaps;
        kite::Director::getInstance()->mainLoop(dt);
        ::mtl::waitForAllCommandBuffers();
        const bool presented = view->swaps > before;
        EXPECT_EQ(presented, !drawn.empty()) << "a presented pass is read back";
        return presented;
    }

    // The frame a pass shows when told to draw whatever changed.
    Image forcedRedraw()
    {
        kite::Director::setNeedsDraw();
        EXPECT_TRUE(pass(0.0f));
        return drawn;
    }

    // Passes at the frame rate until one draws nothing.
    ::testing::AssertionResult settle()
    {
        const auto end = Clock::now() + kSettleBound;
        while (Clock::now() < end)
            if (!pass())
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "every pass drew for " << kSettleBound.count() << " s";
    }

    // The demo's given time, with a pass after each tick, then settled.
    void play(int64_t milliseconds)
    {
        feed->play(milliseconds, [this] { pass(0.05f); });
        ASSERT_TRUE(settle());
    }

    // The demo's ticks, with no pass between, until a new 2.4 GHz sweep is
    // in the state.
    void nextSweep()
    {
        const SweepHistory& sweeps = state.bands[slotIndex(BandSlot::Ghz2p4)].sweeps;
        const auto newest = [&sweeps] { return sweeps.size() == 0 ? 0 : sweeps.serial(sweeps.size() - 1); };
        const uint64_t before = newest();
        // The monitor loads every other tick.
        for (int step = 0; step < 100 && newest() == before; ++step)
            feed->play(100, [] {});
        ASSERT_NE(newest(), before) << "the demo sent a sweep";
    }

    // The replay stepped on until a step stores a sweep.
    void replayToTheNextSweep()
    {
        for (int step = 0; step < 20; ++step)
            if (feed->replayStep(100) > 0)
                return;
        ADD_FAILURE() << "no sweep in 2 s of the capture";
    }

    // Passes that follow the steady clock, until done() holds after one;
    // what the last drawn pass showed, and how many passes drew.
    struct Timed {
        bool done = false;
        int drawnPasses = 0;
        Image last;
    };
    Timed passesUntil(const std::function<bool()>& done)
    {
        Timed timed;
        const auto end = Clock::now() + kSettleBound;
        auto previous = Clock::now();
        while (Clock::now() < end && !timed.done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            if (pass(std::chrono::duration<float>(now - previous).count())) {
                ++timed.drawnPasses;
                timed.last = drawn;
            }
            previous = now;
            timed.done = done();
        }
        return timed;
    }

    // The pixels that differ between two frames.
    static size_t differing(const Image& a, const Image& b)
    {
        if (a.size() != b.size())
            return std::max(a.size(), b.size()) / 4;
        size_t count = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
            count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
        return count;
    }

    // A change drawn by the pass after it as a forced redraw draws it, and
    // no pass after that draws; the pixels it changed on screen.
    size_t drawnByTheNextPass(const std::function<void()>& change)
    {
        EXPECT_TRUE(settle());
        const Image before = forcedRedraw();
        EXPECT_FALSE(pass()) << "settled";
        change();
        if (!pass()) {
            ADD_FAILURE() << "the change did not mark the next pass";
            return 0;
        }
        const Image shown = drawn;
        EXPECT_EQ(differing(shown, forcedRedraw()), 0u) << "drawn as a full redraw draws it";
        EXPECT_FALSE(pass()) << "nothing else draws";
        return differing(shown, before);
    }

    // The 2.4 GHz spectrum with these traces (by default raw and max hold
    // over the heat map).
    RssiLayer* spectrumOnStage(std::array<TraceWave, 3> waves = {TraceWave::raw, TraceWave::maxHold,
                                                                 TraceWave::heatMap})
    {
        state.spectrumSettings.traceWave = waves;
        RssiLayer* layer = onStage(RssiLayer::create(state));
        if (layer) {
            layer->setShowsSubGHzBand(false);
            layer->setShows5GHzBand(false);
            layer->setShows6EBand(false);
            layer->redrawTraces();
        }
        return layer;
    }

    // The toolbar on the scene with its capture panel open; null without
    // one.
    PlayMenuBar* capturePanelShown()
    {
        kite::test::showMenusOn(scene);
        MenuBar* menuBar = kite::test::shownToolbar();
        if (!menuBar)
            return nullptr;
        menuBar->hideBusyIndicator();
        menuBar->openCapturePanel(false);
        return menuBar->playMenuBar();
    }

    template <typename T>
    T* onStage(T* layer)
    {
        EXPECT_NE(layer, nullptr);
        if (layer) {
            layer->setContentSize(kite::Size(kWidth, kHeight));
            scene->addChild(layer);
        }
        return layer;
    }

    AppState& state = *AppState::getInstance();
    std::unique_ptr<DemoFeed> feed;
    kite::test::HeadlessView* view = nullptr;
    kite::Scene* scene = nullptr;
    kite::EventListenerCustom* afterVisit = nullptr;
    kite::CaptureScreenCallbackCommand capture;
    Image drawn;
};

TEST_F(ViewFrameMarksTest, ANewSweepIsOnScreenByTheNextPassInTheSpectrumAndTheWaterfall)
{
    const std::vector<std::pair<const char*, std::function<kite::Node*()>>> views{
        // The traces and the heat map each on their own: each is drawn from
        // a node of its own kind (a draw node, a texture).
        {"spectrum traces",
         [this]() -> kite::Node* {
             return spectrumOnStage({TraceWave::raw, TraceWave::maxHold, TraceWave::none});
         }},
        {"spectrum heat map",
         [this]() -> kite::Node* {
             return spectrumOnStage({TraceWave::heatMap, TraceWave::none, TraceWave::none});
         }},
        {"waterfall",
         [this]() -> kite::Node* {
             WaterfallLayer* layer = onStage(WaterfallLayer::create());
             layer->setShowsSubGHzBand(false);
             layer->setShows5GHzBand(false);
             layer->setShows6EBand(false);
             return layer;
         }},
    };
    for (const auto& [name, make] : views) {
        SCOPED_TRACE(name);
        kite::Node* layer = make();
        ASSERT_NE(layer, nullptr);
        play(3'000);
        // A waterfall row spans more than one sweep: not every sweep
        // changes a pixel there.
        size_t changed = 0;
        for (int sweep = 0; sweep < 3; ++sweep)
            changed += drawnByTheNextPass([this] { nextSweep(); });
        EXPECT_GT(changed, 0u) << "the sweeps are on screen";
        layer->removeFromParent();
        state.resetAllTraces(false);
        ASSERT_TRUE(settle());
    }
}

// A capture replayed: each step of the play position, playing (a pass
// between steps) or single while paused (the screen settled first), is on
// screen by the next pass.
TEST_F(ViewFrameMarksTest, AReplayStepIsOnScreenByTheNextPass)
{
    ASSERT_NE(spectrumOnStage(), nullptr);
    play(4'000);
    feed->replayRecording(3'000);
    ASSERT_TRUE(settle());
    // Playing: a step that stores sweeps is drawn by the next pass; any
    // pass that draws shows what a redraw shows.
    int stepsWithSweeps = 0;
    for (int step = 0; step < 20; ++step) {
        const size_t sweeps = feed->replayStep(100);
        const bool drew = pass();
        if (sweeps > 0) {
            ++stepsWithSweeps;
            EXPECT_TRUE(drew) << "step " << step << " stored " << sweeps << " sweeps";
        }
        if (drew) {
            EXPECT_EQ(differing(drawn, forcedRedraw()), 0u) << "step " << step << " drawn as a redraw draws it";
        }
    }
    EXPECT_GT(stepsWithSweeps, 5);
    // Paused, single steps on to the next sweep.
    size_t changed = 0;
    for (int step = 0; step < 3; ++step)
        changed += drawnByTheNextPass([this] { replayToTheNextSweep(); });
    EXPECT_GT(changed, 0u) << "the single steps are on screen";
}

// A setting changed through a menu's own path, a tap on its button, is
// drawn by the next pass in the view under the menu.
TEST_F(ViewFrameMarksTest, AMenuSettingIsOnScreenByTheNextPass)
{
    ASSERT_NE(spectrumOnStage(), nullptr);
    play(3'000);
    MenuController* menus = MenuController::getInstance();
    kite::test::showMenusOn(scene);
    // The main scene's frames show the toolbar's busy wheels only while
    // the monitor is busy; there is no monitor here.
    ASSERT_NE(kite::test::shownToolbar(), nullptr);
    kite::test::shownToolbar()->hideBusyIndicator();
    menus->showMenu(9, kite::Rect(300, 0, 100, 40));
    ASSERT_FALSE(menus->getMenus().empty());
    auto* settings = dynamic_cast<SettingsMenu*>(menus->getMenus().back());
    ASSERT_NE(settings, nullptr);
    kite::ui::Button* dots = settings->findButton("dots");
    ASSERT_NE(dots, nullptr);
    ASSERT_EQ(state.commonSettings.traceStyle, TraceStyle::lines);
    const size_t changed = drawnByTheNextPass([dots] {
        const kite::Vec2 centre =
            dots->convertToWorldSpace(kite::Vec2(dots->getContentSize().width / 2, dots->getContentSize().height / 2));
        auto* touch = new kite::Touch;
        touch->setTouchInfo(0, centre.x, kHeight - centre.y);
        for (auto code : {kite::EventTouch::EventCode::BEGAN, kite::EventTouch::EventCode::ENDED}) {
            kite::EventTouch event;
            event.setEventCode(code);
            event.setTouches({touch});
            kite::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
        }
        touch->release();
    });
    EXPECT_EQ(state.commonSettings.traceStyle, TraceStyle::dots) << "the tap reached the button";
    EXPECT_GT(changed, 100u) << "the traces are drawn as dots";
}

// The selected network's read-out follows its measured level: a level the
// scan merge changes (under the access-point lock, as the controller and
// the replay loader change it) is on screen by the next pass.
TEST_F(ViewFrameMarksTest, AReadOutValueIsOnScreenByTheNextPass)
{
    auto* office = new AccessPoint();
    office->bssid = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    office->ssidLength = 6;
    std::memcpy(office->ssid.data(), "Office", 6);
    office->band = AccessPoint::Band24Ghz;
    office->levelDbm = -67.5f;
    office->channelNoiseDbm = -80.0f;
    office->analyzed = true;
    office->grade = 75.0f;
    {
        StateLocks locks(state, StateLocks::accessPoint);
        state.accessPoints.push_back(office);
        SiteEvaluationTarget& target = state.siteEvaluationTarget;
        target.selector = 0;
        target.bssid = office->bssid;
        target.ssidLength = office->ssidLength;
        std::memcpy(target.ssid.data(), office->ssid.data(), office->ssidLength);
    }
    const float noiseFloorBefore = state.bandNoiseFloorDbm;
    state.bandNoiseFloorDbm = -95.0f;
    SpectrumMeasureLayer* readOut = onStage(SpectrumMeasureLayer::create(state));
    ASSERT_NE(readOut, nullptr);
    ASSERT_TRUE(settle());
    ASSERT_EQ(readOut->levelLabel()->getString(), "  RSSI: -67.50dBm");
    EXPECT_GT(drawnByTheNextPass([this, office] {
                  StateLocks locks(state, StateLocks::accessPoint);
                  office->levelDbm = -61.25f;
              }),
              10u);
    EXPECT_EQ(readOut->levelLabel()->getString(), "  RSSI: -61.25dBm");
    StateLocks locks(state, StateLocks::accessPoint);
    state.accessPoints.clear();
    delete office;
    state.siteEvaluationTarget = SiteEvaluationTarget{};
    state.bandNoiseFloorDbm = noiseFloorBefore;
}

// A new power trace is drawn by the next pass. Paused (no trace coming)
// the older traces' last fade steps are drawn on their own, never faster
// than the fade's bounded rate, with nothing else marking frames; what is
// left is what a redraw shows.
TEST_F(ViewFrameMarksTest, APowerTraceDrawsItsFrameAndTheFadeEndsAtABoundedRate)
{
    state.commonSettings.displayMode = DisplayMode::power;
    const float persistence = 1.0f;
    state.powerSettings.persistenceSeconds = persistence;
    onStage(PowerLayer::create());
    feed->play(3'000, [this] { pass(0.05f); });
    const float fastestGap = 1.0f / power::fadeStepsPerSecond;
    for (int trace = 0; trace < 2; ++trace) {
        SCOPED_TRACE(trace);
        if (trace > 0) {
            const Image before = forcedRedraw();
            const size_t traces = state.liveChannel.processedHistory.size();
            for (int step = 0; step < 100 && state.liveChannel.processedHistory.size() == traces; ++step)
                feed->play(100, [] {});
            ASSERT_TRUE(pass()) << "the new trace marks the next pass";
            EXPECT_GT(differing(drawn, before), 0u) << "and is drawn";
        }
        ASSERT_GT(state.liveChannel.processedHistory.size(), 1u) << "older traces to fade";
        int drawnPasses = 0;
        float sinceDrawn = 0.0f;
        float shortestGap = persistence;
        Image last;
        for (int i = 0; i < 600 && state.liveChannel.processedHistory.size() > 1; ++i) {
            sinceDrawn += kFrameStep;
            if (pass()) {
                if (drawnPasses > 0)
                    shortestGap = std::min(shortestGap, sinceDrawn);
                ++drawnPasses;
                sinceDrawn = 0.0f;
                last = drawn;
            }
        }
        EXPECT_EQ(state.liveChannel.processedHistory.size(), 1u) << "faded to the newest trace";
        EXPECT_GE(drawnPasses, 5) << "the fade goes on in steps";
        EXPECT_LE(drawnPasses, persistence * power::fadeStepsPerSecond + 2) << "at its bounded rate";
        EXPECT_GE(shortestGap, fastestGap - 1e-4f) << "never faster than its bounded rate";
        ASSERT_TRUE(settle());
        EXPECT_EQ(differing(last, forcedRedraw()), 0u) << "the fade's last frame is what a redraw shows";
        EXPECT_FALSE(pass());
    }
}

// With the capture panel open and a replay playing, the clock moves the
// play marker on every pass; on a day-long track a second is a small part
// of a pixel. A move that keeps every marker on its device pixel draws
// nothing; one of a whole pixel draws, and shows what a redraw shows.
TEST_F(ViewFrameMarksTest, OnlyAPlayMarkerMovedByAPixelDrawsTheCapturePanel)
{
    constexpr int64_t day = 86'400'000;
    const int64_t end = currentTimeMillis();
    const KeptClock keptClock{state};
    state.captureReplayMode = true;
    state.replayPaused = 0;
    state.rangeEditing = false;
    state.windowStart = end - day;
    state.windowEnd = end;
    state.selectionStart = end - day;
    state.selectionEnd = end;
    PlayMenuBar* bar = capturePanelShown();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(settle());
    const ReplayTrack& track = bar->track();
    ASSERT_GT(track.width, 20.0f);
    // The play marker on a whole pixel, mid-track: the view draws a point a
    // pixel.
    const float pixelX = std::round(track.x + track.width / 2.0f);
    const auto playAt = [&](float x) { state.playPosition = track.timeAt(x); };
    playAt(pixelX);
    ASSERT_TRUE(settle());
    const Image before = forcedRedraw();
    for (const float offset : {0.1f, 0.25f, 0.45f, -0.3f, -0.45f, 0.0f}) {
        playAt(pixelX + offset);
        EXPECT_FALSE(pass()) << "a move of " << offset << " px draws nothing";
    }
    EXPECT_EQ(differing(before, forcedRedraw()), 0u) << "the screen held what a redraw shows";
    const size_t changed = drawnByTheNextPass([&] { playAt(pixelX + 1.0f); });
    EXPECT_GT(changed, 0u) << "the marker moved on screen";
}

// A live window's first minute: the history is shorter than the 1-minute
// track, whose range marker crosses it at about 10 px a second as the
// history grows. Each pass a marker moves on screen draws only the part of
// the window the markers were and are in, and shows what a redraw shows;
// only the panel's texts, changed once a second, draw the whole window.
TEST_F(ViewFrameMarksTest, TheLivePanelsMarkersDrawOnlyWhereTheyMove)
{
    const int64_t start = currentTimeMillis() - 40'000;
    const KeptClock keptClock{state};
    state.captureReplayMode = false;
    state.rangeEditing = false;
    const auto liveAt = [&](int64_t end) {
        state.windowStart = start;
        state.windowEnd = end;
        state.selectionStart = start;
        state.selectionEnd = end;
        state.playPosition = end;
    };
    liveAt(start + 40'000);
    PlayMenuBar* bar = capturePanelShown();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(settle());
    // The bar's place in the window's pixels, a point a pixel.
    const kite::Rect panel(bar->convertToWorldSpace(kite::Vec2::ZERO), bar->getContentSize());
    ASSERT_LT(panel.size.height, kHeight / 4.0f);
    const auto& commands = *static_cast<kite::backend::CommandBufferMTL*>(
        kite::Director::getInstance()->getRenderer()->getCommandBuffer());
    const size_t window = static_cast<size_t>(kWidth) * kHeight;
    int partial = 0;
    int whole = 0;
    size_t drawnPixels = 0;
    Image last;
    // Three seconds of the history growing, a pass every 50 ms.
    for (int64_t elapsed = 50; elapsed <= 3'000; elapsed += 50) {
        liveAt(start + 40'000 + elapsed);
        if (!pass(0.05f))
            continue;
        last = drawn;
        if (commands.lastFrameDrawnWhole()) {
            ++whole;
            drawnPixels += window;
            continue;
        }
        ++partial;
        const ::mtl::ScissorRect area = commands.lastFrameDrawnArea();
        drawnPixels += static_cast<size_t>(area.width) * area.height;
        // In the rows of the bar (rows from the top), give or take the
        // pixel of each edge a marker's filtering reaches: the toolbar's
        // row, not the views above it.
        EXPECT_GE(static_cast<float>(area.y), kHeight - panel.getMaxY() - 2.0f) << "at " << elapsed << " ms";
        EXPECT_LE(static_cast<float>(area.y + area.height), kHeight - panel.getMinY() + 2.0f)
            << "at " << elapsed << " ms";
    }
    EXPECT_GE(partial, 10) << "the markers moved on screen";
    EXPECT_LE(whole, 4) << "a whole frame for each second's texts at most";
    // A marker's frame draws at most a quarter of the window, where it
    // drew all of it.
    EXPECT_LE(drawnPixels, window * static_cast<size_t>(whole) + window / 4 * static_cast<size_t>(partial));
    EXPECT_EQ(differing(last, forcedRedraw()), 0u) << "the screen holds what a redraw shows";
}

// A screen-log line goes when its lifetime (on the steady clock, from its
// first drawn frame) has passed, with nothing else changing: the pass that
// drops it draws, and the screen is the one before the line came. The line
// lives long until the screen has settled, so that a slow machine's settling
// does not outlast it, and half a second after.
TEST_F(ViewFrameMarksTest, AnExpiredScreenLogLineLeavesTheScreen)
{
    auto* log = new ScreenLog;
    log->setLevelMask(31);
    log->setLifetime(600.0f);
    log->setContentSize(kite::Director::getInstance()->getVisibleSize());
    log->attachToScene(scene);
    ASSERT_TRUE(settle());
    const Image without = forcedRedraw();
    log->log(ScreenLogLevel::error, "The instrument stopped answering");
    ASSERT_TRUE(pass()) << "the new line marks the next pass";
    EXPECT_GT(differing(drawn, without), 100u) << "and is drawn";
    ASSERT_TRUE(settle());
    ASSERT_EQ(log->lineCount(), 1u);
    log->setLifetime(0.5f);
    const Timed expiry = passesUntil([log] { return log->lineCount() == 0; });
    ASSERT_TRUE(expiry.done) << "the line expired";
    EXPECT_EQ(expiry.drawnPasses, 1) << "only the pass that drops the line draws";
    EXPECT_EQ(differing(expiry.last, without), 0u) << "the screen is the one before the line";
    EXPECT_FALSE(pass());
    log->release();
}

// An arrow key over the waterfall steps its time span and shows the key's
// popover, which hides itself after its time with nothing else changing;
// what stays on screen is what a redraw shows.
TEST_F(ViewFrameMarksTest, TheWaterfallKeyPopoverHidesItself)
{
    kite::test::RecordingHost host;
    host.popover = ScalingPopoverLayer::create(state);
    ASSERT_NE(host.popover, nullptr);
    host.popover->setOpacity(0);
    host.popover->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    WaterfallThresholdAndTouchLayer* layer = onStage(WaterfallThresholdAndTouchLayer::create(state, &host));
    ASSERT_NE(layer, nullptr);
    layer->setShows24GHzBand(true);
    scene->addChild(host.popover, 1);
    play(1'000);
    const Image before = forcedRedraw();
    kite::EventKeyboard press(kite::EventKeyboard::KeyCode::KEY_UP, true);
    kite::Director::getInstance()->getEventDispatcher()->dispatchEvent(&press);
    ASSERT_NE(layer->lastKeyTime(), 0) << "the key stepped the span";
    const Timed shown = passesUntil([&] { return host.popover->getOpacity() == 255; });
    ASSERT_TRUE(shown.done) << "the popover came up";
    EXPECT_GT(differing(shown.last, before), 100u);
    const Timed hidden = passesUntil([&] { return !host.popover->isOnScreen(); });
    ASSERT_TRUE(hidden.done) << "the popover hid itself";
    ASSERT_TRUE(settle());
    EXPECT_EQ(differing(hidden.last, forcedRedraw()), 0u) << "the last frame drawn is what a redraw shows";
    EXPECT_FALSE(pass());
}

} // namespace
