/*
 * Casts the running scene dynamically, so no scene also gives null.
 */
#include "ui/views/common/ViewHost.h"

#include "2d/Scene.h"
#include "base/Director.h"

ViewHost* runningViewHost() { return dynamic_cast<ViewHost*>(kite::Director::getInstance()->getRunningScene()); }
