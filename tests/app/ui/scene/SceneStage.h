#pragma once

// The main scene's tests on the views' recording stage: a director over a
// windowless 960 x 600 view, the build's resources and texts, and the
// application state put back to the settings the tests change.

#include "../views/ViewResources.h"

#include "radio/AccessPoint.h"
#include "state/AppState.h"
#include "ui/menus/ToolbarMenus.h"
#include "ui/scene/main/MainScene.h"

#include <vector>

namespace kite::test {

// The node's children of one type, in order.
template <typename T>
std::vector<T*> childrenOf(const Node& node)
{
    std::vector<T*> found;
    for (Node* child : node.getChildren())
        if (auto* t = dynamic_cast<T*>(child))
            found.push_back(t);
    return found;
}

class SceneStage : public ViewLayerStage {
protected:
    SceneStage()
    {
        state.displayClass = 3;
        scene->retain();
        // As start-up does: the toolbar's buttons open the menus.
        installToolbarMenus();
    }
    ~SceneStage() override
    {
        // The scene's layers hand their atlases back before the stage ends.
        scene->removeAllChildrenWithCleanup(true);
        scene->release();
        for (AccessPoint* ap : state.accessPoints)
            delete ap;
        state.accessPoints.clear();
        state.commonSettings = CommonSettings{};
        state.spectrumSettings = SpectrumSettings{};
        state.cursors = CursorSettings{};
        state.powerSettings = PowerSettings{};
        state.hardware = HardwareInfo{};
        state.displayClass = 0;
        state.ssidTableShown = false;
        state.utilizationTableShown = false;
        state.utilizationEditMode = false;
        // Leaving the stage marks the application as going away.
        state.inBackground = false;
    }

    AppState& state = *AppState::getInstance();
    MainScene* scene = MainScene::create();
};

} // namespace kite::test
