/*
 * Keeps the open menus as a stack on one dimmed backdrop and moves them in and out by fades.
 * showMenu, addMenu and addMenuAtPoint end in pushMenu, which makes the backdrop for the first
 * menu, sizes the new one and fades out the one below. Closing has two steps: beginClosing marks
 * the menus as a fade starts, then the call at its end, popMenu or removeAllMenus, takes them off.
 * The stack holds its own reference to a menu, so one that is covered can leave the scene and come
 * back.
 */
#include "ui/dialogs/MenuController.h"

#include "2d/FadeActions.h"
#include "2d/InstantActions.h"
#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "2d/Sequence.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "state/AppState.h"
#include "ui/dialogs/MenuAppState.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/MenuToolbar.h"
#include "ui/dialogs/ModalInput.h"

#include <algorithm>
#include <array>
#include <utility>

using kite::Rect;
using kite::Size;
using kite::Vec2;

namespace {

// One row for each display class, in the order bar height, section spacing, font size.
constexpr std::array<MenuController::ClassMetrics, 4> kClassMetrics{{
    {49.0f, 5.0f, 16.0f},
    {49.0f, 6.0f, 14.0f},
    {75.0f, 8.0f, 18.0f},
    {75.0f, 8.0f, 16.0f},
}};

constexpr float kMenuMargin = 5.0f;
constexpr float kMenuItemSpacing = 2.5f;
constexpr float kEdgeGap = 2.0f;

// The call runs as a step of the node's own action, so what it takes down must be autoreleased,
// not released outright.
kite::FiniteTimeAction* thenCall(kite::FiniteTimeAction* first, std::function<void()> call)
{
    return kite::Sequence::createWithTwoActions(first, kite::CallFunc::create(std::move(call)));
}

} // namespace

MenuController* MenuController::getInstance()
{
    static MenuController* instance = new MenuController;
    return instance;
}

MenuController::ClassMetrics MenuController::metricsForClass(int deviceClass)
{
    // A class outside 0 to 3 takes the last row: -1 and 7 both give a bar 75 high.
    const size_t index = deviceClass >= 0 && deviceClass < 4 ? static_cast<size_t>(deviceClass) : 3;
    return kClassMetrics[index];
}

kite::Size MenuController::menuBarSizeFor(float visibleWidth, int deviceClass)
{
    return {visibleWidth, metricsForClass(deviceClass).menuBarHeight};
}

float MenuController::getMenuBarHeight() const { return metricsForClass(deviceClass()).menuBarHeight; }

void MenuController::showMenu(int type, const Rect& anchor)
{
    // A press while a toolbar menu is open closes everything and opens nothing, even for another
    // button. The type stays set until removeAllMenus, so a press during the fade-out counts as
    // one of these too.
    if (currentMenuType_ != kNoMenu) {
        hideAllMenus(true);
        return;
    }
    if (type < 0 || type >= kNoMenu || !toolbarMenus_) {
        return;
    }
    MenuLayer* menu = toolbarMenus_(type);
    if (!menu) {
        return;
    }
    currentMenuType_ = type;
    addMenu(menu, anchor);
}

void MenuController::createBackdrop()
{
    const Size size = scene_ ? scene_->getContentSize() : kite::Director::getInstance()->getWinSize();
    backdrop_ = kite::LayerColor::create(kite::Color4B(25, 25, 25, kBackdropAlpha), size.width, size.height);
    backdrop_->retain();
    backdrop_->setPosition(Vec2::ZERO);
    backdrop_->setCascadeOpacityEnabled(true);
    // Starts unseen; pushMenu fades it up to kBackdropAlpha.
    backdrop_->setOpacity(0);

    auto* listener = kite::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The touch handler holds the node itself, because removeAllMenus sets the member to null
    // before the node has gone.
    kite::LayerColor* backdrop = backdrop_;
    listener->onTouchBegan = [backdrop](kite::Touch* touch, kite::Event*) {
        // A touch that starts while the backdrop is fading is not claimed, so it does not close a
        // menu.
        if (backdrop->getNumberOfRunningActions() > 0) {
            return false;
        }
        const Vec2 local = backdrop->convertToNodeSpace(touch->getLocation());
        return Rect(Vec2::ZERO, backdrop->getContentSize()).containsPoint(local);
    };
    listener->onTouchEnded = [this](kite::Touch*, kite::Event*) { hideTopMenu(true); };
    backdrop_->getEventDispatcher()->addEventListenerForNode(listener, backdrop_);
    // The menus stand on the backdrop: it hears the keys for the top one, and
    // the wheel after the menus' own scroll views.
    holdKeysAndWheel(backdrop_, [this](DialogKey key) {
        if (!menus_.empty() && !menus_.back()->isClosing()) {
            menus_.back()->onDialogKey(key);
        }
    });
    if (scene_) {
        scene_->addChild(backdrop_, kBackdropZOrder);
    }
}

