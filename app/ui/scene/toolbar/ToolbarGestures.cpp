/*
 * Turns finished touches into toolbar actions and steps the run state. Both release functions
 * first sort the touch with classifyTouch, then decide by position for a long touch or tap and by
 * horizontal direction for a swipe. Nothing is stored here; the caller applies the result.
 */
#include "ui/scene/toolbar/ToolbarGestures.h"

#include <cmath>

namespace {

constexpr int64_t longTouchAfterMs = 999;

} // namespace

TouchKind classifyTouch(const TouchTrack& t, float tolerance)
{
    // Time is tested first, so a touch of 1000 ms is long however far it moved, while one of 999
    // ms is judged by distance.
    if (t.endedMs - t.beganMs > longTouchAfterMs)
        return TouchKind::Long;
    const bool near = std::fabs(t.endX - t.startX) <= tolerance && std::fabs(t.endY - t.startY) <= tolerance;
    return near ? TouchKind::Tap : TouchKind::Swipe;
}

HandleRelease handleRelease(const TouchTrack& t, float tolerance, float barX, float visibleX, float visibleWidth)
{
    // A bar exactly on the middle counts as open: with 0 and 1000 that is x 500, where a tap gives
    // BounceOpen.
    const float middle = visibleX + 0.5f * visibleWidth;
    switch (classifyTouch(t, tolerance)) {
    case TouchKind::Long:
        return barX > middle ? HandleRelease::FlyIn : HandleRelease::Open;
    case TouchKind::Tap:
        return barX <= middle ? HandleRelease::BounceOpen : HandleRelease::BounceClosed;
    case TouchKind::Swipe:
        break;
    }
    // A swipe with no horizontal movement, such as a straight vertical one, gives Open.
    return t.endX > t.startX ? HandleRelease::FlyIn : HandleRelease::Open;
}

PanelRelease capturePanelRelease(const TouchTrack& t, float tolerance, float handleMinX, float handleMaxX, float rightX,
                                 float middleX)
{
    switch (classifyTouch(t, tolerance)) {
    case TouchKind::Long:
        return (rightX + handleMinX) / 2.0f >= middleX ? PanelRelease::Open : PanelRelease::Close;
    case TouchKind::Tap:
        return (rightX + handleMaxX) / 2.0f >= middleX ? PanelRelease::BounceOpen : PanelRelease::BounceClosed;
    case TouchKind::Swipe:
        break;
    }
    return t.endX > t.startX ? PanelRelease::Close : PanelRelease::Open;
}

bool capturePanelOpen(float rightX, float handleMaxX, float pauseWidth, float middleX)
{
    // The limit is halfway between the handle's right edge and the middle group's rightmost place
    // beside the right group. With rightX 900, handleMaxX 100 and pauseWidth 80 it is 460, which
    // itself still counts as open.
    return (rightX + handleMaxX - pauseWidth) / 2.0f >= middleX;
}

RunStep runStateAfterPress(RunState runState)
{
    switch (runState) {
    case RunState::running:
        return {RunState::paused, false};
    case RunState::paused:
        return {RunState::running, false};
    case RunState::singleArmed:
    case RunState::singleCaptured:
        return {RunState::singleArmed, true};
    }
    return {runState, false};
}

// Two holds from paused end in running: the first arms a single trace and counts it, the second
// returns to continuous.
RunStep runStateAfterHold(RunState runState)
{
    switch (runState) {
    case RunState::running:
    case RunState::paused:
        return {RunState::singleArmed, true};
    case RunState::singleArmed:
    case RunState::singleCaptured:
        return {RunState::running, false};
    }
    return {runState, false};
}
