/*
 * Turns settings, sweeps, power samples, access-point lists and clear marks into rows of the
 * history database. The typed event inserts encode their data as bytes and end in insertEvent,
 * which adds the time and the current appStateId_, so a settings row has to be stored before the
 * events that belong to it. insertEvent also keeps order_ in step with the stamps it writes,
 * because window searches by bisection rely on it. Deletion works on the id ranges of a time
 * window and then trims order_ to the rows left.
 */
#include "history/HistoryDatabaseConnection.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>

#include "console/Log.h"
#include "history/HistoryBandCode.h"
#include "history/HistoryEventRange.h"
#include "history/HistoryFileCheck.h"
#include "history/HistoryFileUri.h"
#include "history/HistoryQuantize.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
#include "history/HistoryWorkControl.h"
#include "records/HardwareInfo.h"
#include "records/RecordingClock.h"
#include "records/Time.h"

using namespace historySchema;

namespace {
// The calibration a band code's sweeps are quantised with; 6 GHz sweeps use
// the 5 GHz calibration. Any other code stores the levels as they are.
Calibration sweepCalibration(const HardwareInfo& hardware, uint8_t bandCode)
{
    if (bandCode == historyBandCode::band2p4GHz) {
        return hardware.calibration2p4GHz;
    }
    if (bandCode == historyBandCode::band5GHz || bandCode == historyBandCode::band6GHz) {
        return hardware.calibration5GHz;
    }
    if (bandCode >= historyBandCode::subGhzFirst && bandCode <= historyBandCode::subGhzLast) {
        return hardware.subGhzCalibration;
    }
    return Calibration{1.0f, 0.0f};
}

// out must have room for count bytes, one for each level.
void quantise(const float* levels, unsigned count, const Calibration& calibration, uint8_t* out)
{
    for (unsigned i = 0; i < count; ++i) {
        out[i] = quantiseHistoryLevel(levels[i], calibration.multiplier, calibration.offset);
    }
}

} // namespace

int HistoryDatabaseConnection::reset()
{
    if (!db_) {
        return SQLITE_MISUSE;
    }
    int status = deleteAllRows();
    // Keeps the first failure. The argument of each call is evaluated before keep runs, so later
    // steps are tried even after one has failed.
    const auto keep = [&status](int next) {
        if (status == SQLITE_OK) {
            status = next;
        }
    };
    keep(runHistoryBatch(db_, infoRowsStatement()));
    keep(insertHardwareInfoRow());
    const int appState = insertAppStateRow();
    keep(appState);
    // Tested through appState rather than status, because an earlier failure must not stop the new
    // row's id from becoming the current one.
    if (appState == SQLITE_OK) {
        const int64_t id = lastAppStateId();
        if (id >= 0) {
            appStateId_ = id;
            keep(insertAppStateChangeEvent());
        }
    }
    return status;
}

int HistoryDatabaseConnection::deleteAllRows()
{
    const int status = runHistoryBatch(db_, deleteAllRowsBatch());
    // On failure rows may remain, so what is known of their order is kept.
    if (status == SQLITE_OK) {
        forgetEventOrder();
    }
    return status;
}

int HistoryDatabaseConnection::insertHardwareInfo()
{
    const int status = insertHardwareInfoRow();
    if (status == SQLITE_OK) {
        lastHardwareInfoId();
    }
    return status;
}

int HistoryDatabaseConnection::insertAppState(bool logEvent)
{
    const int status = insertAppStateRow();
    if (status != SQLITE_OK) {
        return status;
    }
    const int64_t id = lastAppStateId();
    // Without a usable id the row still counts as stored, but appStateId_ keeps its old value and
    // no event is logged.
    if (id < 0) {
        return SQLITE_OK;
    }
    appStateId_ = id;
    return logEvent ? insertAppStateChangeEvent() : SQLITE_OK;
}

int HistoryDatabaseConnection::insertAppStateChangeEvent()
{
    // Most significant byte first: id 258 becomes six zero bytes, then 1 and 2. As appStateId_ is
    // already the new id, the event's appstate_index column holds the same value as its data.
    uint8_t data[8];
    for (int i = 0; i < 8; ++i) {
        data[i] = static_cast<uint8_t>(static_cast<uint64_t>(appStateId_) >> (56 - 8 * i));
    }
    return insertEvent(static_cast<uint8_t>(HistoryEventType::AppStateChange), data, sizeof data);
}