bool MenuController::addMenu(MenuLayer* menu, Rect anchor)
{
    if (!menu) {
        return false;
    }
    const float width = menu->getMenuWidth();
    if (anchor.equals(Rect::ZERO)) {
        anchor = lastAnchor_;
    }
    lastAnchor_ = anchor;
    if (!pushMenu(menu, placeOnAnchor(anchor, width), width)) {
        return false;
    }
    // Set after the push has succeeded; fitToWindow moves the menus so marked along with their
    // button.
    menu->standsOnAnchor_ = true;
    return true;
}

Vec2 MenuController::placeOnAnchor(const Rect& anchor, float width)
{
    kite::Director* director = kite::Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const float visibleWidth = director->getVisibleSize().width;
    // Centred on the anchor, then held 2 inside the window's sides. In a window 320 wide from 0, a
    // menu 240 wide over an anchor centred at 20 would start at -100 and is put at 2; centred at
    // 300 it would start at 180 and is put at 78.
    float x = anchor.getMidX() - width / 2.0f;
    if (x < origin.x + kEdgeGap) {
        x = origin.x + kEdgeGap;
    } else if (x + width > origin.x + visibleWidth - kEdgeGap) {
        x = origin.x + visibleWidth - kEdgeGap - width;
    }
    return Vec2(x, anchor.getMaxY());
}

bool MenuController::addMenuAtPoint(MenuLayer* menu, Vec2 point)
{
    return menu && pushMenu(menu, point, menu->getMenuWidth());
}

bool MenuController::pushMenu(MenuLayer* menu, const Vec2& position, float width)
{
    // Refused before anything is made or retained, so no empty backdrop is left behind.
    if (menu->delegateIsLeaving()) {
        return false;
    }
    const bool first = menus_.empty();
    if (first) {
        createBackdrop();
    }
    kite::Director* director = kite::Director::getInstance();
    const float barHeight = toolbar_ ? toolbar_->toolbarHeight() : 0.0f;
    const float available = director->getVisibleSize().height - barHeight;
    const ClassMetrics metrics = metricsForClass(deviceClass());

    // The metrics come before getContentHeight, whose result depends on the font and the gaps.
    // With 600 visible and a toolbar of 49, content 700 high is cut to 551 and scrolls, while
    // content 300 high keeps its height.
    menu->setFontSize(metrics.fontSize);
    menu->setMargin(kite::ui::Margin(kMenuMargin, kMenuMargin, kMenuMargin, kMenuMargin));
    menu->setItemSpacing(kMenuItemSpacing);
    menu->setSectionSpacing(metrics.sectionSpacing);
    const float height = std::min(menu->getContentHeight(), available);
    menu->setContentSize(Size(width, height));
    menu->setPosition(position);
    // A menu fades in from nothing, the first one together with the backdrop.
    menu->setOpacity(0);
    backdrop_->addChild(menu, kMenuZOrder);
    // Read before the push, after which back() is the new menu.
    MenuLayer* below = first ? nullptr : menus_.back();
    menus_.push_back(menu);
    // The stack's reference, given back in popMenu or removeAllMenus. It keeps a covered menu
    // alive once it has left the backdrop.
    menu->retain();
    menu->enterMenus();

    if (first) {
        backdrop_->runAction(kite::FadeTo::create(fadeDuration_, kBackdropAlpha));
    } else {
        // The covered menu leaves the backdrop but stays on the stack. If the new menu is popped
        // before this fade ends, popMenu stops the action and with it the removal.
        below->runAction(
            thenCall(kite::FadeTo::create(fadeDuration_, 0), [below] { below->removeFromParentAndCleanup(false); }));
    }
    menu->runAction(kite::FadeTo::create(fadeDuration_, 255));
    return true;
}

void MenuController::hideTopMenu(bool animated)
{
    // With a menu below, the top one alone fades; the last menu goes together with the backdrop.
    if (menus_.size() >= 2) {
        MenuLayer* closing = menus_.back();
        closing->beginClosing();
        const float duration = animated ? fadeDuration_ : 0.0f;
        closing->runAction(
            thenCall(kite::FadeOut::create(duration), [this, closing, duration] { popMenu(closing, duration); }));
    } else if (menus_.size() == 1) {
        hideAllMenus(animated);
    }
}

void MenuController::popMenu(MenuLayer* closing, float fadeIn)
{
    const auto found = std::find(menus_.begin(), menus_.end(), closing);
    // The menu may already have been taken off by the time its fade ends.
    if (found == menus_.end()) {
        return;
    }
    // A menu pushed while this one faded out stays on top.
    const bool wasTop = found + 1 == menus_.end();
    menus_.erase(found);
    closing->removeFromParentAndCleanup(true);
    closing->leaveMenus();
    // The call that got here runs inside the menu's own action.
    closing->autorelease();
    if (!wasTop || menus_.empty()) {
        return;
    }
    MenuLayer* top = menus_.back();
    // Drops a fade-out still running, which would otherwise take this menu off the backdrop just
    // after it came back.
    top->stopAllActions();
    top->setOpacity(0);
    // It still has its parent when it was uncovered before its fade-out had finished.
    if (!top->getParent()) {
        backdrop_->addChild(top, kMenuZOrder);
    }
    top->runAction(kite::FadeTo::create(fadeIn, 255));
}

