/*
 * Checks which region demoSubGhzRegion picks for a scenario number, with and without support for
 * 900 MHz.
 */
#include "records/DemoSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(DemoSettingsTest, TheSignalTypePicksTheSubGhzRegionOfTheRecording)
{
    struct Case {
        int scenario;
        bool supports900MHz;
        SubGhzRegion region;
    };
    // Both arguments matter: without 900 MHz support scenario 5 changes from China to Band433MHz,
    // but scenario 10 from Usa to Band315MHz.
    const Case cases[] = {
        {1, true, SubGhzRegion::Usa},          {4, true, SubGhzRegion::Usa},
        {5, true, SubGhzRegion::China},        {6, true, SubGhzRegion::Europe},
        {7, true, SubGhzRegion::Japan},        {8, true, SubGhzRegion::Korea},
        {9, true, SubGhzRegion::Singapore},    {10, true, SubGhzRegion::Usa},
        {10, false, SubGhzRegion::Band315MHz}, {1, false, SubGhzRegion::Band433MHz},
        {5, false, SubGhzRegion::Band433MHz},
    };
    for (const Case& c : cases)
        EXPECT_EQ(demoSubGhzRegion(c.scenario, c.supports900MHz), c.region) << c.scenario << " " << c.supports900MHz;
}

} // namespace
