/*
 * Derives display ranges and row counts from a band's linear calibration, and formats identifier
 * bytes as text.
 */
#include "protocols/CalibrationRanges.h"

#include <algorithm>
#include <cmath>

AmplitudeRange powerRangeFor(float multiplier, float offset)
{
    const float top = offset + 255.0f * multiplier;
    // A negative multiplier puts byte 255 below byte 0, hence the min and max.
    AmplitudeRange range{std::min(offset, top), std::max(offset, top)};
    if (range.minimum < 0.0f && range.maximum > 0.0f)
        range.maximum = 0.0f;
    return range;
}

AmplitudeRange spectrumRangeFor(float multiplier, float offset, float noiseFloor)
{
    const float top = offset + 255.0f * multiplier;
    return {std::max(noiseFloor, std::min(offset, top)), std::max(offset, top)};
}

int32_t heatMapRowsFor(float multiplier, float offset, float noiseFloor)
{
    // Offset -120, multiplier 0.5 and floor -100 give 256 - 40 = 216 rows. A zero multiplier gives
    // infinity or NaN, caught below.
    const float rows = 256.0f - (noiseFloor - offset) / multiplier;
    if (!std::isfinite(rows))
        return 256;
    // Clamped because converting a float outside the int32_t range is undefined.
    return static_cast<int32_t>(std::clamp(rows, -2147483520.0f, 2147483520.0f));
}

std::string hexDigits(const uint8_t* bytes, unsigned count)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (unsigned i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}
