/*
 * Pins computeCrc16 to known CRC-16/ARC results, with null or empty input giving 0.
 */
#include "protocols/Crc16.h"

#include <gtest/gtest.h>

TEST(Crc16, ArcCheckValues)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(computeCrc16(check, 9), 0xBB3D);
    EXPECT_EQ(computeCrc16(check, 0), 0);
    EXPECT_EQ(computeCrc16(nullptr, 9), 0);
    // Eight shifts with reflected polynomial 0xA001 turn 0x01 into 0xC0C1.
    const uint8_t one[] = {0x01};
    EXPECT_EQ(computeCrc16(one, 1), 0xC0C1);
}
