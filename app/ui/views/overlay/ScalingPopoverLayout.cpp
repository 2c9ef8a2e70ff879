/*
 * Stateless rules for box looks and fading; the current step is tested first, so it wins when both
 * indices coincide.
 */
#include "ui/views/overlay/ScalingPopoverLayout.h"

#include <algorithm>

ScalingBoxLook scalingBoxLook(unsigned box, unsigned index, unsigned startIndex)
{
    if (box == index)
        return ScalingBoxLook::current;
    if (box == startIndex)
        return ScalingBoxLook::start;
    if (box > std::min(index, startIndex) && box < std::max(index, startIndex))
        return ScalingBoxLook::current;
    return ScalingBoxLook::outside;
}

uint8_t scalingPopoverFade(uint8_t opacity, bool shown)
{
    // Capping at 215 before adding keeps the sum within a byte: 240 becomes 255.
    if (shown)
        return opacity == 255 ? 255 : static_cast<uint8_t>(std::min<int>(opacity, 215) + 40);
    return opacity == 0 ? 0 : static_cast<uint8_t>(std::max<int>(opacity, 6) - 6);
}
