#pragma once

#include <cstdint>
#include <vector>

// Channel plan number shown by the channel guide, 1 to 13; other values are invalid.
using ChannelGuideType = int;

// The Wi-Fi and ZigBee channel plans the channel guide draws over the
// spectrum: their channels, each channel's frequency edges and the 20 MHz
// channels it covers. Pure functions, callable from any thread.
namespace ChannelGuide {

// Localisation key of the plan's title; empty for an invalid plan.
const char* titleKey(ChannelGuideType plan);

// Rows over which the guide staggers the channel labels.
int labelRowCount(ChannelGuideType plan);

// The plan's channels, ascending; empty for an invalid plan.
std::vector<uint16_t> channels(ChannelGuideType plan);

// The 20 MHz channels that one channel of the plan covers, ascending; empty
// when the plan or the channel is not accepted.
std::vector<uint16_t> coveredChannels(ChannelGuideType plan, uint16_t channel);

// Lower and upper edge of one channel in kHz; either pointer may be null.
// Both edges are 0 when the plan or the channel is not accepted.
void frequencyRange(ChannelGuideType plan, int channel, float* lowKhz, float* highKhz);

} // namespace ChannelGuide
