/*
 * Checks the geometry of the access-point markers with plain records and no scene. One part turns
 * band, channel, protocols and width into a shape along the frequency axis, and another turns a
 * level into a height. The rest decides whether a point hits a marker and moves the displayed
 * level toward the measured one over time. The axis widths are chosen so that one point is one
 * MHz, which lets expected positions be worked out by subtraction.
 */
#include "ui/accesspoints/MarkerGeometry.h"
#include "radio/AccessPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds a record from the fields that decide a shape. Segments left at 0 mean that no centre
// channel is given.
AccessPoint accessPoint(int32_t band, uint16_t channel, uint8_t protocols, int32_t width,
                        int32_t secondary = AccessPoint::SecondaryNone, int32_t s1 = 0, int32_t s2 = 0)
{
    AccessPoint ap;
    ap.band = band;
    ap.channel = channel;
    ap.protocols = protocols;
    ap.widthMhz = width;
    ap.secondaryChannel = secondary;
    ap.segment1 = s1;
    ap.segment2 = s2;
    return ap;
}

// An empty shape means that the access point is not drawn at all.
struct ShapeCase {
    std::string name;
    AccessPoint ap;
    std::optional<MarkerShape> shape;
};

// The combined values carry a second protocol on purpose, so the cases show which one decides the
// shape when several are set.
constexpr uint8_t b = AccessPoint::ProtocolB;
constexpr uint8_t g = AccessPoint::ProtocolG;
constexpr uint8_t n = AccessPoint::ProtocolN | AccessPoint::ProtocolG;
constexpr uint8_t ac = AccessPoint::ProtocolAc | AccessPoint::ProtocolN;
constexpr uint8_t ax = AccessPoint::ProtocolAx | AccessPoint::ProtocolB;
constexpr int32_t above = AccessPoint::SecondaryAbove;
constexpr int32_t below = AccessPoint::SecondaryBelow;

void expectShapes(const std::vector<ShapeCase>& cases, float width)
{
    for (const ShapeCase& c : cases) {
        const std::optional<MarkerShape> shape = markers::shapeOf(c.ap, width);
        // Stops at a mismatch, since the comparisons below read both shapes. Where both are empty
        // there is nothing more to compare.
        ASSERT_EQ(shape.has_value(), c.shape.has_value()) << c.name;
        if (!shape)
            continue;
        EXPECT_EQ(shape->isDome, c.shape->isDome) << c.name;
        EXPECT_FLOAT_EQ(shape->x, c.shape->x) << c.name;
        EXPECT_FLOAT_EQ(shape->bottomWidth, c.shape->bottomWidth) << c.name;
        EXPECT_FLOAT_EQ(shape->topWidth, c.shape->topWidth) << c.name;
    }
}

// One MHz a point: the 2.4 GHz axis over 100 points, 2400 MHz at 0.
TEST(MarkerGeometryTest, TwoPointFourGigahertzShapesFollowTheHighestProtocolAndTheWidth)
{
    using AP = AccessPoint;
    // The position is the centre frequency less 2400, so channel 6 at 2437 MHz gives 37. A 40 MHz
    // marker moves 10 MHz toward its secondary channel: channel 1 goes from 12 to 22. It stays on
    // its primary where that side has no room, as with channel 1 below and channel 10 above.
    // Widths are given for the bottom first, then the top.
    expectShapes(
        {
            {"b on 6: a dome over 2437 MHz", accessPoint(AP::Band24Ghz, 6, b, 20), MarkerShape{true, 37, 22, 20}},
            {"b on 14: at 2487 MHz", accessPoint(AP::Band24Ghz, 14, b, 20), MarkerShape{true, 87, 22, 20}},
            {"g 20 MHz", accessPoint(AP::Band24Ghz, 6, g, 20), MarkerShape{false, 37, 20, 16.25f}},
            {"n unset width", accessPoint(AP::Band24Ghz, 6, n, -1), MarkerShape{false, 37, 20, 16.25f}},
            {"n 10 MHz", accessPoint(AP::Band24Ghz, 6, n, 10), MarkerShape{false, 37, 10, 10}},
            {"n odd width", accessPoint(AP::Band24Ghz, 6, n, 30), MarkerShape{false, 37, 22, 20}},
            {"n 40 on 1 above", accessPoint(AP::Band24Ghz, 1, n, 40, above), MarkerShape{false, 22, 40, 33.75f}},
            {"n 40 on 1 below stays", accessPoint(AP::Band24Ghz, 1, n, 40, below), MarkerShape{false, 12, 40, 33.75f}},
            {"n 40 on 13 below", accessPoint(AP::Band24Ghz, 13, n, 40, below), MarkerShape{false, 62, 40, 33.75f}},
            {"n 40 on 10 above stays", accessPoint(AP::Band24Ghz, 10, n, 40, above),
             MarkerShape{false, 57, 40, 33.75f}},
            {"ac decides over n", accessPoint(AP::Band24Ghz, 6, ac, 20), MarkerShape{false, 37, 22, 20}},
            {"ax decides over b", accessPoint(AP::Band24Ghz, 6, ax, 20), MarkerShape{false, 37, 22, 20}},
            {"no protocol", accessPoint(AP::Band24Ghz, 6, 0, 20), MarkerShape{false, 37, 22, 20}},
            {"6 GHz: none", accessPoint(AP::Band6Ghz, 5, n, 20), std::nullopt},
        },
        100.0f);
}

