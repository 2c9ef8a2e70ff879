#pragma once

#include "base/Types.h"

#include <array>
#include <cstdint>
#include <string>

struct AccessPoint;

// What the two access-point tables write into a row, worked out from one
// access point. Pure functions of the record and the localisation file.
namespace accesspoint_texts {

// -90 dBm and below 10 %, -60 dBm 50 %, -30 dBm and above (and NaN) 100 %,
// red through yellow to green.
struct SignalBar {
    float percent;
    kite::Color3B colour;
};
SignalBar signalBar(float levelDbm);

// The localised security name; "?" outside open to WPA2.
std::string securityText(int32_t security);
// Open networks, and WPS ones without a cipher, show no lock.
bool showsLock(const AccessPoint& ap);
// The protocols in the order a, b, g, n, ac, ax joined by "/"; empty for none.
std::string modeText(uint8_t protocols);
// The SSID as a label can show it; for a hidden network the marker the
// spectrum's access-point labels show, so a table row never reads blank.
std::string ssidText(const AccessPoint& ap);
// "[00:1a:2b:3c:4d:5e]".
std::string bracketedBssid(const std::array<uint8_t, 6>& bssid);
// "%.0f dBm", cut to 9 characters.
std::string levelText(float levelDbm);
// Upper or lower half of a 40 MHz 2.4 or 5 GHz network, else empty.
std::string bandSuffix(const AccessPoint& ap);
// The primary channel and its band suffix.
std::string channelText(const AccessPoint& ap);
// The centre in MHz: 5 GHz 5000 + 5c; 2.4 GHz 2407 + 5c for 1-13 and 2484
// for 14; 0 for anything else.
float frequencyMhz(const AccessPoint& ap);
// "%.3f" GHz.
std::string frequencyText(const AccessPoint& ap);
std::string countText(const AccessPoint& ap);

// The channel column of the utilisation table: a network on the
// optimisation list also shows the channel it should move to ("->?" while
// none is known). Cut to 14 characters.
std::string recommendationText(const AccessPoint& ap, bool optimised);
// Score and letter; "--" for both before the analysis. The score is held
// to 0..100.
struct GradeTexts {
    std::string percent;
    std::string letter;
};
GradeTexts gradeTexts(const AccessPoint& ap);

} // namespace accesspoint_texts
