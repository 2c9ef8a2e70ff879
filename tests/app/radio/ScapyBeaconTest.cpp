// Beacons built by scapy, not by us, must parse to what their builder put in.
#include "radio/AccessPoint.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Reads two digits per byte and drops an odd last digit, so "02aab" gives 02 and aa.
std::vector<uint8_t> fromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

} // namespace

// Each line of the script's output holds a name, the frame in hex and the six values expected from
// parsing it. Without Python or scapy the test is skipped, not failed.
TEST(ScapyBeaconTest, IndependentlyBuiltBeaconsParseToWhatTheyAdvertise)
{
    constexpr const char* kPython = "/usr/bin/python3";
    if (access(kPython, X_OK) != 0) {
        GTEST_SKIP() << "no " << kPython;
    }
    // popen hands the command to a shell, so the quotes keep a source path with spaces in one
    // piece.
    const std::string command = std::string(kPython) + " '" KITE_SOURCE_DIR "/tests/app/radio/make_beacons.py'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads to the end before pclose, so the script cannot block on a full pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // The script's exit status 77 means that scapy is missing; other nonzero statuses fail below.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "scapy is not installed (Debian python3-scapy)";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    std::istringstream lines(output);
    std::string line;
    int frames = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, hex;
        int band, channel, width, secondary, security, cipher;
        ASSERT_TRUE(fields >> name >> hex >> band >> channel >> width >> secondary >> security >> cipher) << line;
        SCOPED_TRACE(name);
        const std::vector<uint8_t> frame = fromHex(hex);
        // The caller owns the returned object, so unique_ptr frees it even when an ASSERT leaves
        // early.
        std::unique_ptr<AccessPoint> ap(AccessPoint::fromBeaconFrame(frame.data(), frame.size(), 1));
        ASSERT_NE(ap, nullptr);
        EXPECT_EQ(ap->band, band);
        EXPECT_EQ(ap->channel, channel);
        EXPECT_EQ(ap->widthMhz, width);
        EXPECT_EQ(ap->secondaryChannel, secondary);
        EXPECT_EQ(ap->security, security);
        EXPECT_EQ(ap->cipher, cipher);
        EXPECT_EQ(ap->bssid, (std::array<uint8_t, 6>{0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x01}));
        EXPECT_GT(ap->ssidLength, 0);
        ++frames;
    }
    // Without this, a script that printed nothing would pass.
    EXPECT_GT(frames, 0);
}
