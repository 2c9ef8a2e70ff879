/*
 * Stores one shared set of director callbacks by value; installing another replaces it whole, and
 * a null member selects that call's fallback.
 */
#include "base/EventDirectorLink.h"

namespace kite {

namespace {
EventDirectorLink installed;
}

void EventDirectorLink::install(const EventDirectorLink& link)
{
    installed = link;
}

Scene* EventDirectorLink::getRunningScene()
{
    return installed.runningScene ? installed.runningScene() : nullptr;
}

Vec2 EventDirectorLink::toGL(const Vec2& point)
{
    return installed.convertToGL ? installed.convertToGL(point) : point;
}

} // namespace kite
