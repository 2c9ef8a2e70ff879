// The HARDWARE_INFO and APP_STATE rows: written from the live records,
// read back for replay.
#include <algorithm>
#include <cstring>

#include <sqlite3.h>

#include "history/HistoryBandCode.h"
#include "history/HistoryDatabaseConnection.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
#include "records/CommonSettings.h"
#include "records/HardwareInfo.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"

using namespace historySchema;

namespace {

// Settings bytes may hold any non-zero value for true, while the columns get exactly 1.
int flag(uint8_t value) { return value != 0 ? 1 : 0; }

// A calibration triple; all three NULL when the calibration is absent.
void bindCalibration(HistoryStatement& insert, int index, bool present, const Calibration& calibration,
                     int8_t noiseFloor)
{
    // index is the first of three consecutive placeholders. The noise floor goes in only along
    // with a calibration, so the three columns are filled or NULL together.
    if (!present || !calibration.present()) {
        for (int i = 0; i < 3; ++i) {
            insert.bindNull(index + i);
        }
        return;
    }
    insert.bindReal(index, calibration.multiplier);
    insert.bindReal(index + 1, calibration.offset);
    insert.bindReal(index + 2, noiseFloor);
}

// Packs each attenuation step as four bytes, highest first, whatever the byte order of the host. A
// step with the bits 0x3F800000 is stored as 3F 80 00 00, and hardwareInfoOfRow puts the word
// together in the same order.
std::vector<uint8_t> attenuationBlob(const HardwareInfo& hardware)
{
    // The reported count is capped at the array size, so a count that is too large cannot read
    // past the end.
    const size_t count = std::min<size_t>(hardware.attenuationStepCount, hardware.attenuationSteps.size());
    std::vector<uint8_t> blob;
    blob.reserve(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        // memcpy takes over the bit pattern unchanged, with no numeric conversion.
        std::memcpy(&bits, &hardware.attenuationSteps[i], sizeof bits);
        for (int shift = 24; shift >= 0; shift -= 8) {
            blob.push_back(static_cast<uint8_t>(bits >> shift));
        }
    }
    return blob;
}

// The three columns are in the order in which bindCalibration writes them: multiplier, offset,
// noise floor.
HistoryCalibration calibrationOfRow(const HistoryStatement& row, int column)
{
    return {row.columnFloat(column), row.columnFloat(column + 1), row.columnFloat(column + 2)};
}

// Reads a "SELECT *" row by position. Column 0 is the id, and placeholder n of
// insertHardwareInfoRow comes back as column n, so a change to the table's column order must be
// followed here.
HardwareInfoRow hardwareInfoOfRow(const HistoryStatement& row)
{
    HardwareInfoRow info;
    info.id = row.columnInt64(0);
    info.valid = true;
    info.product = static_cast<uint8_t>(row.columnInt(1));
    info.version = static_cast<uint8_t>(row.columnInt(2));
    info.candidate = static_cast<uint8_t>(row.columnInt(3));
    info.fpgaProtocol = static_cast<uint8_t>(row.columnInt(4));
    info.fpgaVersion = static_cast<uint8_t>(row.columnInt(5));
    info.siliconId = row.columnText(6);
    const std::vector<uint8_t> attenuation = row.columnBlob(7);
    // Only whole groups of four bytes count, and no more than the array holds: a blob of 10 bytes
    // gives two words and its last two bytes are ignored.
    const size_t words = std::min(attenuation.size() / 4, info.attenuationWords.size());
    for (size_t i = 0; i < words; ++i) {
        const uint8_t* word = attenuation.data() + 4 * i;
        // The bytes are widened to uint32_t before the shift, since a byte of 0x80 or more shifted
        // by 24 would not fit a signed int.
        info.attenuationWords[i] = uint32_t{word[0]} << 24 | uint32_t{word[1]} << 16 | uint32_t{word[2]} << 8 | word[3];
    }
    info.calibration2p4GHz = calibrationOfRow(row, 8);
    info.calibration5GHz = calibrationOfRow(row, 11);
    info.calibration900MHz = calibrationOfRow(row, 14);
    info.calibration315MHz = calibrationOfRow(row, 17);
    info.calibration433MHz = calibrationOfRow(row, 20);
    info.powerMultiplier = row.columnFloat(23);
    info.powerOffset = row.columnFloat(24);
    // The order must match the flags array in insertHardwareInfoRow; the nine entries map to
    // columns 25 to 33.
    bool* const flags[] = {&info.supports2p4GHz, &info.supports5GHz,     &info.supports900MHz,
                           &info.supports315MHz, &info.supports433MHz,   &info.supportsSsid,
                           &info.supportsPower,  &info.supportsRssiZoom, &info.supports6GHz};
    for (int i = 0; i < 9; ++i) {
        *flags[i] = row.columnInt64(25 + i) != 0;
    }
    return info;
}

// Here placeholder n of insertAppStateRow comes back as column n + 1, because hardware_id in
// column 1 is filled by a subquery and not by a placeholder.
AppStateRow appStateOfRow(const HistoryStatement& row)
{
    AppStateRow state;
    state.id = row.columnInt64(0);
    // A NULL reference becomes -1, so that it cannot be taken for a real id of 0.
    state.hardwareId = row.columnIsNull(1) ? -1 : row.columnInt64(1);
    state.internalAttenuationIndex = static_cast<uint8_t>(row.columnInt(2));
    state.externalAttenuation = row.columnFloat(3);
    state.spectrumMode = row.columnInt64(4) != 0;
    const int64_t band = row.columnInt64(5);
    // Codes outside the known bands become 0, the value that insertAppStateRow also stores in
    // power mode.
    state.spectrumBand = band >= 1 && band <= historyBandCode::band6GHz ? static_cast<uint8_t>(band) : 0;
    // Rows written outside power mode hold -1 in both index columns, which the cast to uint8_t
    // turns into 255.
    state.powerTimeIndex = static_cast<uint8_t>(row.columnInt(6));
    state.powerAmplitudeIndex = static_cast<uint8_t>(row.columnInt(7));
    state.triggerPosition = row.columnFloat(8);
    // Only an exact 1 counts as true. As insertAppStateRow writes these columns, true means the
    // normal trigger mode here and a digital trigger source in the next line.
    state.triggerMode = row.columnInt64(9) == 1;
    state.triggerType = row.columnInt64(10) == 1;
    state.analogLevel = row.columnFloat(11);
    state.analogSlope = row.columnInt64(12) == 1;
    const int64_t digitalType = row.columnInt64(13);
    // The test on the 64-bit value comes before the cast, so 256 gives 0 by the range rule and 259
    // does not wrap to 3.
    state.digitalType = digitalType >= 0 && digitalType <= 3 ? static_cast<uint8_t>(digitalType) : 0;
    state.digitalSource1 = static_cast<uint8_t>(row.columnInt(14));
    state.digitalSlope1 = row.columnInt64(15) == 1;
    state.digitalSource2 = static_cast<uint8_t>(row.columnInt(16));
    state.digitalSlope2 = row.columnInt64(17) == 1;
    return state;
}

// Runs "SELECT * from table condition" and hands every row whose id is not
// NULL to `take`.
template <typename Take>
void readRows(HistoryStatementCache& statements, const char* table, const char* condition, const int64_t* id, Take take)
{
    // condition follows the table name directly, so it needs a leading space or is just ";". It
    // must hold one placeholder when id is given and none when id is null.
    HistoryStatement query(statements, std::string("SELECT * from ") + table + condition);
    if (id) {
        query.bindInt64(1, *id);
    }
    while (query.step() == SQLITE_ROW) {
        if (!query.columnIsNull(0)) {
            // The row is only valid until the next step, so take has to copy out what it wants to
            // keep.
            take(query);
        }
    }
}

} // namespace

