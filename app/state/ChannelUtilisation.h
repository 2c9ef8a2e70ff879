#pragma once

#include "records/SpectrumBand.h"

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

    explicit ChannelUtilisation(AppState& state);
    ~ChannelUtilisation();
    ChannelUtilisation(const ChannelUtilisation&) = delete;
    ChannelUtilisation& operator=(const ChannelUtilisation&) = delete;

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
    struct Survey;
    class PassScope;

    bool passGate(bool reset, size_t sweepCount);
    // The band's sweep loads and networks as a pass reads them.
    Survey survey(BandSlot slot) const;
    // The running pass's survey of the band, else a fresh one in scratch.
    const Survey& surveyFor(BandSlot slot, Survey& scratch) const;

    AppState& state_;
    // Set while a pass runs, so its candidate scores share its survey.
    mutable const Survey* pass_ = nullptr;
};
