#pragma once

#include "base/Vec2.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct AccessPoint;

// Where an access point's marker stands over a spectrum plot of a given
// width: a dome for 802.11b networks, else an open trapezoid over the
// channel span. The 2.4 GHz axis runs 2400-2500 MHz, the 5 GHz axis
// 5145-5865 MHz; lengths are in layer points.
struct MarkerShape {
    bool isDome = false;
    float x = 0.0f;
    float bottomWidth = 0.0f;
    float topWidth = 0.0f;
};

// One marker as drawn, for the hit test.
struct MarkerRecord {
    std::array<uint8_t, 6> bssid{};
    std::string ssid; // the raw SSID bytes
    bool isDome = false;
    float x = 0.0f;
    float baseY = 0.0f;
    float height = 0.0f;
    float bottomWidth = 0.0f;
    float topWidth = 0.0f;
};

namespace markers {

// Null for a band other than 2.4 and 5 GHz, for a 5 GHz channel outside
// 36-165 and for channel data no block fits.
std::optional<MarkerShape> shapeOf(const AccessPoint& ap, float plotWidth);
// The level's height over a plot of the height for the amplitude axis
// bottom..top; the level is held to the axis, a NaN level or an empty axis
// gives 0.
float levelHeight(float levelDbm, float bottom, float top, float plotHeight);
// Inside the half-ellipse or the trapezoid.
bool contains(const MarkerRecord& marker, const kite::Vec2& point);
// One frame of the fade-in (3 s) and of the glide of the displayed level
// toward the level; a NaN level leaves the displayed level as it is.
void advance(AccessPoint& ap, float dt);

} // namespace markers
