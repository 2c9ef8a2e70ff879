/*
 * Works out where an access point's marker sits on the spectrum plot, how wide and high it is,
 * whether a point hits it, and how it moves over time. shapeOf picks the 2.4 or 5 GHz rules by
 * band and gives horizontal positions and widths in plot units, or nothing when the channel cannot
 * be placed. levelHeight supplies the vertical extent separately, and contains tests a finished
 * marker record that combines both. advance is the only function that changes the access point,
 * moving its fade and its displayed level on by one time step.
 */
#include "ui/accesspoints/MarkerGeometry.h"

#include "radio/AccessPoint.h"
#include "radio/ChannelGuide.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace markers {

namespace {

constexpr int guide40 = 9;
constexpr int guide80 = 10;
constexpr int guide160 = 11;
constexpr float fadeRate = 0.33333334f;
constexpr float glideSeconds = 3.0f;

bool isIn(const std::vector<uint16_t>& list, int64_t channel)
{
    // The range is checked before narrowing to 16 bits; otherwise 65572 would wrap round and match
    // channel 36.
    return channel >= 0 && channel < 65536 &&
           std::find(list.begin(), list.end(), static_cast<uint16_t>(channel)) != list.end();
}

// The 2.4 GHz protocol that decides the shape: ax, ac, n, a, g, b.
uint8_t highestProtocol(uint8_t protocols)
{
    for (uint8_t bit : {AccessPoint::ProtocolAx, AccessPoint::ProtocolAc, AccessPoint::ProtocolN,
                        AccessPoint::ProtocolA, AccessPoint::ProtocolG, AccessPoint::ProtocolB}) {
        if (protocols & bit)
            return bit;
    }
    return 0;
}

std::optional<MarkerShape> shape24(const AccessPoint& ap, float width)
{
    const float mhz = width / 100.0f;
    const int c = ap.channel;
    // The plot spans 100 MHz from 2400 MHz, and channel c is centred 5c + 7 MHz into it. On a plot
    // 1000 wide, channel 6 lies at 37 MHz, which is 370.
    const float x = (5.0f * static_cast<float>(c) + 7.0f) * mhz;
    const uint8_t highest = highestProtocol(ap.protocols);
    if (highest == AccessPoint::ProtocolB)
        return MarkerShape{true, c == 14 ? 87.0f * mhz : x, 22.0f * mhz, 20.0f * mhz};
    if (highest != AccessPoint::ProtocolG && highest != AccessPoint::ProtocolN)
        return MarkerShape{false, x, 22.0f * mhz, 20.0f * mhz};
    // Only networks whose highest protocol is g or n get here, so the reported width shapes no
    // other marker.
    switch (ap.widthMhz) {
    case 10:
        return MarkerShape{false, x, 10.0f * mhz, 10.0f * mhz};
    case -1:
    case 20:
    case 80:
    case 160:
        return MarkerShape{false, x, 20.0f * mhz, 16.25f * mhz};
    case 40: {
        float shift = 0.0f;
        // A 40 MHz block is centred halfway to its secondary channel, which is four channels away.
        // The limits make sure that channel lies within 1 to 13. Channel 6 with the secondary
        // above moves from 37 to 47 MHz.
        if (ap.secondaryChannel == AccessPoint::SecondaryBelow && c >= 5 && c <= 13)
            shift = -10.0f;
        else if (ap.secondaryChannel == AccessPoint::SecondaryAbove && c <= 9)
            shift = 10.0f;
        return MarkerShape{false, x + shift * mhz, 40.0f * mhz, 33.75f * mhz};
    }
    default:
        return MarkerShape{false, x, 22.0f * mhz, 20.0f * mhz};
    }
}

// A block of w MHz centred on a position.
struct Block {
    float x;
    float widthMhz;
};

// Two different 80 MHz segments: a 160 MHz base under the primary segment,
// its top as wide as that segment.
MarkerShape eightyPlusEighty(float x, float mhz) { return {false, x, 160.0f * mhz, 80.0f * mhz}; }

std::optional<MarkerShape> shape5(const AccessPoint& ap, float width)
{
    const int p = ap.channel;
    // Odd channels are rounded down to even before the test, so 36 to 165 pass while 35 and 166 do
    // not.
    if (p / 2 * 2 < 36 || p / 2 * 2 > 165)
        return std::nullopt;
    const float mhz = width / 720.0f;
    // The plot spans 720 MHz from 5145 MHz, so channel 36 (5180 MHz) sits 35 MHz in.
    const auto pos = [mhz](int64_t c) { return (5.0f * static_cast<float>(c) - 145.0f) * mhz; };
    const std::vector<uint16_t> l40 = ChannelGuide::channels(guide40);
    const std::vector<uint16_t> l80 = ChannelGuide::channels(guide80);
    const std::vector<uint16_t> l160 = ChannelGuide::channels(guide160);
    const int64_t s1 = ap.segment1;
    const int64_t s2 = ap.segment2;
    const auto block = [mhz](Block b) { return MarkerShape{false, b.x, b.widthMhz * mhz, b.widthMhz * mhz}; };
    // The widest block the primary or a segment centre names, if any.
    const auto wideBlock = [&]() -> std::optional<MarkerShape> {
        // Every candidate is tried for 160 MHz before 80 MHz is considered, and for 80 MHz only
        // the primary counts here. The callers weigh the segments for 80 MHz themselves.
        for (int64_t c : {static_cast<int64_t>(p), s1, s2}) {
            if (isIn(l160, c))
                return block({pos(c), 160.0f});
        }
        if (isIn(l80, p))
            return block({pos(p), 80.0f});
        return std::nullopt;
    };
    const auto unset = [](int64_t s) { return s == 0 || s == 255; };

    if (ap.widthMhz == 80 || ap.widthMhz == 160) {
        if (auto wide = wideBlock())
            return wide;
        if (!isIn(l80, s1))
            return std::nullopt;
        // A second segment that is unlisted or equal to the first adds nothing, so a single 80 MHz
        // block remains.
        if (!isIn(l80, s2) || s2 == s1)
            return block({pos(s1), 80.0f});
        return eightyPlusEighty(pos(s1), mhz);
    }
    if (ap.widthMhz == 40 && unset(s1) && unset(s2)) {
        float x = pos(p);
        // A primary in the 40 MHz list already names the centre of a block. Otherwise the centre
        // is 10 MHz towards the secondary: channel 36 with the secondary above goes from 35 to 45
        // MHz, the position of channel 38.
        if (!isIn(l40, p)) {
            if (ap.secondaryChannel == AccessPoint::SecondaryBelow)
                x -= 10.0f * mhz;
            else if (ap.secondaryChannel == AccessPoint::SecondaryAbove)
                x += 10.0f * mhz;
        }
        return block({x, 40.0f});
    }
    if (ap.widthMhz == 40) {
        if (!isIn(l40, p) && s1 == p)
            return block({pos(p), 40.0f});
        // Segment centres can name a wider block than the reported 40 MHz, and then the wider
        // block wins. The 40 MHz shapes below are used only when neither this nor segment 1 gives
        // an 80 MHz centre.
        if (auto wide = wideBlock())
            return wide;
        if (!isIn(l80, s1)) {
            if (isIn(l40, p))
                return block({pos(p), 40.0f});
            if (isIn(l40, s1))
                return block({pos(s1), 40.0f});
            return std::nullopt;
        }
        if (isIn(l80, s2) && s2 != s1)
            return eightyPlusEighty(pos(s1), mhz);
        return block({pos(s1), 80.0f});
    }
    return block({pos(p), 20.0f});
}

} // namespace