// Adds a new row from the live hardware record and returns an SQLite status: SQLITE_MISUSE without
// a database or complete sources, the prepare status if the statement could not be built,
// otherwise the result of the run.
int HistoryDatabaseConnection::insertHardwareInfoRow()
{
    // This check has to come before sources_.hardware is dereferenced below.
    if (!db_ || !sources_.complete()) {
        return SQLITE_MISUSE;
    }
    HistoryStatement insert(
        statements_,
        (std::string("INSERT INTO ") + hardwareInfoTable +
         "(product, version, candidate, fpga_protocol, fpga_version, silicon_id, calib_attenuation, "
         "calib_2p4GHz_multiplier, calib_2p4GHz_offset, calib_2p4GHz_noise_floor, "
         "calib_5GHz_multiplier, calib_5GHz_offset, calib_5GHz_noise_floor, "
         "calib_900MHz_multiplier, calib_900MHz_offset, calib_900MHz_noise_floor, "
         "calib_315MHz_multiplier, calib_315MHz_offset, calib_315MHz_noise_floor, "
         "calib_433MHz_multiplier, calib_433MHz_offset, calib_433MHz_noise_floor, "
         "calib_power_multiplier, calib_power_offset, support_2p4GHz, support_5GHz, support_900MHz, "
         "support_315MHz, support_433MHz, support_ssid, support_power, support_rssi_zoom, support_6E )"
         " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .c_str());
    if (!insert.prepared()) {
        return insert.prepareStatus();
    }
    const HardwareInfo& hardware = *sources_.hardware;
    const auto& noiseFloor = hardware.noiseFloorRaw;
    insert.bindInt(1, hardware.product);
    insert.bindInt(2, hardware.version);
    insert.bindInt(3, hardware.candidate);
    insert.bindInt(4, hardware.fpgaProtocol);
    insert.bindInt(5, hardware.fpgaVersion);
    insert.bindText(6, hardware.siliconId);
    insert.bindBlob(7, attenuationBlob(hardware));
    // For these two bands the calibration record alone decides between values and NULL, hence the
    // constant true.
    bindCalibration(insert, 8, true, hardware.calibration2p4GHz, noiseFloor[slotIndex(BandSlot::Ghz2p4)]);
    bindCalibration(insert, 11, true, hardware.calibration5GHz, noiseFloor[slotIndex(BandSlot::Ghz5)]);
    const int8_t subGhzFloor = noiseFloor[slotIndex(BandSlot::SubGhz)];
    // The three sub-GHz bands share one calibration and one noise floor, and the support flags
    // choose which columns receive them. A device that supports only 433 MHz gets NULL in 14 to 19
    // and the values in 20 to 22.
    bindCalibration(insert, 14, hardware.supports900MHz, hardware.subGhzCalibration, subGhzFloor);
    bindCalibration(insert, 17, hardware.supports315MHz, hardware.subGhzCalibration, subGhzFloor);
    bindCalibration(insert, 20, hardware.supports433MHz, hardware.subGhzCalibration, subGhzFloor);
    if (hardware.powerCalibration.present()) {
        insert.bindReal(23, hardware.powerCalibration.multiplier);
        insert.bindReal(24, hardware.powerCalibration.offset);
    } else {
        insert.bindNull(23);
        insert.bindNull(24);
    }
    // One stored flag stands for three sources: SSID support on either band or the general flag is
    // enough.
    const bool ssid = hardware.ssid2p4GHz || hardware.ssid5GHz || hardware.supportsSsid;
    const int flags[] = {flag(hardware.supports2p4GHz), flag(hardware.supports5GHz),     flag(hardware.supports900MHz),
                         flag(hardware.supports315MHz), flag(hardware.supports433MHz),   ssid ? 1 : 0,
                         flag(hardware.supportsPower),  flag(hardware.supportsRssiZoom), flag(hardware.supports6GHz)};
    for (int i = 0; i < 9; ++i) {
        insert.bindInt(25 + i, flags[i]);
    }
    return insert.run();
}

int HistoryDatabaseConnection::insertAppStateRow()
{
    if (!db_ || !sources_.complete()) {
        return SQLITE_MISUSE;
    }
    // The new row refers to the hardware row with the highest id, so insertHardwareInfoRow has to
    // run first for the state to point at the current hardware. With an empty hardware table the
    // subquery gives NULL.
    HistoryStatement insert(
        statements_,
        (std::string("INSERT INTO ") + appStateTable +
         "(hardware_id, internal_atten_index, external_atten, display_mode, spectrum_band, power_time_index, "
         "power_amplitude_index, power_trigger_position, power_trigger_mode, power_trigger_type, "
         "power_analog_level, power_analog_slope, power_digital_type, power_digital_source1, "
         "power_digital_slope1, power_digital_source2, power_digital_slope2 )"
         " VALUES( (select max(id) from " +
         hardwareInfoTable + "), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .c_str());
    if (!insert.prepared()) {
        return insert.prepareStatus();
    }
    const CommonSettings& common = *sources_.common;
    const SpectrumSettings& spectrum = *sources_.spectrum;
    const PowerSettings& power = *sources_.power;
    // The display mode decides which settings count: outside power mode the power columns get
    // fixed fillers, and in power mode the spectrum band is stored as 0.
    const bool powerMode = common.displayMode == DisplayMode::power;
    // Without attenuation steps an index has nothing to point at, so 0 is stored whatever the
    // setting says.
    insert.bindInt(1, sources_.hardware->attenuationStepCount == 0 ? 0 : common.internalAttenuationIndex);
    insert.bindReal(2, common.externalAttenuation);
    insert.bindInt(3, static_cast<int>(common.displayMode));
    insert.bindInt(4, powerMode ? 0 : historyBandCodeOf(spectrum.band, spectrum.subGhzRegion));
    // Marks the index as unused with -1, because 0 is itself a possible index.
    insert.bindInt(5, powerMode ? power.timeScaleIndex : -1);
    insert.bindInt(6, powerMode ? power.amplitudeScaleIndex : -1);
    insert.bindReal(7, powerMode ? power.triggerPosition : 0.0f);
    // The two trigger columns hold the inverse of the settings bytes.
    insert.bindInt(8, powerMode && power.triggerAuto == TriggerMode::normal ? 1 : 0);
    insert.bindInt(9, powerMode && power.triggerPower == TriggerSource::digital ? 1 : 0);
    insert.bindReal(10, powerMode ? power.analogLevel : 0.0f);
    insert.bindInt(11, powerMode && power.analogSlope == TriggerSlope::rising ? 1 : 0);
    insert.bindInt(12, powerMode ? power.digitalType : 0);
    insert.bindInt(13, powerMode ? power.digitalSource1 : 0);
    insert.bindInt(14, powerMode ? flag(power.digitalSlope1) : 0);
    insert.bindInt(15, powerMode ? power.digitalSource2 : 0);
    insert.bindInt(16, powerMode ? flag(power.digitalSlope2) : 0);
    return insert.run();
}

// The id selects the row; if nothing matches, the default-constructed info is returned.
HardwareInfoRow HistoryDatabaseConnection::readHardwareInfo(int64_t id)
{
    HardwareInfoRow info;
    readRows(statements_, hardwareInfoTable, " where id = ?;", &id,
             [&](const HistoryStatement& row) { info = hardwareInfoOfRow(row); });
    return info;
}

// Each row overwrites the one before, so the result is the last row delivered, or the default
// value for an empty table.
HardwareInfoRow HistoryDatabaseConnection::readHardwareInfos()
{
    HardwareInfoRow info;
    readRows(statements_, hardwareInfoTable, ";", nullptr,
             [&](const HistoryStatement& row) { info = hardwareInfoOfRow(row); });
    return info;
}

AppStateRow HistoryDatabaseConnection::readAppState(int64_t id)
{
    AppStateRow state;
    readRows(statements_, appStateTable, " where id = ?;", &id,
             [&](const HistoryStatement& row) { state = appStateOfRow(row); });
    return state;
}

// Returns the states in the order in which SQLite delivers them, as the query asks for no sorting.
std::vector<AppStateRow> HistoryDatabaseConnection::readAppStates()
{
    std::vector<AppStateRow> states;
    readRows(statements_, appStateTable, ";", nullptr,
             [&](const HistoryStatement& row) { states.push_back(appStateOfRow(row)); });
    return states;
}
