#include "ui/views/common/ColorMap.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Hue sector 60 degrees wide, as hsvToRgb folds 360 into the last sector.
constexpr float lastSectorHue = 5.999833f;

// The byte of a truncated channel value: its low eight bits.
uint8_t byteOf(float value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(value));
}

// The ramp denominator n - 1; a one-entry map takes its first colour.
float steps(unsigned n) { return n > 1 ? static_cast<float>(n - 1) : 1.0f; }

// trunc(i x 255 / d): the level byte of entry i.
unsigned levelOf(unsigned i, float d) { return static_cast<unsigned>(static_cast<float>(i) * 255.0f / d); }

// Writes the colour of sector position hp (hue / 60) with chroma c and
// grey part m; positions outside the six sectors give the grey part alone.
void sectorColour(uint8_t* rgb, float hp, float c, float m)
{
    const float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
    float channels[3] = {0.0f, 0.0f, 0.0f};
    if (hp >= 0.0f && hp < 6.0f) {
        // Which of chroma and x each channel takes, per sector; 2 is zero.
        static constexpr int pick[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
        const float values[3] = {c, x, 0.0f};
        const int* row = pick[static_cast<int>(hp)];
        for (int k = 0; k < 3; ++k)
            channels[k] = values[row[k]];
    }
    for (int k = 0; k < 3; ++k)
        rgb[k] = byteOf((channels[k] + m) * 255.0f);
}

struct Rgb {
    float r, g, b;
};

// channel = trunc(start x s + end x t) with s = 1 - t.
void blend(uint8_t* rgb, Rgb start, Rgb end, float t)
{
    const float s = 1.0f - t;
    rgb[0] = byteOf(s * start.r + t * end.r);
    rgb[1] = byteOf(s * start.g + t * end.g);
    rgb[2] = byteOf(s * start.b + t * end.b);
}

// channel = trunc(start x (1 - v) + end x v), the fire ramp's order.
void fireBlend(uint8_t* rgb, Rgb start, Rgb end, float v)
{
    rgb[0] = byteOf(start.r * (1.0f - v) + end.r * v);
    rgb[1] = byteOf(start.g * (1.0f - v) + end.g * v);
    rgb[2] = byteOf(start.b * (1.0f - v) + end.b * v);
}

ColorMap linearRamp(unsigned n, Rgb start, Rgb end)
{
    ColorMap map(n);
    const float d = steps(n);
    for (unsigned i = 0; i < n; ++i)
        blend(map.data() + 3 * i, start, end, static_cast<float>(levelOf(i, d)) / 255.0f);
    return map;
}

template <typename Hue>
ColorMap hueRampOf(unsigned n, Hue hue)
{
    ColorMap map(n);
    const float d = steps(n);
    for (unsigned i = 0; i < n; ++i)
        sectorColour(map.data() + 3 * i, hue(static_cast<float>(i), d), 1.0f, 0.0f);
    return map;
}

using Generator = ColorMap (*)(unsigned);

ColorMap rampOf(const Generator (&schemes)[4], int32_t scheme, unsigned n)
{
    return scheme >= 0 && scheme < 4 ? schemes[scheme](n) : ColorMap::greyRamp(n);
}

} // namespace

ColorMap::ColorMap(unsigned count)
    : count_(count), table_(count ? std::make_unique<uint8_t[]>(3 * static_cast<size_t>(count)) : nullptr)
{}

ColorMap::ColorMap(const ColorMap& other) : ColorMap(other.count_)
{
    if (count_)
        std::memcpy(table_.get(), other.table_.get(), 3 * static_cast<size_t>(count_));
}

ColorMap& ColorMap::operator=(const ColorMap& other)
{
    if (this != &other) {
        ColorMap copy(other);
        count_ = copy.count_;
        table_ = std::move(copy.table_);
    }
    return *this;
}

ColorMap::ColorMap(ColorMap&& other) noexcept : count_(std::exchange(other.count_, 0)), table_(std::move(other.table_))
{}

ColorMap& ColorMap::operator=(ColorMap&& other) noexcept
{
    if (this != &other) {
        count_ = std::exchange(other.count_, 0);
        table_ = std::move(other.table_);
    }
    return *this;
}

ColorMap::~ColorMap() = default;

ColorMap ColorMap::greyRamp(unsigned n)
{
    ColorMap map(n);
    const float d = steps(n);
    for (unsigned i = 0; i < n; ++i)
        std::memset(map.data() + 3 * i, static_cast<uint8_t>(levelOf(i, d)), 3);
    return map;
}

ColorMap ColorMap::fireRamp(unsigned n)
{
    // Segments of the level byte: dark red to red, red to yellow, yellow to white.
    static constexpr Rgb stops[4] = {{85, 0, 0}, {255, 0, 0}, {255, 255, 0}, {255, 255, 255}};
    ColorMap map(n);
    const float d = steps(n);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned level = levelOf(i, d);
        const unsigned segment = level <= 85 ? 0 : level <= 170 ? 1 : 2;
        const float v = static_cast<float>(static_cast<int>(level) - static_cast<int>(85 * segment)) / 85.0f;
        fireBlend(map.data() + 3 * i, stops[segment], stops[segment + 1], v);
    }
    return map;
}

ColorMap ColorMap::xrayRamp(unsigned n) { return linearRamp(n, {86, 93, 84}, {174, 246, 235}); }

ColorMap ColorMap::greenRamp(unsigned n) { return linearRamp(n, {0, 50, 0}, {0, 255, 0}); }

ColorMap ColorMap::hueRamp(unsigned n)
{
    return hueRampOf(n, [](float i, float d) { return (300.0f - i * 300.0f / d) / 60.0f; });
}

ColorMap ColorMap::warpedHueRamp(unsigned n)
{
    return hueRampOf(n, [](float i, float d) {
        const float x = 1.0f - i / d;
        const float y = std::sin(static_cast<float>(static_cast<double>(x) * 6.283));
        return (y * -0.1f + x) * 255.0f / 60.0f;
    });
}

ColorMap ColorMap::hueCircle(unsigned n)
{
    return hueRampOf(n, [](float i, float d) {
        const unsigned degrees = static_cast<unsigned>(i * 360.0f / d);
        return degrees == 360 ? lastSectorHue : static_cast<float>(degrees) / 60.0f;
    });
}

ColorMap ColorMap::waterfallRamp(int32_t scheme, unsigned n)
{
    static constexpr Generator schemes[4] = {warpedHueRamp, fireRamp, xrayRamp, greenRamp};
    return rampOf(schemes, scheme, n);
}

ColorMap ColorMap::heatMapRamp(int32_t scheme, unsigned n)
{
    static constexpr Generator schemes[4] = {hueRamp, fireRamp, xrayRamp, greenRamp};
    return rampOf(schemes, scheme, n);
}

void ColorMap::hsvToRgb(uint8_t& r, uint8_t& g, uint8_t& b, float hue, float saturation, float value)
{
    const float hp = hue == 360.0f ? lastSectorHue : hue / 60.0f;
    const float c = saturation * value;
    uint8_t rgb[3];
    sectorColour(rgb, hp, c, value - c);
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
}
