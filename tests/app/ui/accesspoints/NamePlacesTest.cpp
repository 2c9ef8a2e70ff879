/*
 * Feeds placeNames() sets of name boxes and compares the heights it gives back with expected ones.
 * Every case shares one 160-point plot and one guide, so a case differs only in its boxes.
 * heights() folds the shown flag and the height into one number, which lets a left-out name be
 * compared like a placed one.
 */
#include "ui/accesspoints/NamePlaces.h"

#include <gtest/gtest.h>

namespace {

// A guide hanging 50 points below the top of a 160-point plot over x 0 to
// 300, nothing beyond; names 60 wide and 16 high.
float guideOverTheLeft(float left, float) { return left < 300.0f ? 50.0f : 0.0f; }

// x and y are the centre of the name, so the lowest place that fits a 16-point name is 8.
NameBox nameAt(float x, float y) { return {x, y, 60.0f, 16.0f}; }

// The heights of the names written, -1 for a name left out.
constexpr float leftOut = -1.0f;
// Keeps the order of the boxes passed in, so an expected list pairs with the names by index,
// whatever order they were placed in.
std::vector<float> heights(const std::vector<NamePlace>& places)
{
    std::vector<float> out;
    for (const NamePlace& place : places)
        out.push_back(place.shown ? place.y : leftOut);
    return out;
}

TEST(NamePlacesTest, NamesKeepOffTheGuideAndOffEachOther)
{
    const struct {
        const char* what;
        std::vector<NameBox> names;
        std::vector<float> heights;
    } cases[] = {
        {"no guide over it, or below the guide: its own place",
         {nameAt(400.0f, 150.0f), nameAt(100.0f, 60.0f)},
         {150.0f, 60.0f}},
        // 160 - 50 - 2 - 8
        {"under the guide: below it, a gap away", {nameAt(100.0f, 130.0f)}, {100.0f}},
        {"two under it: the higher first, the other below it",
         {nameAt(110.0f, 120.0f), nameAt(100.0f, 140.0f)},
         {82.0f, 100.0f}},
        {"a name on its own place keeps it; the moved one goes below",
         {nameAt(100.0f, 100.0f), nameAt(120.0f, 140.0f)},
         {100.0f, 82.0f}},
        {"two names on the same spot without a guide: the lower one goes below",
         {nameAt(400.0f, 40.0f), nameAt(420.0f, 38.0f)},
         {40.0f, 22.0f}},
        {"at the plot's bottom the second goes above", {nameAt(400.0f, 8.0f), nameAt(420.0f, 8.0f)}, {8.0f, 26.0f}},
        {"names apart across keep their places", {nameAt(330.0f, 40.0f), nameAt(500.0f, 40.0f)}, {40.0f, 40.0f}},
        {"no free height left: left out",
         {nameAt(100.0f, 100.0f), nameAt(100.0f, 80.0f), nameAt(100.0f, 60.0f), nameAt(100.0f, 40.0f),
          nameAt(100.0f, 20.0f), nameAt(100.0f, 140.0f)},
         {100.0f, 80.0f, 60.0f, 40.0f, 20.0f, leftOut}},
    };
    // Neighbours need 18 points between centres, 16 of height and 2 of gap: under a name at 100
    // the next stands at 82. In the last case 140 is pushed to 100, which is taken, and the
    // 20-point spacing of the others leaves no slot.
    for (const auto& c : cases)
        EXPECT_EQ(heights(placeNames(c.names, guideOverTheLeft, 160.0f)), c.heights) << c.what;
}

} // namespace
