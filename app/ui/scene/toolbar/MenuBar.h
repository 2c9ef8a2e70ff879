#pragma once

#include "2d/Layer.h"
#include "base/Types.h"
#include "ui/dialogs/MenuToolbar.h"
#include "ui/scene/toolbar/ToolbarFaces.h"
#include "ui/scene/toolbar/ToolbarGestures.h"
#include "ui/scene/toolbar/ToolbarLayout.h"

#include <cstdint>
#include <string>

namespace kite {
class Scene;
class Label;
class LayerColor;
class Sprite;
class Touch;
class Event;
namespace ui {
class Button;
class Layout;
class Text;
class Widget;
} // namespace ui
} // namespace kite

class AppState;
class PlayMenuBar;

// What the toolbar's buttons ask of the menus and the application: the menu
// controller opens the menus; the alerts and the instrument link are
// reached through the same host, so the bar needs no menu code of its own.
class ToolbarHost {
public:
    enum MenuType : int {
        SpectrumMenu = 0,
        PowerMenu = 1,
        SpectrumCursors = 2,
        SpectrumMeasureMenu = 3,
        PowerMeasureMenu = 4,
        TriggerMenu = 7,
        DemoMenu = 8,
        SettingsMenu = 9,
        HistoryMenu = 10,
    };
    virtual ~ToolbarHost() = default;
    // anchor: the button's box in world coordinates.
    virtual void showMenu(int menuType, const kite::Rect& anchor) = 0;
    // A one-button alert (no title when title is empty).
    virtual void showAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
    virtual void pauseStreaming() = 0;
    virtual void resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints) = 0;
    // The display-mode switch's settings resend, with the access-point scan
    // when withSsidScan.
    virtual void requestSettingsChange(bool withSsidScan, bool resend, bool clearTraces, bool keepAccessPoints) = 0;
    virtual std::string deviceDescription() const = 0;
};

// The application's toolbar along the bottom of the window: the handle that
// slides it, the menu buttons, the Pause button with the replay time bar
// behind it, and the Switch button with the status area.
class MenuBar : public kite::Layer, public MenuToolbar {
public:
    static MenuBar* create(int deviceClass);
    // Builds the toolbar along the bottom of the scene for the current size
    // and density, adds it to the scene and hands it to the menus, which
    // stay above it; null when it cannot be built. The scene holds it.
    static MenuBar* placeOn(kite::Scene* scene);
    // Takes the bar off its scene and out of the menus' hands.
    void removeFromScene();
    using kite::Layer::init;
    bool init(int deviceClass);
    ~MenuBar() override;

    // Tears every child down and builds the bar for its content size.
    void recreateMenuBar();
    // Gives a button its title, drawn at twice the size and halved; returns
    // the title label it had.
    kite::Label* setButtonTitle(kite::ui::Button* button, const std::string& text, const std::string& fontFile,
                                const kite::Color4B& colour, float size);

    float getHandleWidth() const;
    // 100 with the bar fully open, 0 with only its handle showing.
    float getFlyPercent() const;
    int getDeviceClass() const { return deviceClass_; }
    bool isWide() const { return isWide_; }
    bool isConnected() const { return connected_; }

    // The refresh for the current mode; the scheduled form ignores dt.
    void updateMenuBar();
    void updateMenuBar_(float dt);
    // Connected: an instrument's buttons (Settings in the demo's place on
    // a narrow bar); else the demo's.
    void setConnected(bool connected);
    // The Demo menu is offered with no instrument, and while one that left
    // the bus is awaited: picking a demo then gives the wait up.
    static bool offersDemo(const AppState& state);
    // An instrument connected but not streaming (its reads fail, its stream
    // stopped) shows the disconnected plug; the bar's buttons stay those of
    // a connected instrument.
    void setStreaming(bool streaming);
    bool isStreaming() const { return streaming_; }
    void setBatteryLevel(int level);
    void updateConnectionIcon();
    void showLiveIndicator();
    void hideLiveIndicator();
    void showBusyIndicator();
    void hideBusyIndicator();
    float toolbarHeight() const override { return getContentSize().height; }
    void flyIn(bool animated) override;
    void flyOut(bool animated) override;
    void clearButtonHighlights() override;
    bool highlightMenuButton(int menuType, kite::Rect& box) override;
    void setRunState(RunState runState);
    RunState getRunState() const;

    // The application's host unless a test hands in its own.
    void setHost(ToolbarHost* host) { host_ = host; }

    // Whether the bar or its capture panel is sliding or bouncing; touches
    // that begin meanwhile are refused, so no gesture fights an animation.
    bool isSliding() const;
    // The gestures, in world coordinates; the touch listeners call them.
    bool onHandleTouchBegan(const kite::Vec2& location, int64_t nowMs);
    void onHandleTouchMoved(float dx);
    void onHandleTouchEnded(const TouchTrack& touch);
    bool onPauseTouchBegan(const kite::Vec2& location, int64_t nowMs);
    void onPauseTouchMoved(float dx, const kite::Vec2& location);
    void onPauseTouchEnded(const TouchTrack& touch);
    void onPauseTouchCancelled();
    void onPauseHold(float dt);
    void toggleSettings(float dt);

