#pragma once

#include <cstdint>

// Which of the three looks of the scaling popover's box image a step box
// shows: the current step and the steps between it and the step the
// gesture started from look current, the start step has a look of its own,
// all others look outside.
enum class ScalingBoxLook { outside, start, current };
ScalingBoxLook scalingBoxLook(unsigned box, unsigned index, unsigned startIndex);

// One frame of the popover's fade: shown, it climbs by 40 to 255 (within 7
// frames from 0); hidden, it falls by 6 to 0 (within 43 frames).
uint8_t scalingPopoverFade(uint8_t opacity, bool shown);
