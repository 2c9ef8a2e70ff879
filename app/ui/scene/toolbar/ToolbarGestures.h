#pragma once

#include "state/RunState.h"

#include <cstdint>

// How the toolbar tells its touches apart: a touch is long when it lasted
// more than 999 ms; a short one is a tap when it ends within a small
// distance of where it began on both axes, otherwise a swipe.
enum class TouchKind { Long, Tap, Swipe };

struct TouchTrack {
    int64_t beganMs;
    int64_t endedMs;
    float startX, startY;
    float endX, endY;
};

// tolerance: the tap distance in points (the screen's DPI × 0.02).
TouchKind classifyTouch(const TouchTrack& touch, float tolerance);

// What releasing the handle does with the bar.
enum class HandleRelease { FlyIn, Open, BounceOpen, BounceClosed };
HandleRelease handleRelease(const TouchTrack& touch, float tolerance, float barX, float visibleX, float visibleWidth);

// What releasing the Pause button does with the capture panel in the
// spectrum view. handleMinX/MaxX: the handle's box in the bar; rightX and
// middleX: the right and middle groups' x.
enum class PanelRelease { Open, Close, BounceOpen, BounceClosed };
PanelRelease capturePanelRelease(const TouchTrack& touch, float tolerance, float handleMinX, float handleMaxX,
                                 float rightX, float middleX);

// The capture panel counts as open when the middle group stands in the
// first half of its travel.
bool capturePanelOpen(float rightX, float handleMaxX, float pauseWidth, float middleX);

// The power view's run state after a press of the Pause button.
struct RunStep {
    RunState runState;
    bool countSingleShot;
};
// A short press: running pauses, paused resumes, single-trace mode asks for
// the next single trace; a value outside the enumeration stays.
RunStep runStateAfterPress(RunState runState);
// The one-second hold: continuous from single-trace mode, single otherwise.
RunStep runStateAfterHold(RunState runState);
