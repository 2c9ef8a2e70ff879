#pragma once

// The menus over a scene with the application's toolbar along its bottom,
// as the main scene shows them, and the toolbar menus installed as start-up
// installs them; and the menus off the scene again.

#include "2d/Scene.h"
#include "ui/dialogs/MenuController.h"
#include "ui/menus/ToolbarMenus.h"
#include "ui/scene/toolbar/MenuBar.h"

namespace kite::test {

inline MenuBar* shownToolbar() { return dynamic_cast<MenuBar*>(MenuController::getInstance()->getToolbar()); }

inline void showMenusOn(kite::Scene* scene)
{
    installToolbarMenus();
    MenuController::getInstance()->setScene(scene);
    if (scene && !shownToolbar())
        MenuBar::placeOn(scene);
}

inline void hideMenus()
{
    if (MenuBar* bar = shownToolbar())
        bar->removeFromScene();
    MenuController::getInstance()->setScene(nullptr);
}

} // namespace kite::test
