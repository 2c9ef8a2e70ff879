/*
 * Converts between slider positions, stored values and label texts. Three sliders are linear and
 * share one record of step, maximum and unit, while the scan interval has a coarse grid of its
 * own. Each function therefore branches on the scan interval before it asks for that record.
 */
#include "ui/menus/SpectrumSliders.h"

#include "records/Format.h"
#include "services/Localization.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int maxPercent = 100;
constexpr float intervalPerPercent = 1.2f;
constexpr float intervalStep = 10.0f;
constexpr float shortestInterval = 20.0f;
constexpr float longestInterval = 120.0f;

// A slider whose value is a fixed step a percent.
struct Linear {
    // The maximum equals 100 steps, for example 100 * 0.03 = 3 s.
    float step;
    float maximum;
    const char* unit;
};

Linear linear(SpectrumSlider slider)
{
    switch (slider) {
    case SpectrumSlider::HoldTime:
        return {0.03f, 3.0f, "s"};
    case SpectrumSlider::DecayAmount:
        return {0.1f, 10.0f, "dBm"};
    case SpectrumSlider::AverageTime:
    case SpectrumSlider::ScanInterval:
        break;
    }
    // Serves the averaging time; the scan interval is handled by the callers.
    return {0.04f, 4.0f, "s"};
}

} // namespace

float sliderValue(SpectrumSlider slider, int percent)
{
    if (slider != SpectrumSlider::ScanInterval) {
        const Linear l = linear(slider);
        return std::clamp(l.step * static_cast<float>(percent), 0.0f, l.maximum);
    }
    const float v = intervalPerPercent * static_cast<float>(percent);
    if (v <= 0.0f)
        return 0.0f;
    if (v >= longestInterval)
        return longestInterval;
    // Cuts down to a multiple of 10 and then lifts to the minimum: 30 % is 36 and gives 30 s, 10 %
    // is 12 and gives 20 s.
    return std::max(std::trunc(v / intervalStep) * intervalStep, shortestInterval);
}

// For 50 s the quotient is 41.67, so the position is 42, which gives 50.4 and is cut back to 50;
// 41 would give 40.
int sliderPercent(SpectrumSlider slider, float value)
{
    // Written as a negation so that NaN also lands on 0.
    if (!(value > 0.0f))
        return 0;
    // The lowest position that reaches the value of a scan interval on the
    // grid; the nearest for a continuous slider.
    const float position = slider == SpectrumSlider::ScanInterval ? std::ceil(value / intervalPerPercent)
                                                                  : std::round(value / linear(slider).step);
    return static_cast<int>(std::min(position, static_cast<float>(maxPercent)));
}

std::string sliderValueText(SpectrumSlider slider, float value)
{
    if (slider == SpectrumSlider::ScanInterval)
        return value == 0.0f ? LOCALIZE("SPECTRUM_MENU_REFRESH_ALWAYS")
                             : formatString("%.0fs", static_cast<double>(value));
    return formatFixed(2, value) + linear(slider).unit;
}