// One MHz a point: the 5 GHz axis over 720 points, 5145 MHz at 0.
TEST(MarkerGeometryTest, FiveGigahertzBlocksComeFromTheSegmentCentres)
{
    using AP = AccessPoint;
    // On this axis a single block is a rectangle, with top and bottom equally wide.
    const auto block = [](float x, float w) { return MarkerShape{false, x, w, w}; };
    // A centre channel c lies at 5000 + 5c MHz, so 42 gives 5210 - 5145 = 65. Without a usable
    // centre, 40 MHz falls back on the secondary channel: 36 is at 35 and moves to 45. 80 MHz has
    // no such fallback and gives no shape. With 80+80 the marker stands at the first segment, 160
    // wide at the bottom and 80 at the top. The centre of 65536 + 38 must be rejected, because cut
    // to 16 bits it would pass for 38.
    expectShapes(
        {
            {"80 on 36 centred on 42", accessPoint(AP::Band5Ghz, 36, ac, 80, 0, 42), block(65, 80)},
            {"160 named by a segment", accessPoint(AP::Band5Ghz, 36, ac, 160, 0, 50), block(105, 160)},
            {"80 on an 80 MHz centre", accessPoint(AP::Band5Ghz, 42, ac, 80), block(65, 80)},
            {"80 without a centre", accessPoint(AP::Band5Ghz, 36, ac, 80), std::nullopt},
            {"80 with a repeated centre", accessPoint(AP::Band5Ghz, 36, ac, 80, 0, 42, 42), block(65, 80)},
            {"80+80", accessPoint(AP::Band5Ghz, 36, ac, 80, 0, 42, 106), MarkerShape{false, 65, 160, 80}},
            {"40 without centres, above", accessPoint(AP::Band5Ghz, 36, n, 40, above), block(45, 40)},
            {"40 without centres, below", accessPoint(AP::Band5Ghz, 40, n, 40, below, 255, 255), block(45, 40)},
            {"40 on its own centre", accessPoint(AP::Band5Ghz, 38, n, 40, above), block(45, 40)},
            {"40 with the primary as centre", accessPoint(AP::Band5Ghz, 36, n, 40, above, 36), block(35, 40)},
            {"40 named by a 40 MHz centre", accessPoint(AP::Band5Ghz, 36, n, 40, above, 38, 1), block(45, 40)},
            {"40 with an 80 MHz centre", accessPoint(AP::Band5Ghz, 36, n, 40, above, 42, 1), block(65, 80)},
            {"40 with a centre past 16 bits", accessPoint(AP::Band5Ghz, 36, n, 40, above, 65536 + 38, 1), std::nullopt},
            {"20 on 100", accessPoint(AP::Band5Ghz, 100, n, 20), block(355, 20)},
            {"165 is drawn", accessPoint(AP::Band5Ghz, 165, n, 20), block(680, 20)},
            {"169 is not", accessPoint(AP::Band5Ghz, 169, n, 20), std::nullopt},
            {"32 is not", accessPoint(AP::Band5Ghz, 32, n, 20), std::nullopt},
        },
        720.0f);
}

