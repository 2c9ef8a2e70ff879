#pragma once

#include <cstdint>

class AppState;

// The analytics counters in AppState::usageCounters, named by the record
// offset they are sent at: 16-bit counters at even offsets (284 for the
// minute count) and the hour bytes at 592-615. Each update is atomic, so
// the sender thread and the menus may count at the same time.
namespace usage {

inline constexpr int minuteCount = 284;
// Presses of the toolbar's and the menus' buttons.
inline constexpr int buttonPresses = 574;
// The power view's single-trace requests from the toolbar's Pause button.
inline constexpr int singleShots = 390;
inline constexpr int firstHourByte = 592;
// Presses of the spectrum menu's clear button.
inline constexpr int traceClears = 506;
// Grabs of the live power trace as the reference (the power menu's Grab).
inline constexpr int referenceGrabs = 298;
// The settings menu's screenshot button.
inline constexpr int screenshots = 372;
// Loads of a configuration slot from the settings menu.
inline constexpr int configurationLoads = 376;
// Saves of a configuration slot from the settings menu.
inline constexpr int configurationSaves = 378;
// The settings menu's data-log start button.
inline constexpr int dataLogStarts = 380;

// The counters each usage tick (one a minute while an instrument is
// connected) adds to, by the record offset they are sent at: the analytics
// host reads them by these numbers, so a number never changes. A counter
// that stands for one of a row of values is the row's first offset plus
// two for each step (the stride named beside it).
namespace tick {
// The kind of instrument connected.
inline constexpr int powerAndLowBandsInstrument = 128;
inline constexpr int spectrumOnlyInstrument = 130;
inline constexpr int powerOnlyInstrument = 132;
// Ticks without an instrument: before any was ever connected, and all.
inline constexpr int demoBeforeAnyInstrument = 290;
inline constexpr int demo = 292;
inline constexpr int connected = 294;
inline constexpr int connectedPowerView = 296;
inline constexpr int cursorsOn = 300;
inline constexpr int horizontalCursor = 302;
inline constexpr int verticalCursor = 304;
// The power measurements shown, 306 + 2 x their place in the counted list.
inline constexpr int powerMeasurementFirst = 306;
inline constexpr int powerTrigger = 336;
inline constexpr int digitalTrigger = 338;
inline constexpr int automaticTrigger = 340;
inline constexpr int normalTrigger = 342;
inline constexpr int powerTriggerRising = 344;
inline constexpr int powerTriggerFalling = 346;
inline constexpr int powerTriggerInView = 348;
inline constexpr int powerTriggerOutOfView = 350;
// The digital trigger's type 0-3.
inline constexpr int digitalTypeFirst = 352;
inline constexpr int digitalFirstSlopeSet = 360;
inline constexpr int digitalFirstSlopeClear = 362;
inline constexpr int digitalSecondSlopeSet = 364;
inline constexpr int digitalSecondSlopeClear = 366;
inline constexpr int digitalTriggerInView = 368;
inline constexpr int digitalTriggerOutOfView = 370;
inline constexpr int running = 384;
inline constexpr int paused = 386;
inline constexpr int singleTrace = 388;
// The power view's time scale 0-17.
inline constexpr int powerTimeScaleFirst = 392;
inline constexpr int powerView = 428;
inline constexpr int spectrumView = 430;
inline constexpr int waterfallPlot = 432;
inline constexpr int spectrumPlot = 434;
// Each trace slot's wave up to the heat map, 14 apart from slot to slot.
inline constexpr int traceWaveFirst = 436;
inline constexpr int traceSlotStride = 14;
// The internal attenuation step 0-7; its first counter also counts an
// instrument without an attenuator.
inline constexpr int internalAttenuationFirst = 478;
// The external attenuation: negative, then at most 1, 2, 4 and 8 dB, then
// above 8 dB (or not a number).
inline constexpr int externalAttenuationNegative = 494;
inline constexpr int externalAttenuationUpTo1dB = 496;
inline constexpr int externalAttenuationUpTo2dB = 498;
inline constexpr int externalAttenuationUpTo4dB = 500;
inline constexpr int externalAttenuationUpTo8dB = 502;
inline constexpr int externalAttenuationAbove8dB = 504;
// Each trace slot's peak count 0-5 (0 for a wave without peaks).
inline constexpr int peakCountFirst = 508;
inline constexpr int guide24Off = 520;
inline constexpr int guide24On = 522;
// The 2.4 GHz channel guide 0-7.
inline constexpr int guide24First = 524;
inline constexpr int guide5Off = 540;
inline constexpr int guide5On = 542;
inline constexpr int guide5None = 544;
// The 5 GHz channel guides 8-11.
inline constexpr int guide5First = 546;
inline constexpr int guide5FirstPlan = 8;
// Counted as the spectrum view's 430 is, in the record after the guides.
inline constexpr int spectrumViewBesideGuides = 554;
inline constexpr int heatMapFirstScheme = 558;
inline constexpr int heatMapOtherScheme = 560;
inline constexpr int unitsDbm = 562;
// The demo's signal 0-3; signals 4-11 count at its first.
inline constexpr int demoSignalFirst = 564;
inline constexpr int unitsWatts = 572;
inline constexpr int ssidScanOn = 576;
inline constexpr int ssidScanOff = 578;
inline constexpr int band24GHz = 580;
inline constexpr int band5GHz = 582;
// The sub-GHz band: the 315 and 433 MHz bands, or a regional band.
inline constexpr int subGhz315Or433MHz = 584;
inline constexpr int subGhzRegional = 586;
inline constexpr int amplitudeZoomOn = 588;
inline constexpr int amplitudeZoomOff = 590;

// The counter of the step-th value of a row that starts at first.
constexpr int nth(int first, int step) { return first + 2 * step; }
} // namespace tick

// Adds one (wrapping) to the counter sent at recordOffset; offsets with no
// counter are ignored.
void increment(AppState& state, int recordOffset);
// The counter's value; 0 for offsets with no counter.
unsigned value(const AppState& state, int recordOffset);
// Zeroes every counter.
void clear(AppState& state);
// Writes every counter into its record offset (the minute count as 32 bits),
// little-endian.
void copyToRecord(const AppState& state, uint8_t* record);

} // namespace usage
