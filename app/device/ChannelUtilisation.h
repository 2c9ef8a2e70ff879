#pragma once

#include <cstddef>
#include <cstdint>

class AppState;
struct AccessPoint;

// Judges every Wi-Fi network of the selected band (2.4 or 5 GHz) against
// the measured spectrum and its neighbours: utilisation of its channel
// span, co-channel and overlapping neighbours, a grade of 0-100 and, for
// the user's own networks (the ignored BSSIDs), a recommended channel.
// Callers hold AppState::accessPointMutex and AppState::traceMutex.
class ChannelUtilisation {
public:
    static constexpr float noScore = -10000.0f;

    explicit ChannelUtilisation(AppState& state) : state_(state) {}

    // Runs the pass of the selected band; other bands do nothing.
    void updateChannelUtilization(bool reset);
    void analyze24GHzChannels(bool reset);
    void analyze5GHzChannels(bool reset);

    // The grade a network would get on another channel; noScore when ap is
    // null or not of the band, the list is empty or the band holds fewer
    // than 101 sweeps.
    float score24GHzChannel(const AccessPoint* ap, uint16_t channel) const;
    float score5GHzChannel(const AccessPoint* ap, uint16_t channel, uint16_t segment1, uint16_t segment2) const;

    // Whether the network is one of the user's own (an all-zero BSSID
    // matches the free slots, so it counts as listed too).
    bool isIgnoredBssid(const AccessPoint* ap) const;

private:
    bool passGate(bool reset, size_t sweepCount);

    AppState& state_;
};