TEST(MarkerGeometryTest, LevelsAreHeldToTheAmplitudeAxis)
{
    EXPECT_FLOAT_EQ(markers::levelHeight(-120.0f, -100.0f, -10.0f, 90.0f), 0.0f);
    EXPECT_FLOAT_EQ(markers::levelHeight(0.0f, -100.0f, -10.0f, 90.0f), 90.0f);
    // Halfway up an axis from -100 to -10: 45 of 90 dB gives 45 of 90 points. Levels beyond either
    // end are held to that end.
    EXPECT_FLOAT_EQ(markers::levelHeight(-55.0f, -100.0f, -10.0f, 90.0f), 45.0f);
    // NaN fails every ordered comparison, so a plain clamp could let it through; the marker must
    // get height 0 instead.
    EXPECT_FLOAT_EQ(markers::levelHeight(std::nanf(""), -100.0f, -10.0f, 90.0f), 0.0f);
    // An axis whose bottom equals its top has no span to divide by, and the height is 0.
    EXPECT_FLOAT_EQ(markers::levelHeight(-50.0f, -10.0f, -10.0f, 90.0f), 0.0f);
}

TEST(MarkerGeometryTest, HitsFallInsideTheHalfEllipseOrTheTrapezoid)
{
    // Both stand at x = 50 on y = 0. The dome is 30 high and 20 wide at its foot; the trapezoid is
    // 10 high and narrows from 40 to 20.
    const MarkerRecord dome{{}, "d", true, 50.0f, 0.0f, 30.0f, 20.0f, 18.0f};
    const MarkerRecord trapezoid{{}, "t", false, 50.0f, 0.0f, 10.0f, 40.0f, 20.0f};
    struct Hit {
        const MarkerRecord& marker;
        kite::Vec2 point;
        bool inside;
    };
    // For the dome, (59, 5) gives 0.81 + 0.03, below 1 and inside, while (57, 25) gives 0.49 +
    // 0.69 and is outside, though a box of the same size would hold it. At height 9 the trapezoid
    // reaches 11 to each side, so 60.5 is inside and 69 is not.
    const std::vector<Hit> hits{
        {dome, {50, 29}, true},          {dome, {59, 5}, true},         {dome, {61, 0}, false},
        {dome, {50, 31}, false},         {dome, {57, 25}, false},       {trapezoid, {69, 0}, true},
        {trapezoid, {69, 9}, false},     {trapezoid, {60.5f, 9}, true}, {trapezoid, {50, 10.5f}, false},
        {trapezoid, {50, -0.5f}, false}, {trapezoid, {31, 0}, true},
    };
    for (const Hit& hit : hits) {
        EXPECT_EQ(markers::contains(hit.marker, hit.point), hit.inside)
            << hit.marker.ssid << " at " << hit.point.x << ", " << hit.point.y;
    }
}

TEST(MarkerGeometryTest, MarkersFadeInOverThreeSecondsAndGlideToANewLevel)
{
    AccessPoint ap;
    ap.levelDbm = -50.0f;
    ap.animLevelDbm = -80.0f;
    ap.animTargetDbm = -80.0f;
    ap.animProgress = 0.0f;
    // From -80 to -50 is 30 dB over three seconds, so each one-second step adds 10. The fourth
    // step shows that the level stops at its target.
    const std::vector<float> levels{-70.0f, -60.0f, -50.0f, -50.0f};
    for (size_t i = 0; i < levels.size(); ++i) {
        markers::advance(ap, 1.0f);
        EXPECT_NEAR(ap.animLevelDbm, levels[i], 1e-4f) << i;
    }
    EXPECT_FLOAT_EQ(ap.animProgress, 1.0f);

    // Falling levels follow too.
    ap.levelDbm = -65.0f;
    // One second after a finished glide the level must have started down toward -65 without
    // passing it.
    markers::advance(ap, 1.0f);
    EXPECT_LT(ap.animLevelDbm, -50.0f);
    EXPECT_GE(ap.animLevelDbm, -65.0f);
}

TEST(MarkerGeometryTest, ANaNLevelLeavesTheDisplayedLevelAndANaNDisplayRecovers)
{
    AccessPoint ap;
    ap.animProgress = 1.0f;
    ap.animLevelDbm = -60.0f;
    ap.animTargetDbm = -60.0f;
    // A NaN measurement must not become the glide's target, or the displayed level would turn into
    // NaN as well.
    ap.levelDbm = std::nanf("");
    markers::advance(ap, 0.5f);
    EXPECT_FLOAT_EQ(ap.animLevelDbm, -60.0f);

    // No glide can start from NaN, since any sum with it stays NaN. The display therefore takes
    // the measured -40 at once, in a single half-second step.
    ap.animLevelDbm = std::nanf("");
    ap.levelDbm = -40.0f;
    markers::advance(ap, 0.5f);
    EXPECT_FLOAT_EQ(ap.animLevelDbm, -40.0f);
}

} // namespace
