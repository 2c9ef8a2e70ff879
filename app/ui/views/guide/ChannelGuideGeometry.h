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

// One channel button: its channel, frequency span, row and height, in the
// layer's points (x from the left, top edge from the bottom).
struct ChannelButtonPlace {
    uint16_t channel;
    float x;
    float width;
    int row;
    float top;
    float height;
};
// The plan's buttons staggered from the top over a layer of the given
// size; the custom plan widens each by 0.5 MHz on either side. Every row
// lies within room points of the top (the spectrum's part of a layer that
// also covers the waterfall, less the names' room below the guide): rows
// taller than room allows are shortened, their gaps in proportion.
std::vector<ChannelButtonPlace> channelButtonPlaces(int plan, float width, float height, float rowHeight, float rowGap,
                                                    float room);

// The channel buttons' fonts, gap and row height for a display class; all
// 0 for a class that has none.
struct GuideButtonSizes {
    float smallFont;
    float font;
    float rowGap;
    float rowHeight;
};
GuideButtonSizes guideButtonSizes(int32_t displayClass);

// How many points from the top of a spectrum plot this tall the expanded
// guide's rows may take: all of them, less two lines of networks' names
// where the plot writes them, which then hang below the rows.
float channelGuideRoom(const AppState& state, float plotHeight);

// How far below the top the shown channel buttons reach, over the part
// from left to right of a spectrum plot of that size; 0 where none shows
// there (the guide folded, a channel highlighted, no plan).
float channelGuideDepth(const AppState& state, float width, float plotHeight, float left, float right);

// The channel whose centre lies nearest x over a layer this wide (the
// band widened by 1 MHz for touches); -1 without channels.
int nearestChannel(int plan, float x, float width);

// "2401MHz - 2423MHz".
std::string channelRangeText(float lowMHz, float highMHz);
// The popover's title of a plan and channel; empty for another plan.
std::string channelGuideTitle(int plan, uint16_t channel);
