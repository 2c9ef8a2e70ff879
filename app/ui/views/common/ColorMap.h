#pragma once

#include <cstdint>
#include <memory>

// A colour table of count() RGB byte triplets through which the views turn
// a level into a colour (entry k at bytes 3k, 3k + 1, 3k + 2). A plain value:
// copies own their own table. The generators fill a map with one ramp; their
// arithmetic is single precision in a fixed order, which decides the bytes.
class ColorMap {
public:
    // Scheme numbers the settings store; any other value means grey.
    enum ColorScheme : int32_t { RAINBOW = 0, FIRE = 1, XRAY = 2, GREEN = 3 };

    // count black entries; no table at all for 0.
    explicit ColorMap(unsigned count);
    ColorMap(const ColorMap& other);
    ColorMap& operator=(const ColorMap& other);
    // A moved-from map is empty (count 0, no table).
    ColorMap(ColorMap&& other) noexcept;
    ColorMap& operator=(ColorMap&& other) noexcept;
    ~ColorMap();

    uint32_t count() const { return count_; }
    static constexpr uint32_t components() { return 3; }
    const uint8_t* data() const { return table_.get(); }
    uint8_t* data() { return table_.get(); }

    // Black to white.
    static ColorMap greyRamp(unsigned n);
    // Dark red, red, yellow, white.
    static ColorMap fireRamp(unsigned n);
    // Grey-green to pale cyan.
    static ColorMap xrayRamp(unsigned n);
    // Dark green to green.
    static ColorMap greenRamp(unsigned n);
    // Hue 300 degrees down to 0.
    static ColorMap hueRamp(unsigned n);
    // Hue about 255 degrees down to 0 along a sine-warped curve.
    static ColorMap warpedHueRamp(unsigned n);
    // Hue 0 to 360 degrees in whole degrees.
    static ColorMap hueCircle(unsigned n);

    // The ramp of a scheme number for the waterfall (rainbow is the warped
    // hue ramp) and for the spectrum heat map (rainbow is the plain one).
    static ColorMap waterfallRamp(int32_t scheme, unsigned n);
    static ColorMap heatMapRamp(int32_t scheme, unsigned n);

    // The bytes of an HSV colour: hue in degrees (360 counts as 359.99;
    // outside 0 to 360 or NaN gives black plus the value's grey part),
    // saturation and value 0 to 1.
    static void hsvToRgb(uint8_t& r, uint8_t& g, uint8_t& b, float hue, float saturation, float value);

private:
    uint32_t count_;
    std::unique_ptr<uint8_t[]> table_;
};
