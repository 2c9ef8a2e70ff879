#pragma once

#include "base/Rect.h"
#include "base/Vec2.h"

#include <vector>

class MenuLayer;
class MenuToolbar;
namespace kite {
class LayerColor;
class Scene;
} // namespace kite

// The one owner of the open menus: a stack whose top is the visible menu,
// and the dimmed backdrop under them. It places a menu above the button
// that opened it, keeps menus above the toolbar the scene hands in, fades
// menus in and out and closes the top menu on a touch outside it. Which
// menu each toolbar button opens is the menus' own table, handed in at
// start-up (setToolbarMenus). Main thread only.
//
// A menu begins to close when its fade-out starts (or the fade of every
// menu) and has gone once it is off the stack. The top menu goes first, so
// a picker or label input reports to its menu while that is still on hand;
// a menu that has gone is let go by every dialog still pointing at it, and
// no dialog is pushed for a menu on its way out (see DialogDelegate.h).
class MenuController {
public:
    // Menu types of showMenu; kNoMenu while no toolbar menu is open.
    static constexpr int kNoMenu = 11;
    static constexpr int kBackdropZOrder = 75;
    static constexpr int kMenuZOrder = 80;
    static constexpr int kMenuBarZOrder = 70;
    static constexpr unsigned char kBackdropAlpha = 217;

    static MenuController* getInstance();

    // Makes the toolbar menu of a type, or null for a type that opens none.
    using ToolbarMenuFactory = MenuLayer* (*)(int type);
    void setToolbarMenus(ToolbarMenuFactory factory) { toolbarMenus_ = factory; }

    // Opens the toolbar menu of the type above the anchor (the button's
    // box in world coordinates), or closes every menu when one is open.
    void showMenu(int type, const kite::Rect& anchor);
    // Pushes a menu standing on the anchor; a zero rectangle means the last
    // anchor, so that a sub-menu opens over its parent. False when the menu
    // is null or a dialog of a menu on its way out, which is not pushed.
    bool addMenu(MenuLayer* menu, kite::Rect anchor);
    // Pushes a menu with its lower-left corner at the point, unclamped.
    bool addMenuAtPoint(MenuLayer* menu, kite::Vec2 point);
    void hideTopMenu(bool animated);
    void hideAllMenus(bool animated);
    // Removes every menu and the backdrop at once.
    void removeAllMenus();

    void setScene(kite::Scene* scene);
    kite::Scene* getScene() const { return scene_; }
    // The scene's toolbar while it shows one (not owned; null to forget it).
    void setToolbar(MenuToolbar* toolbar) { toolbar_ = toolbar; }
    MenuToolbar* getToolbar() const { return toolbar_; }
    float getMenuBarHeight() const;

    // Keeps the open menus over a window of a new size: the backdrop covers
    // it all, a toolbar menu and the menus over it stand on its button
    // where the new toolbar puts it, the button lit, and each other menu
    // stays where it was; each is moved and shortened only as far as it
    // must to stay inside the window above the toolbar.
    void fitToWindow();

    void hideForCapture();
    void restoreAfterCapture();

    const std::vector<MenuLayer*>& getMenus() const { return menus_; }
    kite::LayerColor* getBackdrop() const { return backdrop_; }
    int getCurrentMenuType() const { return currentMenuType_; }
    const kite::Rect& getLastAnchor() const { return lastAnchor_; }
    float getFadeDuration() const { return fadeDuration_; }

    struct ClassMetrics {
        float menuBarHeight;
        float sectionSpacing;
        float fontSize;
    };
    static ClassMetrics metricsForClass(int deviceClass);
    // The toolbar's size along the bottom of a visible area that wide.
    static kite::Size menuBarSizeFor(float visibleWidth, int deviceClass);

    MenuController(const MenuController&) = delete;
    MenuController& operator=(const MenuController&) = delete;

private:
    MenuController() = default;

    void createBackdrop();
    // Where a menu that wide stands over the anchor: centred on it, inside
    // the window's sides.
    static kite::Vec2 placeOnAnchor(const kite::Rect& anchor, float width);
    // Metrics, size and position, then into the backdrop and onto the stack.
    bool pushMenu(MenuLayer* menu, const kite::Vec2& position, float width);
    // Takes a closed menu off the stack; when it was the top, the menu
    // below comes back and fades in.
    void popMenu(MenuLayer* closing, float fadeIn);

    std::vector<MenuLayer*> menus_;
    kite::Scene* scene_ = nullptr;
    kite::LayerColor* backdrop_ = nullptr;
    MenuToolbar* toolbar_ = nullptr;
    ToolbarMenuFactory toolbarMenus_ = nullptr;
    int currentMenuType_ = kNoMenu;
    kite::Rect lastAnchor_;
    float fadeDuration_ = 0.5f;
};
