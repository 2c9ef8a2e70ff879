/*
 * Stateless helpers for time, path checks, MD5 text, OpenGL constant conversion and matrices. Each
 * stands alone, except that the file hash loads the whole file and hands it to the data hash. The
 * conversions turn unlisted input into a fixed default and report no error.
 */
#include "base/Utils.h"

#include "base/Data.h"
#include "base/MD5.h"
#include "platform/FileUtils.h"
#include "platform/ResizableBuffer.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace kite::utils {

double getTimeInSeconds()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

int64_t getTimeInMilliseconds()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    // Widening the seconds first keeps the product in 64 bits; the division drops the part below a
    // millisecond.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

bool isPathBelowItsBase(const std::string& path)
{
    if (path.empty() || path.front() == '/') {
        return false;
    }
    size_t start = 0;
    while (start <= path.size()) {
        // The last segment has no slash after it, so min turns npos into the path's length and
        // start then passes the end. Whole segments are compared: "a/../b" is refused, "a..b" is
        // accepted.
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

int nextPowerOfTwo(int value)
{
    if (value <= 0) {
        return 0;
    }
    // Subtracting one lets a power of two map to itself. The shifts then fill every bit below the
    // highest: 5 becomes 4, then 7, and gives 8.
    int x = value - 1;
    for (const int shift : {1, 2, 4, 8, 16}) {
        x |= x >> shift;
    }
    return x + 1;
}

std::string getDataMD5Hex(const Data& data)
{
    if (data.isNull()) {
        return {};
    }
    MD5Context context;
    md5Init(&context);
    md5Append(&context, data.getBytes(), static_cast<int>(data.getSize()));
    unsigned char digest[16];
    md5Finish(&context, digest);
    // Each snprintf writes two digits and a terminator, which the next pair overwrites; the last
    // terminator lands on the string's own.
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        std::snprintf(&hex[2 * i], 3, "%02x", digest[i]);
    }
    return hex;
}

std::string getFileMD5Hex(const std::string& fileName)
{
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    FileUtils::getInstance()->getContents(fileName, &buffer);
    return getDataMD5Hex(data);
}

int blendFactorFromGL(int factor)
{
    static const std::unordered_map<int, int> factors = {
        {0, 0},     {0x300, 2}, {0x301, 3},  {0x302, 4},   {0x303, 5},   {0x304, 8},   {0x305, 9},
        {0x306, 6}, {0x307, 7}, {0x308, 11}, {0x8003, 10}, {0x8004, 12}, {0x8005, 13},
    };
    const auto found = factors.find(factor);
    return found == factors.end() ? 1 : found->second;
}

int blendFactorToGL(int factor)
{
    static const int glFactors[] = {0, 1, 0x300, 0x301, 0x302, 0x303, 0x306, 0x307, 0x304, 0x305, 1, 0x308, 1, 0x8005};
    return factor >= 0 && factor <= 13 ? glFactors[factor] : 1;
}

int samplerFilterFromGL(int filter)
{
    return filter == 0x2600 || filter == 0x2700 ? 0 : 3;
}

int addressModeFromGL(int mode)
{
    switch (mode) {
    case 0x2900:
    case 0x812F:
        return 2;
    case 0x8370:
        return 1;
    default:
        return 0;
    }
}

const Mat4& getDepthAdjustMatrix()
{
    // The third row makes depth 0.5 * z + 0.5 * w, so z = -w gives 0 and z = w gives w.
    static const Mat4 adjust(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1);
    return adjust;
}

std::vector<float> getNormalMatrix(const Mat4& modelView)
{
    Mat4 normal = modelView;
    normal.m[12] = normal.m[13] = normal.m[14] = 0;
    normal.inverse();
    normal.transpose();
    // Indices 3, 7 and 11 are skipped to leave the 3x3 part. A uniform scale of 2 yields 0.5 on
    // the diagonal.
    return {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
            normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
}

} // namespace kite::utils