int HistoryDatabaseConnection::insertEvent(uint8_t type, const void* data, int size)
{
    if (!db_) {
        return SQLITE_MISUSE;
    }
    static const std::string sql =
        std::string("INSERT INTO ") + eventsTable + "(timestamp, event_type, appstate_index, data ) VALUES(?, ?, ?, ?)";
    HistoryStatement insert(statements_, sql);
    if (!insert.prepared()) {
        return insert.prepareStatus();
    }
    const int64_t timestamp = sources_.clock ? sources_.clock() : recordingTimeMillis();
    insert.bindInt64(1, timestamp);
    insert.bindInt(2, type);
    insert.bindInt64(3, appStateId_);
    insert.bindStaticBlob(4, data, size);
    // A reader that sees the event before its id is known would bisect
    // across the step: until then every window is a scan.
    const bool stepsBack = timestamp < lastWrittenTimestamp_;
    // An equal stamp is no step back. With 5000 last written, a new stamp of 4000 suspends the
    // order; if the row gets id 12, resume adds a break at 12, while a failed insert only lifts
    // the suspension.
    if (stepsBack) {
        order_->suspend();
    }
    const int status = insert.run();
    if (status == SQLITE_OK) {
        noteWrittenTimestamp(timestamp);
    }
    if (stepsBack) {
        // The row id has to be read before another insert on this connection replaces it.
        order_->resume(status == SQLITE_OK ? std::optional<int64_t>(sqlite3_last_insert_rowid(db_)) : std::nullopt);
    }
    return status;
}

int HistoryDatabaseConnection::insertClearEvent()
{
    return insertEvent(static_cast<uint8_t>(HistoryEventType::TracesCleared), nullptr, 0);
}

int HistoryDatabaseConnection::insertSpectrumEvent(const float* levels, unsigned count, uint8_t bandCode)
{
    if (!db_ || !levels) {
        return SQLITE_MISUSE;
    }
    std::vector<uint8_t> data(count);
    quantise(levels, count, sweepCalibration(*sources_.hardware, bandCode), data.data());
    return insertEvent(static_cast<uint8_t>(HistoryEventType::SpectrumSweep), data.data(),
                       static_cast<int>(data.size()));
}

int HistoryDatabaseConnection::insertPowerEvent(const float* samples, unsigned count, int flag)
{
    if (!db_ || !samples) {
        return SQLITE_MISUSE;
    }
    // One byte more than the samples: the flag, cut to its low eight bits, comes first, so three
    // samples make four bytes.
    std::vector<uint8_t> data(count + 1);
    data[0] = static_cast<uint8_t>(flag);
    quantise(samples, count, sources_.hardware->powerCalibration, data.data() + 1);
    return insertEvent(static_cast<uint8_t>(HistoryEventType::PowerTrace), data.data(), static_cast<int>(data.size()));
}

int HistoryDatabaseConnection::insertAccessPointEvent(const std::vector<AccessPoint*>& accessPoints)
{
    if (!db_) {
        return SQLITE_MISUSE;
    }
    const std::vector<uint8_t> data = encodeAccessPointList(accessPoints);
    return insertEvent(static_cast<uint8_t>(HistoryEventType::AccessPointList), data.data(),
                       static_cast<int>(data.size()));
}

int HistoryDatabaseConnection::deleteEventsBetween(int64_t fromMs, int64_t toMs)
{
    int status = SQLITE_OK;
    uint64_t deleted = 0;
    // A failing range does not stop the others; the first failure is the one returned.
    for (const HistoryIdRange& ids : idRangesOf(fromMs, toMs)) {
        if (const int removed = deleteEventsWithin(ids, fromMs, toMs, deleted); status == SQLITE_OK) {
            status = removed;
        }
    }
    if (status == SQLITE_OK) {
        forgetBreaksBelowOldest();
    }
    return status;
}

int HistoryDatabaseConnection::deleteEventsWithin(const HistoryIdRange& ids, int64_t fromMs, int64_t toMs,
                                                  uint64_t& deleted)
{
    if (!db_) {
        return SQLITE_MISUSE;
    }
    // The stamps are tested as well as the ids because a range that was not bisected spans the
    // whole table, and ids alone would delete events outside the window.
    HistoryStatement remove(statements_, std::string("DELETE from ") + eventsTable +
                                             " where id >= ? and id <= ? and timestamp >= ? and timestamp <=?;");
    const int64_t bounds[] = {ids.first, ids.last, fromMs, toMs};
    for (int i = 0; i < 4; ++i) {
        remove.bindInt64(i + 1, bounds[i]);
    }
    const int status = remove.run();
    if (status == SQLITE_OK) {
        deleted += static_cast<uint64_t>(sqlite3_changes64(db_));
    }
    return status;
}

void HistoryDatabaseConnection::forgetBreaksBelowOldest()
{
    HistoryStatement lowest(statements_, std::string("SELECT MIN(id) FROM ") + eventsTable + ";");
    // MIN yields NULL for an empty table, and the breaks then stay as they are. A break at or
    // below the oldest id no longer separates two stored runs: with breaks at 10 and 40 and oldest
    // id 25, just 40 is left.
    if (lowest.step() == SQLITE_ROW && !lowest.columnIsNull(0)) {
        order_->dropBreaksUpTo(lowest.columnInt64(0));
    }
}
