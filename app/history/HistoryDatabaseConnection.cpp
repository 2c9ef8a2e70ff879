#include "history/HistoryDatabaseConnection.h"

#include <sqlite3.h>

#include "history/HistoryBandCode.h"
#include "history/HistoryEventRange.h"
#include "history/HistoryQuantize.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
#include "records/HardwareInfo.h"
#include "records/Time.h"

using namespace historySchema;

namespace {

const std::string eventsSelect = std::string("SELECT * from ") + eventsTable;

HistoryEventType eventTypeOf(int64_t stored)
{
    return stored >= 0 && stored <= static_cast<int64_t>(HistoryEventType::AccessPointList)
        ? static_cast<HistoryEventType>(stored)
        : HistoryEventType::Unknown;
}

HistoryEvent eventOfRow(const HistoryStatement& row, bool withData)
{
    HistoryEvent event;
    event.id = row.columnInt64(0);
    event.timestamp = row.columnInt64(1);
    event.type = eventTypeOf(row.columnInt64(2));
    event.appStateId = row.columnInt64(3);
    if (withData) {
        event.data = row.columnBlob(4);
    }
    return event;
}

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

void quantise(const float* levels, unsigned count, const Calibration& calibration, uint8_t* out)
{
    for (unsigned i = 0; i < count; ++i) {
        out[i] = quantiseHistoryLevel(levels[i], calibration.multiplier, calibration.offset);
    }
}

} // namespace

HistoryDatabaseConnection::HistoryDatabaseConnection(HistorySources sources)
    : sources_(sources)
{
}

HistoryDatabaseConnection::~HistoryDatabaseConnection()
{
    close();
}

bool HistoryDatabaseConnection::openNew(const std::string& path)
{
    if (db_) {
        return false;
    }
    // Write-ahead logging with synchronous NORMAL: a commit appends to the
    // log without waiting for the disk, and the log is synced only when it
    // is checkpointed. A process crash keeps every committed event; a power
    // cut may lose the last ones but never corrupts the file.
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK
        || runHistoryBatch(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") != SQLITE_OK
        || runHistoryBatch(db_, createBatch()) != SQLITE_OK) {
        close();
        return false;
    }
    reset();
    return true;
}

