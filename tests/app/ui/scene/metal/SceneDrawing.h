#pragma once

// The main scene entered over a visible area of the drawable's size and
// drawn on the GPU; its settings are saved into a scratch home when it
// leaves.

#include "../../../../engine/2d/metal/NodeDrawing.h"
#include "../../../../support/KeptSearchPaths.h"
#include "../../../../support/SavePNG.h"
#include "../../../AppDelegateTestSupport.h"
#include "../VisibleArea.h"

#include "platform/FileUtils.h"
#include "renderer/backend/Device.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/scene/main/MainScene.h"

#include <memory>
#include <string>
#include <vector>

template <int Width, int Height>
class SceneDrawingOf : public kite::test::NodeDrawingOf<Width, Height> {
protected:
    using Base = kite::test::NodeDrawingOf<Width, Height>;
    using Base::kHeight;
    using Base::kWidth;
    using Base::renderer;

    void SetUp() override
    {
        Base::SetUp();
        area = std::make_unique<VisibleArea>(static_cast<float>(kWidth), static_cast<float>(kHeight));
        // The view resets the projection; draw one point a pixel again.
        this->useDrawable(kWidth, kHeight);
        renderer->setScissorRect(0, 0, kWidth, kHeight);
        files->setSearchPaths({std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd", SCOUT_RESOURCE_ROOT});
        Localization::getInstance();
        state.displayClass = 3;
    }

    void TearDown() override
    {
        state.displayClass = 0;
        state.spectrumSettings = SpectrumSettings{};
        state.commonSettings = CommonSettings{};
        state.deviceConnected = false;
        Base::TearDown();
        // Ending the visible area's director would take the program's GPU
        // device with it; the next test draws on the same one.
        kite::backend::Device* gpu = kite::backend::Device::getInstance();
        if (gpu)
            gpu->retain();
        area.reset();
        kite::backend::Device::setInstance(gpu);
        if (gpu)
            gpu->release();
    }

    // Created, entered (which gives it its toolbar) and its read-outs
    // filled; the caller leaves it with leaveScene.
    static MainScene* enterScene()
    {
        MainScene* scene = MainScene::create();
        scene->retain();
        scene->onEnter();
        scene->updateReadouts();
        return scene;
    }

    static void leaveScene(MainScene* scene)
    {
        scene->onExit();
        scene->removeAllChildrenWithCleanup(true);
        scene->release();
    }

    // One frame of the nodes, saved as <name>.png under the build tree.
    std::vector<unsigned char> drawSaved(const std::vector<kite::Node*>& nodes, const char* name)
    {
        std::vector<unsigned char> pixels = this->drawFrame(nodes);
        if (pixels.size() == static_cast<size_t>(kWidth * kHeight * 4))
            kite::test::savePNG(name, pixels.data(), kWidth, kHeight);
        return pixels;
    }

    std::vector<unsigned char> drawScene(const char* name)
    {
        MainScene* scene = enterScene();
        std::vector<unsigned char> pixels = drawSaved({scene}, name);
        leaveScene(scene);
        return pixels;
    }

    ScratchHome home;
    std::unique_ptr<VisibleArea> area;
    AppState& state = *AppState::getInstance();
    kite::FileUtils* files = kite::FileUtils::getInstance();
    kite::test::KeptSearchPaths keptPaths;
};
