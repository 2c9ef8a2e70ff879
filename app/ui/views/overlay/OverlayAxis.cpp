/*
 * Turns value ranges into label texts and heights, without touching any node; the caller places
 * the result. Both axis functions space their labels evenly, then pass each one through clampLabel
 * with the limits the caller gives for that index. A label that meets a limit is moved, not
 * dropped, so the list keeps its length and indices.
 */
#include "ui/views/overlay/OverlayAxis.h"

#include "records/Decibels.h"
#include "records/Format.h"
#include "ui/views/common/DisplayTimeSpans.h"

#include <array>
#include <cmath>

namespace {

struct BandEdgeTexts {
    const char* start;
    const char* stop;
};

// Indexed by the numeric value of SubGhzRegion, so the rows must stay in the order of that enum.
constexpr std::array<BandEdgeTexts, 8> subGhzEdges{{
    {"902 MHz", "928 MHz"},
    {"755 MHz", "787 MHz"},
    {"862 MHz", "869 MHz"},
    {"916 MHz", "928 MHz"},
    {"917 MHz", "924 MHz"},
    {"866 MHz", "928 MHz"},
    {"299 MHz", "345 MHz"},
    {"387 MHz", "464 MHz"},
}};

// Holds a label between its limits; label 0 pushed up off the bottom hides.
void clampLabel(AxisLabel& label, size_t i, const AxisLimits& limits)
{
    // With a bottom of 20, a label at 12 moves to 20: label 0 is hidden there, while another index
    // stays shown.
    if (label.y < limits.bottom) {
        label.y = limits.bottom;
        if (i == 0)
            label.shown = false;
    } else if (label.y > limits.top) {
        label.y = limits.top;
    }
}

} // namespace

std::pair<std::string, std::string> bandEdgeTexts(SpectrumBand band, SubGhzRegion region)
{
    switch (band) {
    case SpectrumBand::Ghz2p4:
        return {"2.4 GHz", "2.5 GHz"};
    case SpectrumBand::Ghz5:
        return {"5.145 GHz", "5.865 GHz"};
    case SpectrumBand::Ghz6:
        return {"5.925 GHz", "7.125 GHz"};
    case SpectrumBand::SubGhz:
        break;
    }
    const size_t r = static_cast<size_t>(region);
    // A region past the end of the table takes the first row instead of reading outside it.
    const BandEdgeTexts& edges = r < subGhzEdges.size() ? subGhzEdges[r] : subGhzEdges[0];
    return {edges.start, edges.stop};
}

std::string axisLevelText(float dbm, unsigned decimals, bool watts)
{
    if (std::isnan(dbm))
        return "";
    // decimals counts for dBm only; watts use 2. The factor 0.001 turns milliwatts into watts: 30
    // dBm is 1000 mW, which is 1 W.
    return watts ? formatWithSIPrefix(2, dbToLinear(dbm) * 0.001f) : formatWithSIPrefix(decimals, dbm);
}

std::vector<AxisLabel> amplitudeAxisLabels(float lo, float hi, float height, double step, bool watts,
                                           const AxisLimitsOf& limits)
{
    std::vector<AxisLabel> labels;
    const float d = hi - lo;
    // Written as a negated test so that NaN limits also end here, as do a reversed range and one
    // too small to divide the height by.
    if (!(d >= 0.2f))
        return labels;
    // Labels start at the first multiple of ten inside the range. For -97 to -22 dBm, a is -9 and
    // b is -3: a step of 10 gives 7 labels from -90 to -30, a step of 20 gives 4. With a height of
    // 750, k is 10 points per dB and the first label sits at 70.
    const double a = std::ceil(static_cast<double>(lo) / 10.0);
    const double b = std::floor(static_cast<double>(hi) / 10.0);
    const double n = std::fabs(b - a) * (10.0 / step);
    const auto count = static_cast<int64_t>(n + 1.0);
    const float k = height / d;
    const float y0 = (static_cast<float>(10.0 * a) - lo) * k;
    const std::string unit = watts ? " W" : " dBm";
    for (int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<size_t>(i);
        const float value = static_cast<float>(10.0 * a + static_cast<double>(i) * step);
        AxisLabel label{"", y0 + static_cast<float>(static_cast<double>(i) * step) * k, true};
        clampLabel(label, index, limits(index));
        // labels.back() is still the label before this one, as the current one is added at the end
        // of the loop.
        const bool afterHidden = i > 0 && !labels.back().shown;
        label.text = axisLevelText(value, 0, watts);
        if (!label.text.empty() && (i == 0 || i == count - 1 || afterHidden))
            label.text += unit;
        labels.push_back(label);
    }
    return labels;
}

std::vector<AxisLabel> timeAxisLabels(int64_t windowMs, float height, const AxisLimitsOf& limits)
{
    std::vector<AxisLabel> labels;
    if (windowMs < 1001)
        return labels;
    const int32_t divisions = displayTimeSpanFor(windowMs / 1000).divisions;
    const auto msPerDivision = static_cast<float>(windowMs / divisions);
    const float q = height / static_cast<float>(divisions);
    for (int32_t i = 0; i <= divisions; ++i) {
        const auto index = static_cast<size_t>(i);
        // The last label stands for 0 and starts hidden; clampLabel can hide a label but never
        // shows one again.
        AxisLabel label{"", static_cast<float>(i) * q, i != divisions};
        clampLabel(label, index, limits(index));
        // Counts down as the labels rise: 10000 ms in 5 divisions reads 10 s at the bottom, then 8
        // s. Fractions of a second are cut off.
        const auto seconds = static_cast<int64_t>(static_cast<float>(divisions - i) * msPerDivision / 1000.0f);
        label.text = formatDuration(seconds);
        labels.push_back(label);
    }
    return labels;
}
