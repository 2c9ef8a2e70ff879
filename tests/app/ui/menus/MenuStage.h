#pragma once

// The menus' stage: the recording device, the director over a windowless
// 960 x 600 view running a scene, the application's images and fonts on the
// search path, its English texts read from there, and the desktop device
// class. Every test ends with no menu open, the controller off the scene and
// the caches emptied.

#include "../../../engine/base/EventStage.h"
#include "../../../engine/renderer/TestDevice.h"
#include "../../../support/EnglishTexts.h"
#include "../../../support/KeptSearchPaths.h"
#include "../../../support/MenusOnScene.h"

#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "state/AppState.h"
#include "ui/ListView.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/ToolbarMenus.h"
#include "ui/scene/capture/CaptureWorkLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace menus_test {

class MenuStage : public ::testing::Test {
protected:
    MenuStage() : touch(new kite::Touch)
    {
        files->addSearchPath(std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd");
        files->addSearchPath(SCOUT_RESOURCE_ROOT);
        kite::test::loadEnglishTexts();
        state.displayClass = 3;
        // As start-up does: the toolbar's buttons open the menus.
        installToolbarMenus();
    }
    ~MenuStage() override
    {
        // A capture's save or open a test left running ends with it.
        capture_work::abandon();
        controller->removeAllMenus();
        kite::test::hideMenus();
        touch->release();
        stage.scene->removeAllChildren();
        stage.pool.clear();
        state.displayClass = displayClassBefore;
        kite::FontAtlasCache::purgeCachedData();
        kite::FontFreeType::shutdownFreeType();
        stage.director->getTextureCache()->removeAllTextures();
    }

    // Runs the actions and timers for a span, in steps of a frame.
    void advance(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            stage.director->getScheduler()->update(1.0f / 60.0f);
        }
        stage.director->getScheduler()->update(1.0f / 60.0f);
    }

    // Runs frames until the capture work (a save, an open, and an open that
    // follows a save) has ended and said so; false when it is still running
    // after a generous bound.
    bool finishCaptureWork()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (capture_work::shared().busy()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            advance(0.0f);
        }
        return true;
    }

    // Visits the scene as a frame does (menus refresh and lay out there).
    void frame()
    {
        kite::Renderer* renderer = stage.director->getRenderer();
        stage.scene->visit(renderer, kite::Mat4::IDENTITY, kite::Node::TRANSFORM_DIRTY_FLAG);
        renderer->render();
    }

    // One touch phase at the GL point (x, y), through the dispatcher.
    void send(kite::EventTouch::EventCode code, float x, float y)
    {
        touch->setTouchInfo(0, x, EventStage::kViewHeight - y);
        kite::EventTouch event;
        event.setEventCode(code);
        event.setTouches({touch});
        stage.dispatcher->dispatchEvent(&event);
    }
    void tap(float x, float y)
    {
        send(kite::EventTouch::EventCode::BEGAN, x, y);
        send(kite::EventTouch::EventCode::ENDED, x, y);
    }
    // A tap at the middle of a node.
    void tapCentreOf(const kite::Node* node)
    {
        const kite::Size size = node->getContentSize();
        const kite::Vec2 centre = node->convertToWorldSpace(kite::Vec2(size.width / 2, size.height / 2));
        tap(centre.x, centre.y);
    }

    // Turns the picker's wheels to the rows and taps the row in the first
    // wheel's band, as a person choosing does: the tap makes it a choice
    // even of the rows the picker opened on.
    void turnAndChoose(PickerViewMenu* picker, const std::vector<int>& rows)
    {
        for (size_t column = 0; column < rows.size(); ++column) {
            picker->selectRow(static_cast<int>(column), rows[column], false);
        }
        frame();
        if (!picker->getColumnLists().empty()) {
            tapCentreOf(picker->getColumnLists().at(0)->getCenterItemInCurrentView());
        }
    }

    kite::test::KeptSearchPaths keptPaths;
    kite::test::InstalledTestDevice gpu;
    EventStage stage;
    AppState& state = *AppState::getInstance();
    const int displayClassBefore = state.displayClass;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    MenuController* controller = MenuController::getInstance();
    kite::Touch* touch;
};

} // namespace menus_test
