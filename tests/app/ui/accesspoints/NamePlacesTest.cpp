#include "ui/accesspoints/NamePlaces.h"

#include <gtest/gtest.h>

namespace {

// A guide hanging 50 points below the top of a 160-point plot over x 0 to
// 300, nothing beyond; names 60 wide and 16 high.
float guideOverTheLeft(float left, float) { return left < 300.0f ? 50.0f : 0.0f; }

NameBox name(float x, float y) { return {x, y, 60.0f, 16.0f}; }

TEST(NamePlacesTest, NamesUnderTheGuideMoveBelowItAndBelowEachOther)
{
    const struct {
        const char* what;
        std::vector<NameBox> names;
        std::vector<float> heights;
    } cases[] = {
        {"no guide over it, or below the guide: its own place", {name(400.0f, 150.0f), name(100.0f, 60.0f)},
         {150.0f, 60.0f}},
        // 160 - 50 - 2 - 8
        {"under the guide: below it, a gap away", {name(100.0f, 130.0f)}, {100.0f}},
        {"two under it: the higher first, the other below it", {name(110.0f, 120.0f), name(100.0f, 140.0f)},
         {82.0f, 100.0f}},
        {"below a name that kept its place", {name(100.0f, 100.0f), name(120.0f, 140.0f)}, {100.0f, 82.0f}},
        {"no room left: at the bottom",
         {name(100.0f, 100.0f), name(100.0f, 80.0f), name(100.0f, 60.0f), name(100.0f, 40.0f), name(100.0f, 20.0f),
          name(100.0f, 140.0f)},
         {100.0f, 80.0f, 60.0f, 40.0f, 20.0f, 8.0f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeNames(c.names, guideOverTheLeft, 160.0f), c.heights) << c.what;
}

} // namespace