bool HistoryDatabaseConnection::openExisting(const std::string& path)
{
    if (db_) {
        return false;
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    // Reading the schema is also what tells a database from any other file.
    const bool hasEvents =
        HistoryStatement(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'EVENTS';").step()
        == SQLITE_ROW;
    if (!hasEvents) {
        close();
    }
    return hasEvents;
}

void HistoryDatabaseConnection::close()
{
    sqlite3_close(db_);
    db_ = nullptr;
}

void HistoryDatabaseConnection::reset()
{
    if (!db_) {
        return;
    }
    deleteAllRows();
    runHistoryBatch(db_, infoRowsStatement());
    insertHardwareInfoRow();
    if (insertAppStateRow() == SQLITE_OK) {
        const int64_t id = lastAppStateId();
        if (id >= 0) {
            appStateId_ = id;
            insertAppStateChangeEvent();
        }
    }
}

void HistoryDatabaseConnection::deleteAllRows()
{
    runHistoryBatch(db_, deleteAllRowsBatch());
}

void HistoryDatabaseConnection::insertHardwareInfo()
{
    if (insertHardwareInfoRow() == SQLITE_OK) {
        lastHardwareInfoId();
    }
}

void HistoryDatabaseConnection::insertAppState(bool logEvent)
{
    if (insertAppStateRow() != SQLITE_OK) {
        return;
    }
    const int64_t id = lastAppStateId();
    if (id < 0) {
        return;
    }
    appStateId_ = id;
    if (logEvent) {
        insertAppStateChangeEvent();
    }
}

int HistoryDatabaseConnection::insertAppStateChangeEvent()
{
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
    HistoryStatement insert(db_, (std::string("INSERT INTO ") + eventsTable
                                  + "(timestamp, event_type, appstate_index, data ) VALUES(?, ?, ?, ?)")
                                     .c_str());
    if (!insert.prepared()) {
        return insert.prepareStatus();
    }
    insert.bindInt64(1, currentTimeMillis());
    insert.bindInt(2, type);
    insert.bindInt64(3, appStateId_);
    insert.bindStaticBlob(4, data, size);
    return insert.run();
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
    std::vector<uint8_t> data(count + 1);
    data[0] = static_cast<uint8_t>(flag);
    quantise(samples, count, sources_.hardware->powerCalibration, data.data() + 1);
    return insertEvent(static_cast<uint8_t>(HistoryEventType::PowerTrace), data.data(),
                       static_cast<int>(data.size()));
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

int64_t HistoryDatabaseConnection::readSingleInteger(const std::string& sql)
{
    HistoryStatement query(db_, sql.c_str());
    int64_t value = -1;
    while (query.step() == SQLITE_ROW) {
        if (!query.columnIsNull(0)) {
            value = query.columnInt64(0);
        }
    }
    return value;
}

int64_t HistoryDatabaseConnection::lastHardwareInfoId()
{
    return readSingleInteger(std::string("SELECT MAX(id) from ") + hardwareInfoTable + ";");
}

int64_t HistoryDatabaseConnection::lastAppStateId()
{
    return readSingleInteger(std::string("SELECT MAX(id) from ") + appStateTable + ";");
}

int64_t HistoryDatabaseConnection::latestTimestamp()
{
    return readSingleInteger(std::string("SELECT MAX(timestamp) from ") + eventsTable + ";");
}

int64_t HistoryDatabaseConnection::earliestTimestamp()
{
    return readSingleInteger(std::string("SELECT MIN(timestamp) from ") + eventsTable + ";");
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEvents(const std::string& condition,
                                                                const std::vector<int64_t>& parameters,
                                                                bool withData)
{
    std::vector<HistoryEvent> events;
    HistoryStatement query(db_, (eventsSelect + condition).c_str());
    for (size_t i = 0; i < parameters.size(); ++i) {
        query.bindInt64(static_cast<int>(i + 1), parameters[i]);
    }
    while (query.step() == SQLITE_ROW) {
        if (query.columnIsNull(0) || query.columnInt64(0) < 0) {
            continue;
        }
        events.push_back(eventOfRow(query, withData));
    }
    return events;
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readAllEvents(bool withData)
{
    return readEvents(";", {}, withData);
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsForAppState(int64_t appStateId, bool withData)
{
    return readEvents(" where appstate_index = ?;", {appStateId}, withData);
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsBetween(int64_t fromMs, int64_t toMs, bool withData)
{
    const HistoryIdRange ids = findHistoryIdRange(db_, "main", fromMs, toMs);
    return readEvents(" where id >= ? and id <= ? and timestamp >= ? and timestamp <=?;",
                      {ids.first, ids.last, fromMs, toMs}, withData);
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsForAppStateBetween(int64_t appStateId,
                                                                                  int64_t fromMs, int64_t toMs,
                                                                                  bool withData)
{
    const HistoryIdRange ids = findHistoryIdRange(db_, "main", fromMs, toMs);
    return readEvents(" where id >= ? and id <= ? and appstate_index = ? and timestamp >= ? and timestamp <=?;",
                      {ids.first, ids.last, appStateId, fromMs, toMs}, withData);
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsOfType(uint8_t type, bool withData)
{
    return readEvents(" where event_type = ?;", {type}, withData);
}

HistoryEvent HistoryDatabaseConnection::readEvent(int64_t id)
{
    std::vector<HistoryEvent> events = readEvents(" where id = ?;", {id}, true);
    return events.empty() ? HistoryEvent{} : std::move(events.back());
}

void HistoryDatabaseConnection::deleteEventsBetween(int64_t fromMs, int64_t toMs)
{
    const HistoryIdRange ids = findHistoryIdRange(db_, "main", fromMs, toMs);
    HistoryStatement remove(db_, (std::string("DELETE from ") + eventsTable
                                  + " where id >= ? and id <= ? and timestamp >= ? and timestamp <=?;")
                                     .c_str());
    remove.bindInt64(1, ids.first);
    remove.bindInt64(2, ids.last);
    remove.bindInt64(3, fromMs);
    remove.bindInt64(4, toMs);
    remove.run();
}
