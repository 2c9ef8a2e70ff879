#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

// The figures of one site-evaluation report: which network, how well it is
// heard and how crowded its channel is, and where the report goes.
struct SiteEvaluationData {
    static constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    // The band the network was heard on, as the access-point record gives it.
    static constexpr int32_t bandUnknown = -1;
    static constexpr int32_t band24GHz = 0;
    static constexpr int32_t band5GHz = 1;
    static constexpr int32_t band6GHz = 2;

    std::string reportPath;      // full path of the PDF to write
    std::string screenshotPath;  // full path of the window's screenshot
    std::string displayFileName; // the file name after one space
    std::string created;         // "month/day/year h:mm:ss AM"
    std::string accountName;
    std::string accountAddress;
    std::array<uint8_t, 6> bssid{};
    uint8_t internalHardware = 0; // the demo's internal hardware, no instrument
    uint8_t networkFound = 0;     // the network was in the access-point list
    std::string ssid;
    float snr = notANumber;   // dB: level minus the band's noise level
    float sinr = notANumber;  // dB: level minus the network's interference level
    float level = notANumber; // dBm
    float gradePercentage = 0.0f;
    int32_t analysed = 0;
    int32_t channel = -1;
    float centreFrequencyMHz = 0.0f;
    int32_t coChannelNetworks = -1;
    int32_t adjacentNetworks = -1;
    int32_t maximumDataRate = 0; // kbit/s; 0 when none is known
    int32_t band = bandUnknown;
};
