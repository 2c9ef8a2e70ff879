#pragma once

#include "2d/Layer.h"
#include "base/Types.h"
#include "ui/scene/ToolbarFaces.h"
#include "ui/scene/ToolbarGestures.h"
#include "ui/scene/ToolbarLayout.h"

#include <cstdint>
#include <string>

namespace kite {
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
class MenuBar : public kite::Layer {
public:
    static MenuBar* create(int deviceClass);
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
    int getDeviceClass() const { return _deviceClass; }
    bool isWide() const { return _isWide; }
    bool isConnected() const { return _connected; }

    // The refresh for the current mode; the scheduled form ignores dt.
    void updateMenuBar();
    void _updateMenuBar(float dt);
    void setConnected(bool connected);
    void setBatteryLevel(int level);
    void updateConnectionIcon();
    void showLiveIndicator();
    void hideLiveIndicator();
    void showBusyIndicator();
    void hideBusyIndicator();
    void flyIn(bool animated);
    void flyOut(bool animated);
    void clearButtonHighlights();
    void setRunState(RunState runState);
    RunState getRunState() const;

    // The application's host unless a test hands in its own.
    void setHost(ToolbarHost* host) { _host = host; }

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

    kite::ui::Button* handleButton() const { return _handleButton; }
    kite::ui::Button* spectrumButton() const { return _spectrumButton; }
    kite::ui::Button* cursorsButton() const { return _cursorsButton; }
    kite::ui::Button* measureButton() const { return _measureButton; }
    kite::ui::Button* triggerButton() const { return _triggerButton; }
    kite::ui::Button* spacerButton() const { return _spacerButton; }
    kite::ui::Button* demoButton() const { return _demoButton; }
    kite::ui::Button* settingsButton() const { return _settingsButton; }
    kite::ui::Button* pauseButton() const { return _pauseButton; }
    kite::ui::Button* switchButton() const { return _switchButton; }
    kite::ui::Button* statusButton() const { return _statusButton; }
    kite::ui::Layout* leftGroup() const { return _leftGroup; }
    kite::ui::Layout* middleGroup() const { return _middleGroup; }
    kite::ui::Layout* rightGroup() const { return _rightGroup; }
    kite::Sprite* connectionIcon() const { return _connectionIcon; }
    kite::Sprite* outerWheel() const { return _outerWheel; }
    kite::ui::Text* liveText() const { return _liveText; }
    kite::ui::Widget* replayContainer() const { return _replayContainer; }
    PlayMenuBar* playMenuBar() const { return _playMenuBar; }
    const std::string& connectionImage() const { return _connectionImage; }
    const std::string& handleImage() const { return _handleImage; }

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

    int _deviceClass = 0;
    bool _isWide = false;
    // How much narrower than at its normal widths the status area would be
    // without the room given up for it, and whether the Trigger button was
    // faceless (and so gave its place) when the bar was built.
    float _statusShortfall = 0.0f;
    bool _builtWithBlankTrigger = false;
    bool _connected = false;
    bool _settingsToggle = false;
    bool _holdFired = false;
    int64_t _touchStartTime = 0;
    int _batteryLevel = 0;
    float _leftWidth = 0.0f;
    ToolbarHost* _host = nullptr;
    std::string _connectionImage;
    std::string _handleImage;

    kite::ui::Layout* _leftGroup = nullptr;
    kite::ui::Layout* _middleGroup = nullptr;
    kite::ui::Layout* _rightGroup = nullptr;
    kite::ui::Button* _handleButton = nullptr;
    kite::ui::Button* _spectrumButton = nullptr;
    kite::ui::Button* _cursorsButton = nullptr;
    kite::ui::Button* _measureButton = nullptr;
    kite::ui::Button* _triggerButton = nullptr;
    kite::ui::Button* _spacerButton = nullptr;
    kite::ui::Button* _demoButton = nullptr;
    kite::ui::Button* _settingsButton = nullptr;
    kite::ui::Button* _pauseButton = nullptr;
    kite::ui::Button* _switchButton = nullptr;
    kite::ui::Button* _statusButton = nullptr;
    kite::Sprite* _outerWheel = nullptr;
    kite::Sprite* _innerWheel = nullptr;
    kite::Sprite* _connectionIcon = nullptr;
    kite::ui::Text* _liveText = nullptr;
    kite::ui::Widget* _replayContainer = nullptr;
    PlayMenuBar* _playMenuBar = nullptr;
    kite::LayerColor* _rightBacking = nullptr;
};
