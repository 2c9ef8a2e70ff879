/*
 * Builds the SQL texts that create, empty and label a history database. Small helpers assemble
 * column lists and DELETE statements, and each public function builds its text on the first call
 * and hands out the same string from then on. Nothing is executed here: the caller runs the texts
 * on its connection, the create batch before the other two, which need its tables.
 */
#include "history/HistorySchema.h"

#include <initializer_list>

namespace historySchema {
namespace {

// AUTOINCREMENT makes SQLite keep the highest id given out in sqlite_sequence, so that deleting
// rows alone does not let their ids be used again.
constexpr const char* idColumn = "id INTEGER PRIMARY KEY AUTOINCREMENT, ";

// Nothing is put between the parts: each carries its own comma and space, and the last of a column
// list must end without a comma.
std::string join(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* part : parts) {
        text += part;
    }
    return text;
}

// Puts the id column first in the table. INFO is not built here because its key is the type text.
std::string createTable(const char* table, const std::string& columns)
{
    return std::string("CREATE TABLE IF NOT EXISTS ") + table + " (" + idColumn + columns + ");";
}

// For {"A", "B"} the result is "DELETE FROM A;DELETE FROM B;".
std::string deleteRows(std::initializer_list<const char*> tables)
{
    std::string text;
    for (const char* table : tables) {
        text += std::string("DELETE FROM ") + table + ";";
    }
    return text;
}

std::string buildCreateBatch()
{
    // SQLite gives TINYINT columns integer affinity and ignores the width in brackets, so neither
    // limits what is stored.
    const std::string hardwareColumns = join({
        "product TINYINT(4), ",
        "version TINYINT(4), ",
        "candidate TINYINT(4), ",
        "fpga_protocol TINYINT(4), ",
        "fpga_version TINYINT(4), ",
        "silicon_id TEXT, ",
        "calib_attenuation BLOB, ",
        "calib_2p4GHz_multiplier REAL, ",
        "calib_2p4GHz_offset REAL, ",
        "calib_2p4GHz_noise_floor REAL, ",
        "calib_5GHz_multiplier REAL, ",
        "calib_5GHz_offset REAL, ",
        "calib_5GHz_noise_floor REAL, ",
        "calib_900MHz_multiplier REAL, ",
        "calib_900MHz_offset REAL, ",
        "calib_900MHz_noise_floor REAL, ",
        "calib_315MHz_multiplier REAL, ",
        "calib_315MHz_offset REAL, ",
        "calib_315MHz_noise_floor REAL, ",
        "calib_433MHz_multiplier REAL, ",
        "calib_433MHz_offset REAL, ",
        "calib_433MHz_noise_floor REAL, ",
        "calib_power_multiplier REAL, ",
        "calib_power_offset REAL, ",
        "support_2p4GHz TINYINT(1), ",
        "support_5GHz TINYINT(1), ",
        "support_900MHz TINYINT(1), ",
        "support_315MHz TINYINT(1), ",
        "support_433MHz TINYINT(1), ",
        "support_ssid TINYINT(1), ",
        "support_power TINYINT(1), ",
        "support_rssi_zoom TINYINT(1), ",
        "support_6E TINYINT(1) ",
    });
    const std::string appStateColumns = join({
        "hardware_id INTEGER, ",
        "internal_atten_index TINYINT(4) NOT NULL, ",
        "external_atten REAL NOT NULL, ",
        "display_mode TINYINT(1) NOT NULL, ",
        "spectrum_band TINYINT(3), ",
        "power_time_index TINYINT(4), ",
        "power_amplitude_index TINYINT(4), ",
        "power_trigger_position REAL, ",
        "power_trigger_mode TINYINT(1), ",
        "power_trigger_type TINYINT(1), ",
        "power_analog_level REAL, ",
        "power_analog_slope TINYINT(1), ",
        "power_digital_type TINYINT(1), ",
        "power_digital_source1 TINYINT(2), ",
        "power_digital_slope1 TINYINT(1), ",
        "power_digital_source2 TINYINT(2), ",
        "power_digital_slope2 TINYINT(1) ",
    });
    const std::string eventColumns = join({
        "timestamp INTEGER NOT NULL, ",
        "event_type TINYINT(4) NOT NULL, ",
        "appstate_index INTEGER NOT NULL, ",
        "data BLOB ",
    });
    // The deletes follow the creates so that the tables exist on a new file. In an existing file
    // IF NOT EXISTS leaves a table's columns as they are, and since sqlite_sequence is not emptied
    // here, ids carry on from the highest one given before.
    return std::string("CREATE TABLE IF NOT EXISTS ") + infoTable + " (type TEXT PRIMARY KEY, value TEXT);" +
           createTable(hardwareInfoTable, hardwareColumns) + createTable(appStateTable, appStateColumns) +
           createTable(eventsTable, eventColumns) +
           deleteRows({infoTable, hardwareInfoTable, appStateTable, eventsTable});
}

} // namespace

const std::string& createBatch()
{
    static const std::string batch = buildCreateBatch();
    return batch;
}

const std::string& deleteAllRowsBatch()
{
    // SQLite creates sqlite_sequence along with the first AUTOINCREMENT table, so this batch fails
    // on a file where the create batch has not run.
    static const std::string batch =
        deleteRows({infoTable, hardwareInfoTable, appStateTable, eventsTable, "sqlite_sequence"}) + "REINDEX;";
    return batch;
}

const std::string& infoRowsStatement()
{
    // INFO must be empty first, since type is its primary key and a second insert of 'version'
    // breaks it. The value column is TEXT, so the number 1 is stored as '1'; %f writes seconds
    // with milliseconds.
    static const std::string statement = std::string("INSERT INTO ") + infoTable + " VALUES " + "('version', 1)," +
                                         "('created', STRFTIME('%Y-%m-%d %H:%M:%f', 'NOW'))," + "('OS', 'Mac OS X')" +
                                         ";";
    return statement;
}

} // namespace historySchema
