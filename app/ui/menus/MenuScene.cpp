/*
 * Casts the menu controller's scene at run time, so no scene gives null just as another kind does.
 */
#include "ui/menus/MenuScene.h"

#include "ui/dialogs/MenuController.h"
#include "ui/scene/main/MainScene.h"

MainScene* menuMainScene() { return dynamic_cast<MainScene*>(MenuController::getInstance()->getScene()); }
