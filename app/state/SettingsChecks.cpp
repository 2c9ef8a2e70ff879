/*
 * Compares the fields of settings records with tables of usable values and puts the default in
 * place of a value outside them, with a warning. Each checkStoredSettings overload pairs a record
 * with its table and defaults; checkRecord then turns both records into bytes, and checkFields
 * walks the table, reading each field by offset and type. Fields are judged one at a time, so a
 * bad one does not cost the others their values. A field without a table row passes unchecked, so
 * a new field needs a row here to be covered. Two checks stand outside the tables: the order of
 * the waterfall thresholds and the bit masks.
 */
#include "state/SettingsChecks.h"

#include "console/Log.h"
#include "records/HardwareInfo.h"
#include "state/AppState.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <string>

namespace {

// Sets both how many bytes a field takes and how they are read. Byte is unsigned, so 0xFF reads as
// 255 and can match noMeasurement.
enum class FieldType { Byte, Int32, Float };

// One field (or array of fields) of a stored record and the values the
// program can use: low..high, and also `none`, the "nothing chosen" value of
// a slot list (NaN, which equals nothing, for fields without one).
struct FieldRange {
    const char* name;
    size_t offset;
    FieldType type;
    // Both bounds are inclusive. A double holds every int32_t and float exactly, so one pair of
    // bounds serves all three types.
    double low;
    double high;
    // Elements of an array field lie back to back, each the size of its type.
    int count = 1;
    double none = std::numeric_limits<double>::quiet_NaN();
};

// The menus' limits and the tables the indices point into.
constexpr double pickerLimit = 99.99; // the sign, two-digit and hundredths pickers
// Follows the size of the table itself: four steps would allow the indices 0 to 3.
constexpr double lastAttenuationStep = std::tuple_size_v<decltype(HardwareInfo::attenuationSteps)> - 1;
constexpr double lastPowerTimeScale = 17;     // the 18 entries of the power time-base table
constexpr double lastPowerAmplitudeScale = 0; // every instrument has one amplitude scale at most
constexpr double lastChannelGuide = 13;
// Holds while UtilizationGrade is the highest criterion. One added after it would be replaced by
// the default until this line names it.
constexpr double lastSortCriteria = static_cast<double>(SpectrumSettings::SSIDSortCriteria::UtilizationGrade);
constexpr double lastDemoModel = 6;     // the demo packet folders
constexpr double lastDemoScenario = 11; // none, Wi-Fi, DECT, DSSS, six 900 MHz regions, 315 and 433 MHz
constexpr int noMeasurement = 0xFF;

// Takes the name and the offset from the same word, so the warning names the field whose bytes
// were tested. The type is given by hand and must match the field's width, or neighbouring bytes
// are read and overwritten.
#define FIELD(Record, field, ...)                                                                                      \
    FieldRange { #field, offsetof(Record, field), __VA_ARGS__ }

constexpr FieldRange cursorFields[] = {
    FIELD(CursorSettings, cursorsOn, FieldType::Byte, 0, 1),
    FIELD(CursorSettings, tracking, FieldType::Byte, 0, 1),
    FIELD(CursorSettings, verticalSelected, FieldType::Byte, 0, 1),
    FIELD(CursorSettings, horizontalSelected, FieldType::Byte, 0, 1),
    FIELD(CursorSettings, unitType, FieldType::Byte, 0, 2),
    FIELD(CursorSettings, unitOption, FieldType::Byte, 0, 2),
    FIELD(CursorSettings, unitType2, FieldType::Byte, 0, 2),
    FIELD(CursorSettings, unitOption2, FieldType::Byte, 0, 2),
    FIELD(CursorSettings, activeCursor, FieldType::Byte, 0, 1),
    FIELD(CursorSettings, positions, FieldType::Float, 0, 1, 10),
};

constexpr FieldRange commonFields[] = {
    FIELD(CommonSettings, externalAttenuation, FieldType::Float, -pickerLimit, pickerLimit),
    FIELD(CommonSettings, internalAttenuationIndex, FieldType::Byte, 0, lastAttenuationStep),
    FIELD(CommonSettings, traceStyle, FieldType::Byte, 0, 1),
    FIELD(CommonSettings, displayMode, FieldType::Byte, 0, 1),
    FIELD(CommonSettings, units, FieldType::Byte, 0, 1),
    FIELD(CommonSettings, axisLegends, FieldType::Byte, 0, 1),
};

// The colour schemes and traceColors have no row and pass as stored. A refresh interval between 0
// and 20 s passes too; raising it to 20 is the work of normalizeSpectrumSettings.
constexpr FieldRange spectrumFields[] = {
    FIELD(SpectrumSettings, viewMode, FieldType::Byte, 0, 2),
    FIELD(SpectrumSettings, band, FieldType::Int32, 0, static_cast<double>(SpectrumBand::Ghz6)),
    FIELD(SpectrumSettings, subGhzRegion, FieldType::Byte, 0, static_cast<double>(SubGhzRegion::Band433MHz)),
    FIELD(SpectrumSettings, ssidScanOn, FieldType::Byte, 0, 1),
    FIELD(SpectrumSettings, ssidScanOff, FieldType::Byte, 0, 1),
    FIELD(SpectrumSettings, holdTimeSeconds, FieldType::Float, 0, 3),
    FIELD(SpectrumSettings, decayAmount, FieldType::Float, 0, 10),
    FIELD(SpectrumSettings, averageTimeSeconds, FieldType::Float, 0, 4),
    // Dragged past the amplitude range, within the drag's limit.
    FIELD(SpectrumSettings, waterfallHighDbm, FieldType::Float, -waterfallThresholdLimitDbm,
          waterfallThresholdLimitDbm),
    FIELD(SpectrumSettings, waterfallLowDbm, FieldType::Float, -waterfallThresholdLimitDbm, waterfallThresholdLimitDbm),
    FIELD(SpectrumSettings, peakTrace, FieldType::Byte, 0, 5),
    FIELD(SpectrumSettings, peakCounts, FieldType::Byte, 0, 5, 7),
    FIELD(SpectrumSettings, guide24, FieldType::Int32, 0, lastChannelGuide),
    FIELD(SpectrumSettings, guide5, FieldType::Int32, 0, lastChannelGuide),
    FIELD(SpectrumSettings, guide6, FieldType::Int32, 0, lastChannelGuide),
    FIELD(SpectrumSettings, channelGuideExpanded, FieldType::Byte, 0, 1),
    FIELD(SpectrumSettings, amplitudeZoom, FieldType::Byte, 0, 1),
    FIELD(SpectrumSettings, ssidRefreshSeconds, FieldType::Float, 0, 120),
    FIELD(SpectrumSettings, ssidSortCriteria, FieldType::Byte, 0, lastSortCriteria),
    FIELD(SpectrumSettings, ssidSortOrder, FieldType::Byte, 0, 1),
    FIELD(SpectrumSettings, utilizationSortCriteria, FieldType::Byte, 0, lastSortCriteria),
    FIELD(SpectrumSettings, utilizationSortOrder, FieldType::Byte, 0, 1),
    FIELD(SpectrumSettings, ssidInfoShown, FieldType::Byte, 0, 1),
};

// Each of the six measurement slots may hold a measurement index or 0xFF for an empty slot;
// without the last argument, empty slots would be reported and reset.
constexpr FieldRange powerFields[] = {
    FIELD(PowerSettings, selectedChannel, FieldType::Int32, 0, 1),
    FIELD(PowerSettings, persistenceSeconds, FieldType::Float, 0.1, 20),
    FIELD(PowerSettings, timeScaleIndex, FieldType::Int32, 0, lastPowerTimeScale),
    FIELD(PowerSettings, amplitudeScaleIndex, FieldType::Int32, 0, lastPowerAmplitudeScale),
    FIELD(PowerSettings, triggerPosition, FieldType::Float, -pickerLimit, pickerLimit),
    FIELD(PowerSettings, triggerHoldoff, FieldType::Float, -pickerLimit, pickerLimit),
    FIELD(PowerSettings, triggerAuto, FieldType::Byte, 0, 1),
    FIELD(PowerSettings, triggerPower, FieldType::Byte, 0, 1),
    FIELD(PowerSettings, analogLevel, FieldType::Float, -pickerLimit, pickerLimit),
    FIELD(PowerSettings, analogSlope, FieldType::Byte, 0, 1),
    FIELD(PowerSettings, digitalType, FieldType::Byte, 0, 3),
    FIELD(PowerSettings, digitalSource1, FieldType::Byte, 0, 3),
    FIELD(PowerSettings, digitalSource2, FieldType::Byte, 0, 3),
    FIELD(PowerSettings, digitalSlope1, FieldType::Byte, 0, 1),
    FIELD(PowerSettings, digitalSlope2, FieldType::Byte, 0, 1),
    FIELD(PowerSettings, measurementSlots, FieldType::Byte, 0, AppState::powerMeasurementCount - 1, 6, noMeasurement),
};

constexpr FieldRange channelFields[] = {
    FIELD(PowerChannelSettings, visible, FieldType::Byte, 0, 1),
    FIELD(PowerChannelSettings, offset, FieldType::Float, -pickerLimit, pickerLimit),
};

// demoOption and demoActive have no row: readDemoSettings sets them to fixed values.
constexpr FieldRange demoFields[] = {
    FIELD(DemoSettings, demoModel, FieldType::Byte, 0, lastDemoModel),
    FIELD(DemoSettings, demoScenario, FieldType::Byte, 0, lastDemoScenario),
};

#undef FIELD

size_t sizeOf(FieldType type) { return type == FieldType::Byte ? 1 : 4; }

// Copies the bytes out with memcpy, since a plain byte pointer may not be read directly as an
// int32_t or a float.
double valueAt(const uint8_t* bytes, FieldType type)
{
    switch (type) {
    case FieldType::Byte:
        return bytes[0];
    case FieldType::Int32: {
        int32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    case FieldType::Float:
        break;
    }
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// NaN and infinities fail before the bounds are tried. Floats are compared as doubles, and the
// ends still pass: 0.1f widens to about 0.1000000015, just above the low bound of
// persistenceSeconds, and 99.99f to about 99.989998, just under pickerLimit.
bool usable(const FieldRange& field, double value)
{
    return std::isfinite(value) && ((value >= field.low && value <= field.high) || value == field.none);
}

// record and defaults must be of the same type, because one offset is used for both.
void checkFields(SettingsSource source, const char* recordName, uint8_t* record, const uint8_t* defaults,
                 std::span<const FieldRange> fields)
{
    for (const FieldRange& field : fields) {
        for (int i = 0; i < field.count; ++i) {
            // For positions[3], a float, this is the field's offset plus 12.
            const size_t at = field.offset + static_cast<size_t>(i) * sizeOf(field.type);
            const double stored = valueAt(record + at, field.type);
            if (usable(field, stored))
                continue;
            // Only this element is replaced; the rest of an array stays. The old value is still in
            // stored for the warning.
            std::memcpy(record + at, defaults + at, sizeOf(field.type));
            std::string element;
            if (field.count > 1) {
                element += '[';
                element += std::to_string(i);
                element += ']';
            }
            // A timeScaleIndex of 40 in a capture's row 7 is logged as "Capture settings row 7:
            // PowerSettings.timeScaleIndex holds 40, outside 0 to 17", followed by the default.
            kite::logWarning("%s %lld: %s.%s%s holds %g, outside %g to %g; it takes its default %g", source.kind,
                             static_cast<long long>(source.number), recordName, field.name, element.c_str(), stored,
                             field.low, field.high, valueAt(defaults + at, field.type));
        }
    }
}

// The shared Record type makes the compiler refuse defaults of another record; that the table
// belongs to the record is up to the caller.
template <typename Record>
void checkRecord(SettingsSource source, const char* recordName, Record& record, const Record& defaults,
                 std::span<const FieldRange> fields)
{
    checkFields(source, recordName, reinterpret_cast<uint8_t*>(&record), reinterpret_cast<const uint8_t*>(&defaults),
                fields);
}

} // namespace

void checkStoredSettings(SettingsSource source, CursorSettings& record)
{
    checkRecord(source, "CursorSettings", record, CursorSettings{}, cursorFields);
}

void checkStoredSettings(SettingsSource source, CommonSettings& record)
{
    checkRecord(source, "CommonSettings", record, CommonSettings{}, commonFields);
}

void checkStoredSettings(SettingsSource source, SpectrumSettings& record)
{
    // Has to come before the comparison below: a NaN or infinite threshold has become its default
    // by then, so both values can be ordered.
    checkRecord(source, "SpectrumSettings", record, SpectrumSettings{}, spectrumFields);
    // Each threshold may be anywhere, but the pair only in order: a low
    // above the high leaves every row of the waterfall empty. The drag keeps
    // low <= high, so this order comes only from a damaged store.
    if (record.waterfallLowDbm <= record.waterfallHighDbm)
        return;
    const SpectrumSettings defaults;
    kite::logWarning("%s %lld: SpectrumSettings.waterfallLowDbm %g lies above waterfallHighDbm %g; both "
                     "take their defaults %g and %g",
                     source.kind, static_cast<long long>(source.number), record.waterfallLowDbm,
                     record.waterfallHighDbm, defaults.waterfallLowDbm, defaults.waterfallHighDbm);
    // Both are replaced, since one default beside the other stored value could still be out of
    // order. The warning comes first because it prints the stored pair.
    record.waterfallLowDbm = defaults.waterfallLowDbm;
    record.waterfallHighDbm = defaults.waterfallHighDbm;
}

void checkStoredSettings(SettingsSource source, PowerSettings& record)
{
    checkRecord(source, "PowerSettings", record, PowerSettings{}, powerFields);
}

void checkStoredSettings(SettingsSource source, DemoSettings& record)
{
    checkRecord(source, "DemoSettings", record, DemoSettings{}, demoFields);
}

// The caller gives the defaults and the name, so channels can differ in both and the warning can
// tell them apart.
void checkStoredSettings(SettingsSource source, PowerChannelSettings& record, const char* name,
                         const PowerChannelSettings& defaults)
{
    checkRecord(source, name, record, defaults, channelFields);
}

// One bit outside the mask costs the whole value, not just that bit: with mask 0x7, 0x5 passes,
// while 0x9 leaves 0x8 and is replaced by defaults. Zero passes with any mask, and defaults itself
// is not tested against it.
void checkStoredBits(SettingsSource source, int32_t& bits, const char* name, int32_t mask, int32_t defaults)
{
    if ((bits & ~mask) == 0)
        return;
    kite::logWarning("%s %lld: %s holds 0x%X, bits outside 0x%X; it takes its default 0x%X", source.kind,
                     static_cast<long long>(source.number), name, static_cast<unsigned>(bits),
                     static_cast<unsigned>(mask), static_cast<unsigned>(defaults));
    bits = defaults;
}
