#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AppState;

// Where a channel plan's band lies on the frequency axis, in kHz; 0 ... 0
// for a number that is no plan.
struct GuideBand {
    float startKhz;
    float stopKhz;
};
GuideBand guideBand(int plan);

// The plan the channel guide shows over the selected band; 0 for the
// sub-GHz band.
int currentGuideType(const AppState& state);

// One channel button: its channel, frequency span and row, in the layer's
// points (x from the left, top edge from the top).
struct ChannelButtonPlace {
    uint16_t channel;
    float x;
    float width;
    int row;
    float top;
};
// The plan's buttons staggered from the top over a layer of the given
// size; the custom plan widens each by 0.5 MHz on either side.
std::vector<ChannelButtonPlace> channelButtonPlaces(int plan, float width, float height, float rowHeight,
                                                    float rowGap);

// The channel whose centre lies nearest x over a layer this wide (the
// band widened by 1 MHz for touches); -1 without channels.
int nearestChannel(int plan, float x, float width);

// "2401MHz - 2423MHz".
std::string channelRangeText(float lowMHz, float highMHz);
// The popover's title of a plan and channel; empty for another plan.
std::string channelGuideTitle(int plan, uint16_t channel);
