// The main scene adapting itself to a new window size before it draws.
#include "ui/scene/main/MainScene.h"

#include "base/Director.h"
#include "platform/GLView.h"
#include "records/StateLock.h"
#include "state/AppState.h"
#include "ui/ImageView.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/accesspoints/SSIDUtilizationTableLayer.h"
#include "ui/connection/ConnectionPopoverLayer.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuController.h"
#include "ui/report/SiteEvaluationPreview.h"
#include "ui/scene/main/SceneGeometry.h"
#include "ui/scene/toolbar/MenuBar.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"

#include <vector>

void MainScene::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    if (const kite::GLView* view = kite::Director::getInstance()->getOpenGLView()) {
        const kite::Size design = view->getDesignResolutionSize();
        if (!design.equals(getContentSize()))
            adaptToDesignSize(design);
    }
    kite::Scene::visit(renderer, parentTransform, parentFlags);
}

void MainScene::adaptToDesignSize(const kite::Size& design)
{
    const MenuBar* oldBar = menuBar();
    const float opening = oldBar ? oldBar->getFlyPercent() : 100.0f;
    setContentSize(design);

    AppState& state = *AppState::getInstance();
    if (state.commonSettings.displayMode == DisplayMode::spectrum) {
        // The cached pictures are redrawn at the new size.
        lockMutexPolling(state.traceMutex);
        state.markBandsForRedraw();
        state.traceMutex.unlock();
        if (siteEvaluationPreview_)
            siteEvaluationPreview_->setNeedsRebuild();
    }

    const kite::Director* director = kite::Director::getInstance();
    const kite::Vec2 centre = director->getVisibleOrigin() + kite::Vec2(design.width / 2.0f, design.height / 2.0f);
    if (ScalingPopoverLayer* popover = scalingPopover()) {
        popover->setIgnoreAnchorPointForPosition(false);
        popover->setAnchorPoint({0.5f, 0.5f});
        popover->setPosition(centre);
    }

    // Open alerts and menus stay as they were, fitted to the new size; the
    // toolbar is built anew for it, its capture panel open if it was.
    for (kite::Node* child : getChildren())
        if (auto* alert = dynamic_cast<AlertViewLayer*>(child))
            alert->fitToWindow();
    const bool capturePanelOpen = oldBar && oldBar->isCapturePanelOpen();
    removeToolbar();
    placeToolbar();
    if (MenuBar* bar = menuBar(); bar && capturePanelOpen)
        bar->openCapturePanel(false);
    MenuController::getInstance()->fitToWindow();
    placeWatermarks(SceneGeometry::current());
    if (opening != 100.0f)
        if (MenuBar* bar = menuBar())
            bar->flyIn(false);

    // An open table is made anew at the new size.
    if (ssidTableLayer_) {
        hideSSIDTable();
        showSSIDTable();
    }
    if (utilizationTableLayer_) {
        hideUtilizationTable();
        showUtilizationTable();
    }
    if (connectionPopover_) {
        const kite::Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
        connectionPopover_->setContentSize(kite::Size(visible.getMaxX(), visible.getMaxY()));
    }
    needsRelayout_ = true;
}