    void openCapturePanel(bool animated);
    void closeCapturePanel(bool animated);
    void bounceOpenCapturePanel();
    void bounceClosedCapturePanel();
    void bounceOpenBar();
    void bounceClosedBar();
    bool isCapturePanelOpen() const;

    // The buttons' handlers (ended events), public for the scripted runs.
    void onMenuButton(kite::ui::Button* button, kite::ui::Layout* group, int menuType);
    void onSwitchButton();
    void onStatusButton();
    void onDemoSettingsTouch(int eventType);
    // The wide bar's Demo button: the Demo menu when offered, else nothing.
    void onDemoButton();

    kite::ui::Button* handleButton() const { return handleButton_; }
    kite::ui::Button* spectrumButton() const { return spectrumButton_; }
    kite::ui::Button* cursorsButton() const { return cursorsButton_; }
    kite::ui::Button* measureButton() const { return measureButton_; }
    kite::ui::Button* triggerButton() const { return triggerButton_; }
    kite::ui::Button* spacerButton() const { return spacerButton_; }
    kite::ui::Button* demoButton() const { return demoButton_; }
    kite::ui::Button* settingsButton() const { return settingsButton_; }
    kite::ui::Button* pauseButton() const { return pauseButton_; }
    kite::ui::Button* switchButton() const { return switchButton_; }
    kite::ui::Button* statusButton() const { return statusButton_; }
    kite::ui::Layout* leftGroup() const { return leftGroup_; }
    kite::ui::Layout* middleGroup() const { return middleGroup_; }
    kite::ui::Layout* rightGroup() const { return rightGroup_; }
    kite::Sprite* connectionIcon() const { return connectionIcon_; }
    kite::Sprite* outerWheel() const { return outerWheel_; }
    kite::ui::Text* liveText() const { return liveText_; }
    kite::ui::Widget* replayContainer() const { return replayContainer_; }
    PlayMenuBar* playMenuBar() const { return playMenuBar_; }
    const std::string& connectionImage() const { return connectionImage_; }
    const std::string& handleImage() const { return handleImage_; }

protected:
    MenuBar() = default;

private:
    // How long the bar and its capture panel take to slide, and the name of
    // the bar's refresh once a slide ends.
    static constexpr float kSlideSeconds = 0.2f;
    static constexpr const char* kRefreshKey = "menuBarRefresh";
    static constexpr const char* rebuildKey = "menuBarRebuild";

    void tearDown();
    // A button drawn with the part's image and titled, not yet sized or
    // placed: the layout needs every image's size first.
    kite::ui::Button* makeIconButton(ToolbarPart part, const char* pressed, const char* titleKey);
    void placeButton(kite::ui::Layout* group, kite::ui::Button* button, const kite::Rect& rect);
    void attachMenuHandler(kite::ui::Button* button, kite::ui::Layout* group, int menuType);
    void buildStatusArea(const kite::Size& size);
    void addGestureListener(kite::Node* node, bool pause);
    void applyFace(kite::ui::Button* button, ToolbarButton which, const ToolbarMode& mode);
    void placeTitle(kite::ui::Button* button);
    ToolbarMode currentMode() const;
    void slideTo(float x, float duration);
    void movePanel(float leftX, uint8_t leftOpacity, float middleX, uint8_t containerOpacity, float duration);

    int deviceClass_ = 0;
    bool isWide_ = false;
    // How much narrower than at its normal widths the status area would be
    // without the room given up for it, and whether the Trigger button was
    // faceless (and so gave its place) when the bar was built.
    float statusShortfall_ = 0.0f;
    bool builtWithBlankTrigger_ = false;
    bool connected_ = false;
    bool streaming_ = true;
    bool settingsToggle_ = false;
    bool holdFired_ = false;
    int64_t touchStartTime_ = 0;
    int batteryLevel_ = 0;
    float leftWidth_ = 0.0f;
    ToolbarHost* host_ = nullptr;
    std::string connectionImage_;
    std::string handleImage_;

    kite::ui::Layout* leftGroup_ = nullptr;
    kite::ui::Layout* middleGroup_ = nullptr;
    kite::ui::Layout* rightGroup_ = nullptr;
    kite::ui::Button* handleButton_ = nullptr;
    kite::ui::Button* spectrumButton_ = nullptr;
    kite::ui::Button* cursorsButton_ = nullptr;
    kite::ui::Button* measureButton_ = nullptr;
    kite::ui::Button* triggerButton_ = nullptr;
    kite::ui::Button* spacerButton_ = nullptr;
    kite::ui::Button* demoButton_ = nullptr;
    kite::ui::Button* settingsButton_ = nullptr;
    kite::ui::Button* pauseButton_ = nullptr;
    kite::ui::Button* switchButton_ = nullptr;
    kite::ui::Button* statusButton_ = nullptr;
    kite::Sprite* outerWheel_ = nullptr;
    kite::Sprite* innerWheel_ = nullptr;
    kite::Sprite* connectionIcon_ = nullptr;
    kite::ui::Text* liveText_ = nullptr;
    kite::ui::Widget* replayContainer_ = nullptr;
    PlayMenuBar* playMenuBar_ = nullptr;
    kite::LayerColor* rightBacking_ = nullptr;
};
