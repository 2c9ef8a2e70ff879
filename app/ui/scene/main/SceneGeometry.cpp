/*
 * Computes the plot rectangles from the visible area and the menu bar's height, with the two
 * halves meeting edge to edge and together filling the plot.
 */
#include "ui/scene/main/SceneGeometry.h"

#include "base/Director.h"
#include "ui/dialogs/MenuController.h"

kite::Rect SceneGeometry::plot() const
{
    return {origin.x, origin.y + menuBarHeight, visible.width, visible.height - menuBarHeight};
}

kite::Rect SceneGeometry::upperHalf() const
{
    // With height 600, bar 40 and origin 0, each half is 280 high: the lower spans 40 to 320, the
    // upper 320 to 600.
    const float half = visible.height / 2 - menuBarHeight / 2;
    return {origin.x, origin.y + menuBarHeight + visible.height / 2 - menuBarHeight / 2, visible.width, half};
}

kite::Rect SceneGeometry::lowerHalf() const
{
    return {origin.x, origin.y + menuBarHeight, visible.width, visible.height / 2 - menuBarHeight / 2};
}

SceneGeometry SceneGeometry::current()
{
    const kite::Director* director = kite::Director::getInstance();
    return {director->getVisibleOrigin(), director->getVisibleSize(),
            MenuController::getInstance()->getMenuBarHeight()};
}

// Needs more than 2 points each way, or the size comes out zero or negative.
kite::Rect innerRect(const kite::Rect& rect)
{
    return {rect.origin.x + 1, rect.origin.y + 1, rect.size.width - 2, rect.size.height - 2};
}
