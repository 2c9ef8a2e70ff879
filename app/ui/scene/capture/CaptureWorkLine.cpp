/*
 * Runs the program's single capture work from the main loop and keeps its progress line on screen.
 * capture_work::start launches the thread, puts a new line in the running scene and schedules
 * pollShared, which each frame polls the work and then either refreshes the line or, once the work
 * is over, drops it and unschedules itself. The line holds no progress of its own: it reads the
 * work's share and cancel state at each refresh, and its button only requests a cancel.
 */
#include "ui/scene/capture/CaptureWorkLine.h"

#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/AffineTransform.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "services/AppFiles.h"
#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/MenuLayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kWorkLineFontSize = 16.0f;
constexpr float kWorkLineCancelGap = 12.0f;
// The line sits this share of the visible height above the bottom, over
// the views, clear of the toolbar's strip.
constexpr float kWorkLineHeightShare = 0.16f;
// The gap kept between the line and a menu it moves above.
constexpr float kWorkLineMenuGap = 8.0f;

// A node's box on the screen.
kite::Rect screenBox(const kite::Node* node)
{
    const kite::Size size = node->getContentSize();
    return kite::rectApplyAffineTransform(kite::Rect(0, 0, size.width, size.height),
                                          node->getNodeToWorldAffineTransform());
}

CaptureWorkLine* shownWorkLine = nullptr; // retained while shown; main thread only

void dropLine()
{
    if (shownWorkLine) {
        // Removed from the scene before the release: the reference taken in start keeps the line
        // alive until this function is done with it.
        shownWorkLine->removeFromParentAndCleanup(true);
        shownWorkLine->release();
        shownWorkLine = nullptr;
    }
}

void pollShared(float)
{
    CaptureWork& work = capture_work::shared();
    work.poll();
    // The finish runs inside poll and may start another work. busy is then true again and start
    // has already replaced the line, so the schedule must stay.
    if (work.busy()) {
        if (shownWorkLine) {
            shownWorkLine->refresh();
        }
        return;
    }
    dropLine();
    // The work's address is the key the update was scheduled under in start.
    kite::Director::getInstance()->getScheduler()->unscheduleUpdate(&work);
}

} // namespace

CaptureWorkLine* CaptureWorkLine::create(CaptureWork& work)
{
    auto* made = new CaptureWorkLine(work);
    if (!made->init()) {
        delete made;
        return nullptr;
    }
    // The caller gets an autoreleased line and must retain it to keep a pointer, as start does.
    made->autorelease();
    return made;
}

bool CaptureWorkLine::init()
{
    if (!kite::Layer::init()) {
        return false;
    }
    label_ = kite::Label::createWithTTF(textOf(work_), regularFontPath, kWorkLineFontSize);
    cancel_ = MenuLayer::createButton(localize("ALERTVIEW_CANCEL"), kWorkLineFontSize);
    if (!label_ || !cancel_) {
        return false;
    }
    addChild(label_);
    addChild(cancel_);
    cancel_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED) {
            work_.cancel();
            // Refreshed at once so that the button is disabled and a save's text changes without
            // waiting for the next poll.
            refresh();
        }
    });
    refresh();
    return true;
}

void CaptureWorkLine::placeClearOfMenus()
{
    const kite::Director* director = kite::Director::getInstance();
    const kite::Vec2 origin = director->getVisibleOrigin();
    const kite::Size size = director->getVisibleSize();
    const float width = label_->getContentSize().width + kWorkLineCancelGap + cancel_->getContentSize().width;
    const float height = std::max(label_->getContentSize().height, cancel_->getContentSize().height);
    const float x = origin.x + size.width / 2;
    float y = origin.y + size.height * kWorkLineHeightShare;
    // The menu the save was asked from stays open while it runs: the line
    // moves above every open menu it would lie under, as far as the top.
    const std::vector<MenuLayer*>& menus = MenuController::getInstance()->getMenus();
    // Moving above one menu can bring the line under another, so the search repeats. Each move
    // only goes up and clears that menu for good, so one pass per menu is enough and the loop
    // ends.
    for (size_t pass = 0; pass < menus.size(); ++pass) {
        const kite::Rect line(x - width / 2, y - height / 2, width, height);
        const auto covering = std::find_if(menus.begin(), menus.end(), [&line](const MenuLayer* menu) {
            // A menu without a parent is not on screen and covers nothing.
            return menu->getParent() && screenBox(menu).intersectsRect(line);
        });
        if (covering == menus.end()) {
            break;
        }
        y = screenBox(*covering).getMaxY() + kWorkLineMenuGap + height / 2;
    }
    // The top of the visible area wins over clearing the menus, so a tall menu can still overlap
    // the line.
    setPosition(kite::Vec2(x, std::min(y, origin.y + size.height - height / 2)));
}

