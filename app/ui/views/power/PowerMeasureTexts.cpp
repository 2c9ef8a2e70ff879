/*
 * Builds the rows of the power read-out as two parallel lists, names and values. Both functions
 * walk the slots in order and skip the unfilled ones by the same test, so given the same slots,
 * row i of one belongs to row i of the other. A table indexed by measurement code decides each
 * row's name, unit and text for a missing value.
 */
#include "ui/views/power/PowerMeasureTexts.h"

#include "records/Decibels.h"
#include "records/Format.h"
#include "services/Localization.h"

#include <cmath>

namespace {

// Only si rows use the unit in the table; a level takes its unit from PowerReadoutUnits.
enum class MeasureFormat { si, level, unmeasured };
// What a row shows when its value is NaN.
enum class Missing { dashes, lowFrequency };

struct Measurement {
    const char* nameKey;
    MeasureFormat kind;
    const char* unit;
    Missing missing;
};

// The position in the table is the measurement code, so the order must not change. Codes 19 and 20
// share a name and differ only in their text for NaN.
constexpr std::array<Measurement, powerMeasurementCodes> measurements{{
    {"POWER_MEASURE_DISPLAY_PERIOD", MeasureFormat::si, "s", Missing::lowFrequency},
    {"POWER_MEASURE_DISPLAY_FREQUENCY", MeasureFormat::si, "Hz", Missing::lowFrequency},
    {"POWER_MEASURE_DISPLAY_DELAY", MeasureFormat::unmeasured, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_RISE_TIME", MeasureFormat::si, "s", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_FALL_TIME", MeasureFormat::si, "s", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_POS_DUTY_CYCLE", MeasureFormat::si, "%", Missing::lowFrequency},
    {"POWER_MEASURE_DISPLAY_NEG_DUTY_CYCLE", MeasureFormat::si, "%", Missing::lowFrequency},
    {"POWER_MEASURE_DISPLAY_POS_PULSE_WIDTH", MeasureFormat::si, "s", Missing::lowFrequency},
    {"POWER_MEASURE_DISPLAY_NEG_PULSE_WIDTH", MeasureFormat::si, "s", Missing::lowFrequency},
    {"POWER_MEASURE_DISPLAY_BURST_WIDTH", MeasureFormat::unmeasured, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_PHASE", MeasureFormat::unmeasured, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_POS_OVERSHOOT", MeasureFormat::unmeasured, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_NEG_OVERSHOOT", MeasureFormat::unmeasured, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_PEAK_TO_PEAK", MeasureFormat::level, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_AMPLITUDE", MeasureFormat::unmeasured, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_HIGH", MeasureFormat::unmeasured, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_LOW", MeasureFormat::unmeasured, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_MAX", MeasureFormat::level, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_MIN", MeasureFormat::level, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_MEAN", MeasureFormat::level, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_MEAN", MeasureFormat::level, "", Missing::lowFrequency},
    {"POWER_MEASURE_DISPLAY_RMS", MeasureFormat::level, "", Missing::dashes},
    {"POWER_MEASURE_DISPLAY_CYCLE_RMS", MeasureFormat::level, "", Missing::lowFrequency},
}};

// Refuses 23 to 255, and so also guards the table and the block against an index past their end.
bool isFilled(uint8_t slot) { return slot < powerMeasurementCodes; }

std::string valueText(const Measurement& m, float value, PowerReadoutUnits units)
{
    if (m.kind == MeasureFormat::unmeasured)
        return "--";
    // Tested before any formatting, so that NaN never reaches the number texts.
    if (std::isnan(value))
        return m.missing == Missing::dashes ? "--" : localize("POWER_MEASURE_DISPLAY_LOW_FREQUENCY");
    if (m.kind == MeasureFormat::si)
        return formatWithSIPrefix(2, value) + m.unit;
    // A value of -10 with an offset of 20 reads as 10 dBm.
    const float level = value + units.attenuationOffset;
    // dBm counts from one milliwatt, so the factor 0.001 turns the linear value into watts.
    if (units.watts)
        return formatWithSIPrefix(2, dbToLinear(level) * 0.001f) + "W";
    return formatFixed(2, level) + "dBm";
}

} // namespace

// The slots 1, 255, 17 give two rows, and a code held by two slots gives two equal rows.
std::vector<std::string> powerMeasurementNames(std::span<const uint8_t> slots)
{
    std::vector<std::string> names;
    for (uint8_t slot : slots)
        if (isFilled(slot))
            names.push_back(localize(measurements[slot].nameKey) + ":");
    return names;
}

std::vector<std::string> powerMeasurementValues(std::span<const uint8_t> slots,
                                                const std::array<float, powerMeasurementCodes>& block,
                                                PowerReadoutUnits units)
{
    std::vector<std::string> values;
    // The block is indexed by the code in the slot, not by the slot's position: a slot holding 17
    // shows block[17].
    for (uint8_t slot : slots)
        if (isFilled(slot))
            values.push_back(valueText(measurements[slot], block[slot], units));
    return values;
}
