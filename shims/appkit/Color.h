#pragma once

#include <cstdint>

namespace appkit {

// A colour with components from 0 to 1, not premultiplied.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Color calibrated(double red, double green, double blue, double alpha) { return {red, green, blue, alpha}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }

    // A component as a byte, rounded and clamped.
    static uint8_t byteOf(double component)
    {
        const double scaled = component * 255.0 + 0.5;
        return static_cast<uint8_t>(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
    }
    bool operator==(const Color& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
};

} // namespace appkit
