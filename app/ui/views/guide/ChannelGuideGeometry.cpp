/*
 * Works out where the channel guide's buttons go and which channel a touch means. Frequencies in
 * kHz are mapped linearly from a plan's band to the layer's width, and rows are stacked down from
 * the top, shortened when the room is too small. The layer that shows the buttons and the code
 * that asks how deep they reach both go through channelButtonPlaces(), so their rows agree. Plan 0
 * stands for no guide throughout.
 */
#include "ui/views/guide/ChannelGuideGeometry.h"

#include "radio/ChannelGuide.h"
#include "records/Format.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/views/common/NetworkNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Below the expanded guide the plot keeps room for two lines of networks'
// names, so that names pushed off the guide's rows stay readable and a
// second network near the first one keeps its own line.
constexpr float nameLinesBelowTheGuide = 2.0f;
// However short the plot, the guide's rows keep at least this share of it.
constexpr float minimumGuideShare = 0.5f;

} // namespace

// All these limits are below 2^24, so a float holds them exactly in whole kHz.
GuideBand guideBand(int plan)
{
    if (plan >= 1 && plan <= 7)
        return {2'400'000.0f, 2'500'000.0f};
    if (plan >= 8 && plan <= 11)
        return {5'145'000.0f, 5'865'000.0f};
    if (plan == 12 || plan == 13)
        return {5'925'000.0f, 7'125'000.0f};
    return {0.0f, 0.0f};
}

int currentGuideType(const AppState& state)
{
    const SpectrumSettings& settings = state.spectrumSettings;
    switch (settings.band) {
    case SpectrumBand::Ghz2p4:
        return settings.guide24;
    case SpectrumBand::Ghz5:
        return settings.guide5;
    case SpectrumBand::Ghz6:
        return settings.guide6;
    case SpectrumBand::SubGhz:
        break;
    }
    return 0;
}

std::vector<ChannelButtonPlace> channelButtonPlaces(int plan, float width, float height, float rowHeight, float rowGap,
                                                    float room)
{
    std::vector<ChannelButtonPlace> places;
    const GuideBand band = guideBand(plan);
    const std::vector<uint16_t> channels = ChannelGuide::channels(plan);
    const int rows = ChannelGuide::labelRowCount(plan);
    // The band test also keeps the division below from a zero span.
    if (channels.empty() || rows <= 0 || band.stopKhz <= band.startKhz)
        return places;
    const float s = width / (band.stopKhz - band.startKhz);
    const float rowCount = static_cast<float>(rows);
    // Shortened rows keep their gaps in proportion, which leaves the
    // numbers in them as large as the room allows.
    const float natural = rowCount * rowHeight + (rowCount + 1.0f) * rowGap;
    // Rows are shrunk, never enlarged. For 3 rows of 21 with gaps of 3, natural is 63 + 12 = 75; a
    // room of 50 gives 2/3, so rows of 14 and gaps of 2. The tops then lie 2, 18 and 34 below the
    // layer's top and the last row ends at 48, with one gap left. A negative room gives rows of
    // height 0.
    const float shrink = natural > room && natural > 0.0f ? std::max(0.0f, room) / natural : 1.0f;
    const float fitted = rowHeight * shrink;
    const float gap = rowGap * shrink;
    const float widen = plan == 7 ? 500.0f : 0.0f;
    for (size_t i = 0; i < channels.size(); ++i) {
        float lo = 0.0f;
        float hi = 0.0f;
        ChannelGuide::frequencyRange(plan, channels[i], &lo, &hi);
        lo -= widen;
        hi += widen;
        // The row follows the place in the list, not the channel number: with 3 rows the fifth
        // channel is in row 1.
        const int row = static_cast<int>(i % static_cast<size_t>(rows));
        // At 1000 points over 2.4 to 2.5 GHz, s is 0.01 points per kHz, so 2401 to 2423 MHz starts
        // at x = 10 and is 220 wide.
        places.push_back({channels[i], (lo - band.startKhz) * s, (hi - lo) * s, row,
                          height - static_cast<float>(row) * fitted - static_cast<float>(row + 1) * gap, fitted});
    }
    return places;
}

// Classes outside the table, negative ones included, get zeros instead of a read out of bounds;
// callers must allow for a row height of 0.
GuideButtonSizes guideButtonSizes(int32_t displayClass)
{
    constexpr std::array<GuideButtonSizes, 4> bySize{{
        {5.0f, 10.0f, 3.0f, 21.0f},
        {8.0f, 13.0f, 5.0f, 25.0f},
        {12.0f, 20.0f, 5.0f, 35.0f},
        {12.0f, 16.0f, 5.0f, 35.0f},
    }};
    return displayClass >= 0 && displayClass < static_cast<int32_t>(bySize.size())
               ? bySize[static_cast<size_t>(displayClass)]
               : GuideButtonSizes{0.0f, 0.0f, 0.0f, 0.0f};
}

float channelGuideRoom(const AppState& state, float plotHeight)
{
    if (!plotShowsNetworkNames(state))
        return plotHeight;
    const float names = nameLinesBelowTheGuide * (networkNameLineHeight() + networkNameSpacing);
    // If two lines of names take 28 points, a plot of 300 leaves 272 for the rows. A plot of 40
    // would leave 12, so half of it, 20, is used instead.
    return std::max(minimumGuideShare * plotHeight, plotHeight - names);
}

float channelGuideDepth(const AppState& state, float width, float plotHeight, float left, float right)
{
    const int plan = currentGuideType(state);
    // channelGuideSelectionActive is written by ChannelGuideLayer::draw(); while it is set, the
    // buttons have given way to the highlight.
    if (plan == 0 || !state.spectrumSettings.channelGuideExpanded || state.channelGuideSelectionActive)
        return 0.0f;
    const GuideButtonSizes sizes = guideButtonSizes(state.displayClass);
    const float room = channelGuideRoom(state, plotHeight);
    float depth = 0.0f;
    for (const ChannelButtonPlace& place :
         channelButtonPlaces(plan, width, plotHeight, sizes.rowHeight, sizes.rowGap, room))
        if (place.x < right && place.x + place.width > left)
            depth = std::max(depth, plotHeight - (place.top - place.height));
    return depth;
}

int nearestChannel(int plan, float x, float width)
{
    const GuideBand band = guideBand(plan);
    // The extra 1000 kHz makes this scale slightly smaller than the buttons' own: a width of 1010
    // over 2.4 to 2.5 GHz gives 0.01, and a centre at 2412 MHz lies at x = 120.
    const float s = width / (band.stopKhz - band.startKhz + 1000.0f);
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (uint16_t channel : ChannelGuide::channels(plan)) {
        float lo = 0.0f;
        float hi = 0.0f;
        ChannelGuide::frequencyRange(plan, channel, &lo, &hi);
        const float centre = (lo + hi) / 2.0f * s - band.startKhz * s;
        const float distance = std::fabs(centre - x);
        // The strict comparison lets the earlier channel in the list win a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = channel;
        }
    }
    return best;
}

std::string channelRangeText(float lowMHz, float highMHz)
{
    return formatFixed(0, lowMHz) + "MHz - " + formatFixed(0, highMHz) + "MHz";
}

std::string channelGuideTitle(int plan, uint16_t channel)
{
    const char* key = ChannelGuide::titleKey(plan);
    // A plan without a title key gives an empty title rather than a lookup with no key.
    if (!key || !*key)
        return "";
    return LOCALIZE_FORMAT(key, "%d", static_cast<int>(channel));
}
