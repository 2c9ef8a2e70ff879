#pragma once

#include <array>
#include <cstdint>
#include <string>

struct AccessPoint;

// The account menu's rules that need no widgets: how its titles are cut
// and which precondition of the report fails first.

// An account name or address as its button shows it: " " when empty, more
// than 17 characters as the first 7, "..." and the last 7.
std::string accountFieldTitle(const std::string& text);
// A network name as the access-point button shows it: more than 25
// characters as the first 11, "..." and the last 11.
std::string accessPointButtonTitle(const std::string& text);
// A picker row: "<SSID> [00:1a:2b:3c:4d:5e]", hiddenName for an empty SSID;
// 30 characters or more as the first 4, "..." and the last 23, so the end of
// the name and the whole BSSID stay visible.
std::string accessPointRowTitle(const AccessPoint& ap, const std::string& hiddenName);

// The access-point band the spectrum band selector shows networks of: 0 for
// 2.4 GHz, 1 for 5 GHz, 2 for 6 GHz; none (-1) for the sub-GHz band.
int32_t accessPointBandOfSelector(int32_t selector);
// Characters a name that goes into a file name may not hold: '/', '\' and DEL.
bool accountNameAcceptable(const std::string& name);

// What Generate finds, in the order it checks.
struct ReportPreconditions {
    bool instrumentConnected = false;
    bool internalHardwareDemo = false;
    std::array<uint8_t, 6> bssid{};
    int32_t bandSelector = 0;
    bool found = false;        // the chosen network is in the list
    bool bandMatches = false;  // and on the band shown
    bool analysed = false;     // and its channel analysis is complete
    size_t sweepsHeld = 0;     // sweeps of the shown band
    float sweepSeconds = 0.0f; // the instrument's sweep time of that band
};
enum class ReportCheck {
    NeedsInstrument, // no instrument and no internal-hardware demo
    NoNetworkChosen,
    WrongBand, // the band shown is not one the report grades
    NetworkAbsent,
    NetworkOnOtherBand,
    Ready,           // the report can run now
    WaitForAnalysis, // it can once the analysis is complete: waitSeconds
    PendAtOnce,      // not analysed yet, but with no wait to state
};
struct ReportDecision {
    ReportCheck check;
    float waitSeconds = 0.0f;
};
// Sweeps a channel analysis needs before a network has its grade.
inline constexpr size_t analysisSweeps = 100;
ReportDecision checkReport(const ReportPreconditions& p);
