/*
 * Checks what a history file holds when it is created or reset, and the protections its
 * connections run under. The fixture tests write through HistoryDatabase or
 * HistoryDatabaseConnection and then look at the file from outside, either through a separate
 * HistorySql handle or with the sqlite3 command-line tool. The writer is closed or goes out of
 * scope before those outside reads. The last two tests do without the fixture: one passes SQL text
 * to the table check, the other asks SQLite itself for a connection's settings.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryDatabaseConnection.h"
#include "history/HistoryFileCheck.h"

#include <sqlite3.h>

namespace {

// Runs the command through the shell and gathers its standard output only. The exit status is
// dropped, so a failed command shows up as text that differs from what the caller expects.
std::string runTool(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    // The buffer is not null-terminated, so the count from fread decides how much is appended; a
    // count of 0 means end of output or a read error.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    pclose(pipe);
    return output;
}

// The schema as the file format defines it, written out in full.
const char* const expectedSchema =
    "CREATE TABLE INFO (type TEXT PRIMARY KEY, value TEXT);\n"
    "CREATE TABLE HARDWARE_INFO (id INTEGER PRIMARY KEY AUTOINCREMENT, product TINYINT(4), version TINYINT(4), "
    "candidate TINYINT(4), fpga_protocol TINYINT(4), fpga_version TINYINT(4), silicon_id TEXT, "
    "calib_attenuation BLOB, calib_2p4GHz_multiplier REAL, calib_2p4GHz_offset REAL, "
    "calib_2p4GHz_noise_floor REAL, calib_5GHz_multiplier REAL, calib_5GHz_offset REAL, "
    "calib_5GHz_noise_floor REAL, calib_900MHz_multiplier REAL, calib_900MHz_offset REAL, "
    "calib_900MHz_noise_floor REAL, calib_315MHz_multiplier REAL, calib_315MHz_offset REAL, "
    "calib_315MHz_noise_floor REAL, calib_433MHz_multiplier REAL, calib_433MHz_offset REAL, "
    "calib_433MHz_noise_floor REAL, calib_power_multiplier REAL, calib_power_offset REAL, "
    "support_2p4GHz TINYINT(1), support_5GHz TINYINT(1), support_900MHz TINYINT(1), "
    "support_315MHz TINYINT(1), support_433MHz TINYINT(1), support_ssid TINYINT(1), "
    "support_power TINYINT(1), support_rssi_zoom TINYINT(1), support_6E TINYINT(1) );\n"
    "CREATE TABLE sqlite_sequence(name,seq);\n"
    "CREATE TABLE APP_STATE (id INTEGER PRIMARY KEY AUTOINCREMENT, hardware_id INTEGER, "
    "internal_atten_index TINYINT(4) NOT NULL, external_atten REAL NOT NULL, display_mode TINYINT(1) NOT NULL, "
    "spectrum_band TINYINT(3), power_time_index TINYINT(4), power_amplitude_index TINYINT(4), "
    "power_trigger_position REAL, power_trigger_mode TINYINT(1), power_trigger_type TINYINT(1), "
    "power_analog_level REAL, power_analog_slope TINYINT(1), power_digital_type TINYINT(1), "
    "power_digital_source1 TINYINT(2), power_digital_slope1 TINYINT(1), power_digital_source2 TINYINT(2), "
    "power_digital_slope2 TINYINT(1) );\n"
    "CREATE TABLE EVENTS (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp INTEGER NOT NULL, "
    "event_type TINYINT(4) NOT NULL, appstate_index INTEGER NOT NULL, data BLOB );\n";

// "YYYY-MM-DD HH:MM:SS.mmm"
bool isUtcTimeWithMilliseconds(const std::string& text)
{
    // A 'd' stands for any digit and every other character for itself. Only the shape is checked,
    // so a month of 99 would pass.
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd";
    if (text.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        // The cast matters because isdigit is undefined for negative char values. The size check
        // above keeps text[i] in range.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

class HistorySchemaTest : public ::testing::Test {
protected:
    // The folder must be declared before path, whose initialiser calls folder.file(). It also
    // outlives a test's local handles, so they close before the folder is removed.
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    std::string path = folder.file("history.db");
};

// A new file and a reset one hold exactly the INFO rows, one HARDWARE_INFO
// row, one APP_STATE row naming it and one AppStateChange event carrying the
// APP_STATE id, all numbered from 1.
void expectFreshContents(const std::string& path)
{
    HistorySql sql(path);
    // typeof shows the storage class, so a version stored as the integer 1 would fail although it
    // reads as "1" too.
    const auto info = sql.rows("SELECT type, value, typeof(value) FROM INFO");
    // The assertion ends this function before info is indexed; the calling test still goes on.
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0], (std::vector<std::string>{"version", "1", "text"}));
    EXPECT_EQ(info[1][0], "created");
    EXPECT_TRUE(isUtcTimeWithMilliseconds(info[1][1])) << info[1][1];
    EXPECT_EQ(info[2], (std::vector<std::string>{"OS", "Mac OS X", "text"}));
    EXPECT_EQ(sql.rows("SELECT id FROM HARDWARE_INFO"), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(sql.rows("SELECT id, hardware_id FROM APP_STATE"), (std::vector<std::vector<std::string>>{{"1", "1"}}));
    // The event's data is the APP_STATE id as eight bytes, most significant first; id 1 in the
    // opposite order would read 0100000000000000.
    EXPECT_EQ(sql.rows("SELECT id, event_type, appstate_index, hex(data) FROM EVENTS"),
              (std::vector<std::vector<std::string>>{{"1", "0", "1", "0000000000000001"}}));
}

TEST_F(HistorySchemaTest, NewFileHoldsInfoRowsAndOneRowOfEachTable)
{
    HistoryDatabase history(records.sources());
    ASSERT_TRUE(history.create(path));
    history.close();
    expectFreshContents(path);
}

TEST_F(HistorySchemaTest, CreateReplacesAnExistingFileAndResetRestartsIds)
{
    {
        HistoryDatabase history(records.sources());
        ASSERT_TRUE(history.create(path));
        const float levels[3] = {1, 2, 3};
        // These rows push the ids past 1, so anything the second create kept from the old file
        // would show in the expected ids or row counts.
        for (int i = 0; i < 5; ++i) {
            history.insertHardwareInfo();
            history.insertAppState(true);
            history.insertSpectrumEvent(levels, 3, 0);
        }
    }
    HistoryDatabase again(records.sources());
    ASSERT_TRUE(again.create(path));
    again.close();
    expectFreshContents(path);

    HistoryDatabaseConnection connection(records.sources());
    ASSERT_TRUE(connection.openExisting(path, HistoryFileAccess::update));
    // The tables number with AUTOINCREMENT, whose counter outlives deleted rows. This insert takes
    // hardware id 2, so a reset that only deleted rows would give the next one id 3 instead of 1.
    connection.insertHardwareInfo();
    connection.insertAppState(true);
    connection.insertClearEvent();
    connection.reset();
    // The id the connection itself remembers must restart too, not only the rows in the file.
    EXPECT_EQ(connection.appStateId(), 1);
    connection.close();
    expectFreshContents(path);
}

TEST_F(HistorySchemaTest, SqliteToolReadsTheSchemaAndFindsTheFileIntact)
{
    {
        HistoryDatabase history(records.sources());
        ASSERT_TRUE(history.create(path));
        const float levels[4] = {-50, -60, -70, -80};
        history.insertSpectrumEvent(levels, 4, 1);
        history.insertClearEvent();
    }
    // The comparison is exact, down to spacing and table order. SQLite makes sqlite_sequence along
    // with the first AUTOINCREMENT table, which is why it follows HARDWARE_INFO.
    EXPECT_EQ(runTool("sqlite3 '" + path + "' .schema"), expectedSchema);
    EXPECT_EQ(runTool("sqlite3 '" + path + "' 'PRAGMA integrity_check;'"), "ok\n");
}

// Only an ordinary table passes for one of the history's: a virtual table
// (a module's code on every read) never does, whatever the case or columns.
TEST(HistoryFileCheckTest, OnlyOrdinaryTablesAreTakenForTheHistorys)
{
    // Besides virtual tables, a bare CREATE TABLE with no name after it must be refused.
    const struct {
        const char* sql;
        bool ordinary;
    } cases[] = {
        {"CREATE TABLE INFO (type TEXT PRIMARY KEY, value TEXT)", true},
        {"create table INFO(type TEXT PRIMARY KEY, value TEXT)", true},
        {"CREATE VIRTUAL TABLE INFO USING fts5(type, value)", false},
        {"create virtual table INFO using rtree(id, a, b)", false},
        {"CREATE TABLE", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(historyFileCheck::isOrdinaryTable(c.sql), c.ordinary) << c.sql;
}

// Every connection on a history file refuses the writes that could corrupt
// it (the defensive mode) and lets no function or virtual table its schema
// names run (trusted schema off), whether it made the file or opened it.
TEST(HistoryFileCheckTest, EveryConnectionIsDefensiveAndTrustsNoSchema)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    const std::string path = folder.file("history.db");
    // The unary plus turns the lambda into a plain function pointer, which cannot capture, so the
    // database handle travels out through context.
    const auto seenConnection = +[](void* context, sqlite3* db, const char*, int) {
        *static_cast<sqlite3**>(context) = db;
        return SQLITE_OK;
    };
    // The order matters: the first pass makes the file that the second one opens.
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "made" : "opened");
        HistoryDatabaseConnection connection(records.sources());
        ASSERT_TRUE(made ? connection.openNew(path) : connection.openExisting(path, HistoryFileAccess::update))
            << connection.lastError();
        sqlite3* db = nullptr;
        connection.setCommitHook(seenConnection, &db);
        // The hook runs only on a commit, so one write is needed before db holds the connection's
        // handle.
        ASSERT_EQ(connection.insertHardwareInfo(), SQLITE_OK);
        ASSERT_NE(db, nullptr);
        int defensive = -1;
        int trustedSchema = -1;
        // Passing -1 reads the setting without changing it. The variables start at -1 so that an
        // unwritten result matches neither 0 nor 1.
        ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive), SQLITE_OK);
        ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trustedSchema), SQLITE_OK);
        EXPECT_EQ(defensive, 1);
        EXPECT_EQ(trustedSchema, 0);
        // What defence means: the schema cannot be written even when asked.
        EXPECT_NE(sqlite3_exec(db, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = sql;", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    }
}

} // namespace