void CaptureWorkLine::refresh()
{
    const std::string text = textOf(work_);
    const auto now = std::chrono::steady_clock::now();
    const bool cancelling = work_.cancelRequested();
    // A changed percentage waits until shareStep has passed since the last text: 13% reached 200
    // ms after 12% was written is held back. The first text and a change of the cancel state go
    // through at once.
    if (text != shown_ && (shown_.empty() || cancelling != shownCancelling_ || now - shownAt_ >= shareStep)) {
        shown_ = text;
        shownAt_ = now;
        shownCancelling_ = cancelling;
        label_->setString(text);
    }
    // The label and the button side by side, centred on the layer's place.
    const float labelWidth = label_->getContentSize().width;
    const float buttonWidth = cancel_->getContentSize().width;
    // With a label of 100 and a button of 60, left is -(100 + 12 + 60) / 2 = -86, the label's
    // centre -36 and the button's 56.
    const float left = -(labelWidth + kWorkLineCancelGap + buttonWidth) / 2;
    label_->setPosition(kite::Vec2(left + labelWidth / 2, 0));
    cancel_->setPosition(kite::Vec2(left + labelWidth + kWorkLineCancelGap + buttonWidth / 2, 0));
    cancel_->setEnabled(!work_.cancelRequested());
    // Placed on every refresh, even with the text unchanged, because menus open and close while
    // the work runs.
    placeClearOfMenus();
}

std::string CaptureWorkLine::textOf(const CaptureWork& work)
{
    // Tested before the cancel, so an opening keeps its text after a cancel and only its button
    // changes.
    if (work.kind() == CaptureWork::Kind::opening) {
        return localize("CAPTURE_MENU_OPENING_MSG");
    }
    if (work.cancelRequested()) {
        return localize("CAPTURE_MENU_SAVE_CANCELLING_MSG");
    }
    // Rounded down, so 99.9 shows as 99 and 100 appears only when the share is complete.
    const int percent = static_cast<int>(std::floor(work.share() * 100.0));
    return LOCALIZE_FORMAT("CAPTURE_MENU_SAVING_MSG", "%d", percent);
}

namespace capture_work {

CaptureWork& shared()
{
    static CaptureWork work;
    return work;
}

bool start(CaptureWork::Kind kind, CaptureWork::Work work, CaptureWork::Finish finish, std::string subject)
{
    CaptureWork& running = shared();
    // Started before the old line is touched: a refused start leaves the running work's line as it
    // was.
    if (!running.start(kind, std::move(work), std::move(finish), std::move(subject))) {
        return false;
    }
    kite::Director* director = kite::Director::getInstance();
    dropLine();
    // Without a running scene the work goes on with no line; the polling below is still needed to
    // run its finish.
    if (kite::Scene* scene = director->getRunningScene()) {
        shownWorkLine = CaptureWorkLine::create(running);
        if (shownWorkLine) {
            shownWorkLine->retain();
            scene->addChild(shownWorkLine, CaptureWorkLine::sceneZOrder);
        }
    }
    director->getScheduler()->schedulePerFrame(&pollShared, &running, 0, false);
    return true;
}

CaptureWorkLine* shownLine() { return shownWorkLine; }

void abandon()
{
    CaptureWork& running = shared();
    // Blocks the calling thread while it waits, so no frame is drawn and no poll can run the
    // finish meanwhile.
    running.abandonAfterSave(saveWaitAtExit);
    dropLine();
    kite::Director::getInstance()->getScheduler()->unscheduleUpdate(&running);
}

} // namespace capture_work
