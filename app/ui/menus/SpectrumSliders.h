#pragma once

#include <string>

// The spectrum menu's four sliders, each from 0 to 100 percent, and the
// setting each stores.
enum class SpectrumSlider { ScanInterval, HoldTime, DecayAmount, AverageTime };

// The value a position stores: the scan interval 0 (at 0 % only) or 20 to
// 120 s in steps of 10; the hold time 0.03 s, the decay 0.1 dB and the
// averaging time 0.04 s a percent.
float sliderValue(SpectrumSlider slider, int percent);
// The position that shows a stored value. It stores that value again for a
// value a position stores, so every position of the three continuous
// sliders comes back as itself.
int sliderPercent(SpectrumSlider slider, float value);
// The value label: "ALWAYS" (localised) or "30s" for the scan interval,
// "1.00s", "2.00dBm", "1.00s" for the others.
std::string sliderValueText(SpectrumSlider slider, float value);
