#pragma once

#include <array>
#include <cstdint>

// Data rates of 802.11n (HT) and 802.11ac (VHT) modulation and coding
// schemes, in units of 100 kbit/s.

// HT MCS 0-31 at 20 MHz with the long guard interval: MCS 8k+m carries
// k+1 spatial streams of MCS m.
inline constexpr std::array<uint16_t, 32> kHtRates100Kbps = [] {
    constexpr uint16_t oneStream[8] = {65, 130, 195, 260, 390, 520, 585, 650};
    std::array<uint16_t, 32> rates{};
    for (unsigned mcs = 0; mcs < rates.size(); ++mcs) {
        rates[mcs] = static_cast<uint16_t>(oneStream[mcs % 8] * (mcs / 8 + 1));
    }
    return rates;
}();

inline constexpr unsigned kVhtMaxStreams = 8;
inline constexpr unsigned kVhtFirstMcs = 7; // the table holds MCS 7, 8 and 9
inline constexpr unsigned kVhtMcsCount = 3;
inline constexpr std::array<int, 4> kVhtWidthsMhz{20, 40, 80, 160};

// VHT rates indexed [streams - 1][mcs - 7][width index][short guard], from
// data subcarriers x coded bits x code rate x streams / symbol time
// (4.0 us, 3.6 us with the short guard interval), rounded to 100 kbit/s.
// Combinations the standard does not define are 0.
inline constexpr auto kVhtRates100Kbps = [] {
    constexpr unsigned dataSubcarriers[4] = {52, 108, 234, 468};
    struct Modulation {
        unsigned bitsPerSubcarrier, rateNumerator, rateDenominator;
    };
    constexpr Modulation modulations[kVhtMcsCount] = {{6, 5, 6}, {8, 3, 4}, {8, 5, 6}};
    constexpr unsigned symbolTenthsUs[2] = {40, 36};

    std::array<std::array<std::array<std::array<uint32_t, 2>, 4>, kVhtMcsCount>, kVhtMaxStreams> rates{};
    for (unsigned streams = 1; streams <= kVhtMaxStreams; ++streams) {
        for (unsigned m = 0; m < kVhtMcsCount; ++m) {
            for (unsigned w = 0; w < 4; ++w) {
                const bool mcs9 = m == 2;
                const bool invalid = (mcs9 && w == 0 && streams != 3 && streams != 6) ||
                                     (mcs9 && w == 2 && streams == 6) || (mcs9 && w == 3 && streams == 3);
                if (invalid) {
                    continue;
                }
                for (unsigned sgi = 0; sgi < 2; ++sgi) {
                    const Modulation& mod = modulations[m];
                    const unsigned long numerator =
                        100ul * dataSubcarriers[w] * mod.bitsPerSubcarrier * mod.rateNumerator * streams;
                    const unsigned long denominator = 1ul * mod.rateDenominator * symbolTenthsUs[sgi];
                    rates[streams - 1][m][w][sgi] =
                        static_cast<uint32_t>((2 * numerator + denominator) / (2 * denominator));
                }
            }
        }
    }
    return rates;
}();

// Rate in 100 kbit/s of `streams` (1-8) at VHT `mcs` (7-9) and `widthMhz`;
// 0 for anything outside the table.
constexpr unsigned vhtRate100Kbps(unsigned streams, unsigned mcs, int widthMhz, bool shortGuard)
{
    if (streams < 1 || streams > kVhtMaxStreams || mcs < kVhtFirstMcs || mcs >= kVhtFirstMcs + kVhtMcsCount) {
        return 0;
    }
    for (unsigned w = 0; w < kVhtWidthsMhz.size(); ++w) {
        if (kVhtWidthsMhz[w] == widthMhz) {
            return kVhtRates100Kbps[streams - 1][mcs - kVhtFirstMcs][w][shortGuard ? 1 : 0];
        }
    }
    return 0;
}
