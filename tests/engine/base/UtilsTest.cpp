/*
 * Checks the helper functions in utils against fixed expected values. Tables of pairs cover the
 * number and constant mappings, while the digest test runs the same three bytes through memory and
 * through a file in a temporary folder. The tests share no state, so each can run alone.
 */
#include "../../support/TempFolder.h"

#include "base/Data.h"
#include "base/Utils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kite::test {

namespace {

TEST(UtilsTest, NextPowerOfTwo)
{
    // Zero and negatives give 0, exact powers stay as they are, and the rest round up: 65 becomes
    // 128. 1 << 30 is the largest power of two an int holds.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {3, 4}, {64, 64}, {65, 128}, {-5, 0}, {1 << 30, 1 << 30}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(utils::nextPowerOfTwo(value), expected) << value;
    }
}

TEST(UtilsTest, DigestsAreLowerCaseHexOfMd5)
{
    Data abc;
    abc.copy(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(utils::getDataMD5Hex(abc), "900150983cd24fb0d6963f7d28e17f72");
    // Empty data gives empty text, not the MD5 of zero bytes; an absent file does the same below.
    EXPECT_EQ(utils::getDataMD5Hex(Data()), "");

    TempFolder folder;
    const std::string file = folder.write("abc.txt", "abc");
    EXPECT_EQ(utils::getFileMD5Hex(file), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(utils::getFileMD5Hex(folder / "absent.txt"), "");
}

TEST(UtilsTest, MillisecondsAgreeWithSeconds)
{
    const double seconds = utils::getTimeInSeconds();
    const int64_t milliseconds = utils::getTimeInMilliseconds();
    EXPECT_GT(seconds, 1.6e9);
    EXPECT_NEAR(static_cast<double>(milliseconds) / 1000.0, seconds, 1.0);
}

TEST(UtilsTest, GlConstantsMapToTheBackendAndBack)
{
    // The unlisted value 0x1234 falls back to 1.
    const std::pair<int, int> fromGL[] = {{0, 0},      {1, 1},       {0x302, 4},   {0x303, 5},
                                          {0x308, 11}, {0x8003, 10}, {0x8005, 13}, {0x1234, 1}};
    for (const auto& [gl, backend] : fromGL) {
        EXPECT_EQ(utils::blendFactorFromGL(gl), backend) << std::hex << gl;
    }
    const std::pair<int, int> toGL[] = {{0, 0},  {4, 0x302}, {6, 0x306},   {8, 0x304},
                                        {10, 1}, {12, 1},    {13, 0x8005}, {14, 1}};
    for (const auto& [backend, gl] : toGL) {
        EXPECT_EQ(utils::blendFactorToGL(backend), gl) << backend;
    }
    EXPECT_EQ(utils::samplerFilterFromGL(0x2600), 0);
    EXPECT_EQ(utils::samplerFilterFromGL(0x2601), 3);
    EXPECT_EQ(utils::addressModeFromGL(0x812F), 2);
    EXPECT_EQ(utils::addressModeFromGL(0x8370), 1);
    EXPECT_EQ(utils::addressModeFromGL(0x2901), 0);
}

TEST(UtilsTest, DepthAdjustAndNormalMatrices)
{
    // A clip z of -1 with w 1 must land on 0.
    Vec4 clip(0, 0, -1, 1);
    utils::getDepthAdjustMatrix().transformVector(&clip);
    EXPECT_FLOAT_EQ(clip.z, 0.0f);

    Mat4 modelView;
    Mat4::createScale(2, 4, 8, &modelView);
    modelView.m[12] = 100;
    // The inverse transpose of a pure scale holds the reciprocals: 2, 4 and 8 become 0.5, 0.25 and
    // 0.125.
    const std::vector<float> normal = utils::getNormalMatrix(modelView);
    EXPECT_EQ(normal, (std::vector<float>{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f})) << "translation ignored";
}

} // namespace

} // namespace kite::test
