#pragma once

// Whether a calibration (level = raw byte x multiplier + offset) can turn an
// instrument's bytes into levels. An instrument's discover reply and a
// history file both hand one over, and either may carry nonsense: a NaN
// poisons every level, a zero multiplier flattens them, and a finite but
// absurd one (3e38) saturates them all. A usable one is finite, has a
// non-zero multiplier (a negative one is a valid inverted scale) and maps
// every byte, 0 to 255, to a level from lowestMeasurableDbm to
// highestMeasurableDbm. Real scales lie between about -130 and +30 dBm; the
// range is kept far wider, so that only what no analyzer could measure is
// refused and an instrument a little off its factory scale is still shown.
inline constexpr float lowestMeasurableDbm = -300.0f;
inline constexpr float highestMeasurableDbm = 300.0f;

bool calibrationUsable(float multiplier, float offset);