std::optional<MarkerShape> shapeOf(const AccessPoint& ap, float plotWidth)
{
    if (ap.band == AccessPoint::Band24Ghz)
        return shape24(ap, plotWidth);
    if (ap.band == AccessPoint::Band5Ghz)
        return shape5(ap, plotWidth);
    return std::nullopt;
}

float levelHeight(float levelDbm, float bottom, float top, float plotHeight)
{
    // Written as a negated comparison so that NaN limits are caught along with equal or reversed
    // ones, which keeps the division below away from zero.
    if (std::isnan(levelDbm) || !(top > bottom))
        return 0.0f;
    // With limits of -100 and -20 and a plot 400 high, a level of -60 gives 200.
    return (std::clamp(levelDbm, bottom, top) - bottom) / (top - bottom) * plotHeight;
}

bool contains(const MarkerRecord& marker, const kite::Vec2& point)
{
    const float dx = point.x - marker.x;
    const float dy = point.y - marker.baseY;
    if (marker.isDome) {
        // The dome is tested as an ellipse centred on the base, with half the bottom width and the
        // height as its half-axes. Zero axes are refused first because both are divisors.
        const float rx = marker.bottomWidth / 2.0f;
        if (rx <= 0.0f || marker.height <= 0.0f)
            return false;
        return (dx / rx) * (dx / rx) + (dy / marker.height) * (dy / marker.height) <= 1.0f;
    }
    if (dy < 0.0f || dy > marker.height)
        return false;
    const float along = marker.height > 0.0f ? dy / marker.height : 0.0f;
    // The width changes evenly from base to top. With 40 below, 20 above and a height of 100, a
    // point 50 up may lie at most 15 from the centre line.
    const float widthThere = marker.bottomWidth + (marker.topWidth - marker.bottomWidth) * along;
    return std::fabs(dx) <= widthThere / 2.0f;
}

void advance(AccessPoint& ap, float dt)
{
    if (ap.animProgress < 1.0f)
        ap.animProgress = std::min(ap.animProgress + dt * fadeRate, 1.0f);
    // An unknown level still lets the fade progress but leaves the displayed level where it was.
    if (std::isnan(ap.levelDbm))
        return;
    // The first real level is taken over at once, since there is nothing to glide from.
    if (std::isnan(ap.animLevelDbm))
        ap.animLevelDbm = ap.levelDbm;
    // A changed level restarts the glide from the value now displayed, so the marker does not
    // jump. Rising from -80 to -50, a step of 0.1 s adds 1 dB.
    if (ap.levelDbm != ap.animTargetDbm) {
        ap.animTargetDbm = ap.levelDbm;
        ap.animStartDbm = ap.animLevelDbm;
    }
    if (ap.animTargetDbm != ap.animLevelDbm) {
        ap.animLevelDbm += (ap.animTargetDbm - ap.animStartDbm) * dt / glideSeconds;
        if (ap.animTargetDbm < ap.animLevelDbm)
            ap.animTargetDbm = ap.animLevelDbm;
    }
}

} // namespace markers
