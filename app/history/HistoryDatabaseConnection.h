#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryEvent.h"
#include "history/HistoryRows.h"
#include "history/HistorySources.h"

struct sqlite3;
struct AccessPoint;

// One SQLite connection on a history file, and every statement the history
// runs. Not thread-safe: it is used through HistoryDatabase, whose mutex
// serialises the users of one file, or on the stack of a capture export.
// Every operation of a closed connection does nothing and returns its
// failure value; statements are prepared and finalised within each call.
//
// Events are appended in time order, so timestamps rise with ids; the time
// range readers find their id range by bisection on the row id rather than
// scanning the table.
class HistoryDatabaseConnection {
public:
    explicit HistoryDatabaseConnection(HistorySources sources);
    ~HistoryDatabaseConnection();
    HistoryDatabaseConnection(const HistoryDatabaseConnection&) = delete;
    HistoryDatabaseConnection& operator=(const HistoryDatabaseConnection&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    // Opens or creates the file, makes its tables and resets it (INFO rows,
    // one HARDWARE_INFO row, one APP_STATE row and its AppStateChange event).
    // The file is written ahead-logged (WAL, synchronous NORMAL): an insert
    // that returned survives a crash of the process.
    bool openNew(const std::string& path);
    // Opens a history file as it is. Fails for a missing file (none is
    // created), a file that is not a database, and a database without EVENTS.
    bool openExisting(const std::string& path);
    void close();

    void reset();
    void deleteAllRows();

    // Row writers, from the sources' records. The insert* functions return
    // the SQLite status: 0 when the row was written.
    void insertHardwareInfo();
    int insertHardwareInfoRow();
    void insertAppState(bool logEvent);
    int insertAppStateRow();
    int insertEvent(uint8_t type, const void* data, int size);
    int insertClearEvent();
    int insertSpectrumEvent(const float* levels, unsigned count, uint8_t bandCode);
    int insertPowerEvent(const float* samples, unsigned count, int flag);
    int insertAccessPointEvent(const std::vector<AccessPoint*>& accessPoints);

    // The APP_STATE id later events are written with (0 before any).
    int64_t appStateId() const { return appStateId_; }
    int64_t lastHardwareInfoId();
    int64_t lastAppStateId();

    // Access-point event data: header word 1, a record count and 68-byte
    // records. Decoding appends new records, owned by the caller; malformed
    // data yields none.
    static std::vector<uint8_t> encodeAccessPointList(const std::vector<AccessPoint*>& accessPoints);
    static void decodeAccessPointList(std::vector<AccessPoint*>& out, const uint8_t* data, unsigned size);
    static void decodeAccessPointEvent(std::vector<AccessPoint*>& out, const HistoryEvent& event);

    HardwareInfoRow readHardwareInfo(int64_t id);
    AppStateRow readAppState(int64_t id);
    HardwareInfoRow readHardwareInfos(); // the last row
    std::vector<AppStateRow> readAppStates();
    std::vector<HistoryEvent> readAllEvents(bool withData);
    std::vector<HistoryEvent> readEventsForAppState(int64_t appStateId, bool withData);
    std::vector<HistoryEvent> readEventsBetween(int64_t fromMs, int64_t toMs, bool withData);
    std::vector<HistoryEvent> readEventsForAppStateBetween(int64_t appStateId, int64_t fromMs, int64_t toMs,
                                                           bool withData);
    std::vector<HistoryEvent> readEventsOfType(uint8_t type, bool withData);
    HistoryEvent readEvent(int64_t id); // id -1 when absent

    void deleteEventsBetween(int64_t fromMs, int64_t toMs);
    // -1 when closed, on failure and for an empty EVENTS table.
    int64_t latestTimestamp();
    int64_t earliestTimestamp();

    // Writes the events of fromMs..toMs (every event when either is
    // negative), with the APP_STATE and HARDWARE_INFO rows they refer to,
    // into a new capture file whose ids start at 1. Runs on a fresh
    // connection, which holds the destination afterwards. True only when
    // every step succeeded; on failure a destination the export created is
    // removed and an existing one is left as it was.
    bool exportFrom(const std::string& sourcePath, const std::string& destinationPath, int64_t fromMs,
                    int64_t toMs);

private:
    int insertAppStateChangeEvent();
    std::vector<HistoryEvent> readEvents(const std::string& condition, const std::vector<int64_t>& parameters,
                                         bool withData);
    int64_t readSingleInteger(const std::string& sql);
    bool runExportSteps(const std::string& sourcePath, int64_t fromMs, int64_t toMs);

    sqlite3* db_ = nullptr;
    HistorySources sources_;
    int64_t appStateId_ = 0;
};
