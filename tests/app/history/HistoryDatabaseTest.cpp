/*
 * Exercises a history database handle through its public calls: opening and closing, refusing
 * foreign files, reading damaged ones, and finding events by time window. The fixture supplies a
 * scratch folder, test records as the source of settings, and a handle that starts closed, so each
 * test creates or opens the file it needs. Damage and synthetic events are put in through a
 * separate SQL helper on the same file, then read back through the handle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"

namespace {

// Keeps the order of the events, so comparing two id lists also compares their order.
std::vector<int64_t> idsOf(const std::vector<HistoryEvent>& events)
{
    std::vector<int64_t> ids;
    for (const HistoryEvent& event : events) {
        ids.push_back(event.id);
    }
    return ids;
}

// The handle is declared last, so it is built after the records its sources come from and
// destroyed before them and the folder.
class HistoryDatabaseTest : public ::testing::Test {
protected:
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    std::string path = folder.file("history.db");
    HistoryDatabase history{records.sources()};
};

TEST_F(HistoryDatabaseTest, HandleLifecycle)
{
    EXPECT_FALSE(history.isOpen());
    ASSERT_TRUE(history.create(path));
    EXPECT_TRUE(history.isOpen());
    EXPECT_EQ(history.path(), path);

    // A second create or open leaves the first file open.
    EXPECT_FALSE(history.create(folder.file("other.db")));
    EXPECT_FALSE(history.open(folder.file("other.db")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("other.db")));
    EXPECT_EQ(history.path(), path);

    // Creating a file already logs one event, so the table has to be emptied before both
    // timestamps can report -1 for no events.
    history.deleteEvents(0, INT64_MAX);
    EXPECT_EQ(history.latestTimestamp(), -1);
    EXPECT_EQ(history.earliestTimestamp(), -1);

    history.close();
    EXPECT_FALSE(history.isOpen());
    EXPECT_EQ(history.path(), "");
    ASSERT_TRUE(history.open(path, HistoryFileAccess::update));
    // State row 1 was written at creation. It outlives both the deletion of every event and the
    // reopening.
    EXPECT_EQ(history.readAppState(1).id, 1);
}

TEST_F(HistoryDatabaseTest, FailedOpenLeavesAHandleThatDoesNothing)
{
    const std::string missing = folder.file("missing.db");
    EXPECT_FALSE(history.open(missing));
    EXPECT_FALSE(std::filesystem::exists(missing)); // no file is created
    EXPECT_FALSE(history.create(folder.file("no-folder/history.db")));
    EXPECT_FALSE(history.isOpen());

    // On a closed handle writes do nothing and reads give an empty list, or -1 as timestamp or row
    // id.
    const float levels[2] = {1, 2};
    history.insertSpectrumEvent(levels, 2, 0);
    history.insertClearEvent();
    history.reset();
    EXPECT_EQ(history.latestTimestamp(), -1);
    EXPECT_TRUE(history.readEventsBetween(0, INT64_MAX, true).empty());
    EXPECT_TRUE(history.readAllEvents(true).empty());
    EXPECT_EQ(history.readAppState(1).id, -1);
    EXPECT_EQ(history.readHardwareInfo(1).id, -1);
    EXPECT_FALSE(history.exportRange(folder.file("capture.db"), -1, -1));

    // Still usable afterwards.
    EXPECT_TRUE(history.create(path));
}

TEST_F(HistoryDatabaseTest, RefusesFilesThatAreNotHistoryDatabases)
{
    std::mt19937 random(7);
    std::vector<char> noise(8192);
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    const std::string noisePath = folder.file("noise.db");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is opened below.
    std::ofstream(noisePath, std::ios::binary).write(noise.data(), static_cast<std::streamsize>(noise.size()));
    const std::string otherPath = folder.file("other.db");
    ASSERT_TRUE(HistorySql(otherPath).run("CREATE TABLE notes (text TEXT);"));
    const std::string emptyPath = folder.file("empty.db");
    std::ofstream(emptyPath).close();

    // The three cases fail for different reasons: random bytes are no SQLite file, the second is a
    // valid one with a foreign table, and SQLite takes a zero-length file for an empty database,
    // so the last two need a look at the tables.
    for (const std::string& file : {noisePath, otherPath, emptyPath}) {
        EXPECT_FALSE(history.open(file)) << file;
        EXPECT_FALSE(history.isOpen());
    }
}

TEST_F(HistoryDatabaseTest, TruncatedFileIsRefusedOrReadWithoutCrash)
{
    {
        HistoryDatabase writer(records.sources());
        ASSERT_TRUE(writer.create(path));
        std::vector<float> levels(512, 40.0f);
        for (int i = 0; i < 200; ++i) {
            writer.insertSpectrumEvent(levels.data(), 512, 1);
        }
    }
    for (uintmax_t size : {uintmax_t{100}, uintmax_t{4096}, std::filesystem::file_size(path) / 2}) {
        const std::string cut = folder.file("cut-" + std::to_string(size) + ".db");
        std::filesystem::copy_file(path, cut);
        std::filesystem::resize_file(cut, size);
        HistoryDatabase reader(records.sources());
        // Refusing the file and opening it are both accepted. Once it is open, the calls whose
        // results are dropped only have to return.
        if (reader.open(cut)) {
            const auto events = reader.readAllEvents(true);
            // The 200 sweeps plus the one event logged at creation make 201, so a damaged file may
            // lose events but not invent them.
            EXPECT_LE(events.size(), 201u);
            reader.readEventsBetween(0, INT64_MAX, true);
            reader.latestTimestamp();
            reader.readAppState(1);
        }
    }
}

TEST_F(HistoryDatabaseTest, CorruptedEventsAreReadWithoutReadingPastTheirData)
{
    ASSERT_TRUE(history.create(path));
    {
        HistorySql sql(path);
        // After the bytes 0, 1 comes a big-endian count: 0xFFFF claims 65535 records where only
        // three bytes follow.
        sql.insertEvent(10, 4, 1, {0, 1, 0xFF, 0xFF, 1, 2, 3}); // count far beyond the data
        sql.insertEvent(11, 4, 1, {0, 1});                      // header cut short
        sql.insertEvent(12, 4, 1);                              // no data at all
        sql.insertEvent(13, 9, 1, {1});                         // an unknown type
        // SQLite lets a column hold a value of another type, so text can stand where a blob or a
        // number is expected.
        ASSERT_TRUE(sql.run("INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                            "VALUES (14, 4, 1, 'text instead of a blob');"
                            "INSERT INTO APP_STATE(hardware_id, internal_atten_index, external_atten, display_mode,"
                            " spectrum_band, power_digital_type) VALUES ('x', 300, 'y', 5, 99, 7);"
                            "UPDATE HARDWARE_INFO SET calib_attenuation = x'0102', silicon_id = NULL;"));
    }
    const auto events = history.readEventsBetween(10, 14, true);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].type, HistoryEventType::Unknown);
    EXPECT_TRUE(events[2].data.empty());
    for (const HistoryEvent& event : events) {
        std::vector<AccessPoint*> out;
        history.decodeAccessPointEvent(out, event);
        EXPECT_TRUE(out.empty()) << event.id;
    }
    // Row 2 is the damaged one inserted above. Band 99 and digital type 7 are out of range and
    // read as 0, while display mode 5 reads as spectrum mode.
    const AppStateRow state = history.readAppState(2);
    EXPECT_EQ(state.spectrumBand, 0);
    EXPECT_EQ(state.digitalType, 0);
    EXPECT_TRUE(state.spectrumMode);
    const HardwareInfoRow hardware = history.readHardwareInfo(1);
    EXPECT_EQ(hardware.attenuationWords[0], 0u); // two bytes hold no whole word
    EXPECT_EQ(hardware.siliconId, "");
}

TEST_F(HistoryDatabaseTest, DefaultHandleWritesTheApplicationStateRecords)
{
    CommonSettings& common = AppState::getInstance()->commonSettings;
    const CommonSettings saved = common;
    common.externalAttenuation = 3.5f;
    HistoryDatabase live;
    ASSERT_TRUE(live.create(path));
    // create() has already written the settings to state row 1, so the shared ones can be put back
    // before that row is read.
    common = saved;
    EXPECT_EQ(live.readAppState(1).externalAttenuation, 3.5f);
}

// Windows found by bisection on the row id give what a scan of every event
// gives, across repeated timestamps and the gaps pruning leaves.
TEST_F(HistoryDatabaseTest, WindowsMatchAScanOfEveryEvent)
{
    ASSERT_TRUE(history.create(path));
    // Removes the event logged at creation. Its time comes from the handle's clock and need not
    // fit below the times used here, and bisection on the row id needs timestamps that never fall
    // as the ids rise.
    history.deleteEvents(0, INT64_MAX);
    std::mt19937 random(12);
    {
        HistorySql sql(path);
        // One transaction around all 3000 inserts spares a commit for each.
        ASSERT_TRUE(sql.run("BEGIN;"));
        int64_t time = 1000;
        for (int i = 0; i < 3000; ++i) {
            time += random() % 3; // repeats and steps
            sql.insertEvent(time, 2, 1, {static_cast<uint8_t>(i)});
        }
        ASSERT_TRUE(sql.run("COMMIT;"));
    }
    // The first deletion leaves a hole in the middle of the ids, the second removes the lowest
    // ones, so a search can count on neither unbroken ids nor a start at 1.
    history.deleteEvents(1500, 1600);
    history.deleteEvents(0, 1010);
    const std::vector<HistoryEvent> all = history.readAllEvents(false);
    ASSERT_LT(all.size(), 3000u);
    EXPECT_EQ(history.earliestTimestamp(), all.front().timestamp);
    for (const HistoryEvent& event : all) {
        ASSERT_FALSE((event.timestamp >= 1500 && event.timestamp <= 1600) || event.timestamp <= 1010);
    }

    // The fixed windows cover a span before all events, the first time after the pruned start, a
    // span across the gap, the gap itself, the time just after it, everything, and reversed
    // bounds, which must give nothing.
    std::vector<std::pair<int64_t, int64_t>> windows = {{0, 999},     {1011, 1011},   {1400, 1700}, {1500, 1600},
                                                        {1601, 1601}, {0, INT64_MAX}, {4000, 3000}};
    for (int i = 0; i < 200; ++i) {
        // Starts run from 900 to 4199 and widths from 0 to 399, so some windows begin before the
        // first event.
        const int64_t from = 900 + random() % 3300;
        windows.emplace_back(from, from + random() % 400);
    }
    for (const auto& [from, to] : windows) {
        std::vector<int64_t> expected;
        for (const HistoryEvent& event : all) {
            if (event.timestamp >= from && event.timestamp <= to) {
                expected.push_back(event.id);
            }
        }
        // Ids are compared because timestamps repeat: a window that dropped one of two events with
        // the same time would go unnoticed by time alone.
        ASSERT_EQ(idsOf(history.readEventsBetween(from, to, false)), expected) << from << ".." << to;
    }
}

} // namespace
