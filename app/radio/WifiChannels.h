#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

// The Wi-Fi channel sets: ascending channel numbers, or the centre channel
// numbers of wider blocks in 5 GHz and 6 GHz.
inline constexpr std::array<uint16_t, 14> kChannels24Ghz20Mhz{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
inline constexpr std::array<uint16_t, 13> kChannels24Ghz40MhzNoSecondary{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
inline constexpr std::array<uint16_t, 9> kChannels24Ghz40MhzAbove{1, 2, 3, 4, 5, 6, 7, 8, 9};
inline constexpr std::array<uint16_t, 9> kChannels24Ghz40MhzBelow{5, 6, 7, 8, 9, 10, 11, 12, 13};
inline constexpr std::array<uint16_t, 25> kChannels5Ghz20Mhz{36,  40,  44,  48,  52,  56,  60,  64,  100,
                                                             104, 108, 112, 116, 120, 124, 128, 132, 136,
                                                             140, 144, 149, 153, 157, 161, 165};
inline constexpr std::array<uint16_t, 12> kCentres5Ghz40Mhz{38, 46, 54, 62, 102, 110, 118, 126, 134, 142, 151, 159};
inline constexpr std::array<uint16_t, 6> kCentres5Ghz80Mhz{42, 58, 106, 122, 138, 155};
inline constexpr std::array<uint16_t, 2> kCentres5Ghz160Mhz{50, 114};
inline constexpr std::array<uint16_t, 14> kCentres6Ghz80Mhz{7,   23,  39,  55,  71,  87,  103,
                                                            119, 135, 151, 167, 183, 199, 215};
inline constexpr std::array<uint16_t, 7> kCentres6Ghz160Mhz{15, 47, 79, 111, 143, 175, 207};

// Whether `channel` is a member of `set`. Takes a wide integer so that a
// stored value outside the 16-bit range never aliases a channel number.
constexpr bool channelInSet(std::span<const uint16_t> set, int64_t channel)
{
    return std::find(set.begin(), set.end(), channel) != set.end();
}

// Centre frequency in MHz of a channel number of each band.
constexpr float centreMhz24Ghz(int channel)
{
    return channel == 14 ? 2484.0f : 2412.0f + 5.0f * static_cast<float>(channel - 1);
}
constexpr float centreMhz5Ghz(int channel) { return 5000.0f + 5.0f * static_cast<float>(channel); }
constexpr float centreMhz6Ghz(int channel) { return 5950.0f + 5.0f * static_cast<float>(channel); }