void MenuController::hideAllMenus(bool animated)
{
    if (menus_.empty() || !backdrop_) {
        return;
    }
    // Marked before the fade, so the backdrop's key handler passes no more keys to the top menu
    // while it goes.
    for (MenuLayer* menu : menus_) {
        menu->beginClosing();
    }
    backdrop_->runAction(
        thenCall(kite::FadeOut::create(animated ? fadeDuration_ : 0.0f), [this] { removeAllMenus(); }));
}

void MenuController::removeAllMenus()
{
    // Stack and backdrop are taken first: what the menus report as they
    // leave finds the controller empty.
    std::vector<MenuLayer*> closing;
    closing.swap(menus_);
    kite::LayerColor* backdrop = std::exchange(backdrop_, nullptr);
    // Needed when this is called directly; a menu already marked by hideAllMenus is not told
    // again.
    for (MenuLayer* menu : closing) {
        menu->beginClosing();
    }
    // The top first: a dialog reports to the menu below while that is whole.
    for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
        MenuLayer* menu = *it;
        menu->stopAllActions();
        menu->removeFromParentAndCleanup(true);
        menu->leaveMenus();
        menu->autorelease();
    }
    if (backdrop) {
        backdrop->removeFromParentAndCleanup(true);
        // The call that got here may run inside the backdrop's own action.
        backdrop->autorelease();
    }
    // From here showMenu opens a menu again instead of closing.
    currentMenuType_ = kNoMenu;
    if (toolbar_) {
        toolbar_->clearButtonHighlights();
    }
}

void MenuController::setScene(kite::Scene* scene)
{
    // The same scene again leaves its reference count alone.
    if (scene == scene_) {
        return;
    }
    if (scene_) {
        if (!menus_.empty()) {
            hideAllMenus(true);
        }
        scene_->release();
        scene_ = nullptr;
    }
    if (scene) {
        scene->retain();
        scene_ = scene;
    }
}

void MenuController::fitToWindow()
{
    if (!backdrop_) {
        return;
    }
    kite::Director* director = kite::Director::getInstance();
    backdrop_->setContentSize(scene_ ? scene_->getContentSize() : director->getWinSize());
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    const float bottom = origin.y + (toolbar_ ? toolbar_->toolbarHeight() : 0.0f);
    const float top = origin.y + visible.height;
    // The toolbar was built anew for the size: the open menu's button is
    // found again, lit again, and its menus stand on it where it is now.
    Rect anchor;
    // The toolbar is asked only while a toolbar menu is open. Without a new anchor the menus keep
    // their places, apart from the clamping below.
    const bool anchorMoved =
        currentMenuType_ != kNoMenu && toolbar_ && toolbar_->highlightMenuButton(currentMenuType_, anchor);
    if (anchorMoved) {
        lastAnchor_ = anchor;
    }
    for (MenuLayer* menu : menus_) {
        const float width = menu->getContentSize().width;
        const float height = std::min(menu->getContentHeight(), top - bottom);
        // An unchanged height is not set again, since setting it flags the layout.
        if (height != menu->getContentSize().height) {
            menu->setContentSize(Size(width, height));
        }
        if (anchorMoved && menu->standsOnAnchor_) {
            menu->setPosition(placeOnAnchor(anchor, width));
        }
        Vec2 position = menu->getPosition();
        // The lower bound is applied last, so a menu too wide for the window keeps its left edge
        // inside. With 320 visible from 0, a menu 240 wide at 100 moves to 78.
        position.x = std::max(origin.x + kEdgeGap, std::min(position.x, origin.x + visible.width - kEdgeGap - width));
        // A menu cut to the full room has one place left: between 49 and 600 it is 551 high and
        // stands at 49.
        position.y = std::max(bottom, std::min(position.y, top - height));
        menu->setPosition(position);
    }
}

void MenuController::hideForCapture()
{
    if (!menus_.empty()) {
        menus_.front()->setOpacity(0);
        // The backdrop passes its opacity on to its children, so what stands on it fades out of
        // the picture with it.
        backdrop_->setOpacity(0);
    }
    if (toolbar_) {
        toolbar_->flyIn(false);
    }
}

void MenuController::restoreAfterCapture()
{
    if (!menus_.empty()) {
        menus_.front()->setOpacity(255);
        backdrop_->setOpacity(kBackdropAlpha);
    }
    if (toolbar_) {
        toolbar_->flyOut(false);
    }
}
