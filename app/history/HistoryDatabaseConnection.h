#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryEvent.h"
#include "history/HistoryEventRange.h"
#include "history/HistoryFileAccess.h"
#include "history/HistoryOpenProblem.h"
#include "history/HistoryRows.h"
#include "history/HistorySources.h"
#include "history/HistoryStatementCache.h"

struct sqlite3;
struct AccessPoint;

// One SQLite connection on a history file, and every statement the history
// runs. Not thread-safe: it is used through HistoryDatabase, whose mutex
// serialises the users of one file, or on the stack of a capture export.
// Every operation of a closed connection does nothing and returns its
// failure value; each statement is compiled once and kept while the
// connection is open.
//
// Events are appended as the clock stamps them, so timestamps normally rise
// with ids, and the time range readers and the deletion find their id range
// by bisection on the row id rather than scanning the table. A clock set
// back breaks that order; the connection tracks from which id the order
// holds (it sees every timestamp it writes, and checks a file opened from
// disk on request) and scans where it does not hold.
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
    // Opens a history file as it is, read-only and without its log files
    // for a replay. Fails for a missing file (none is created), a file that
    // is not a database, one whose schema is not the history's, one that
    // fails SQLite's quick check and, for a replay, one without a settings
    // row or a recorded event; openProblem says which.
    bool openExisting(const std::string& path, HistoryFileAccess access);
    void close();
    // The last SQLite error message of the connection (of the failed open
    // while closed), empty when there is none.
    std::string lastError() const;
    // Why the last open failed (none after a success).
    HistoryOpenProblem openProblem() const { return openProblem_; }

    // Scans a file opened from disk once to learn from which id its events
    // are in order; until then every window is a scan.
    void checkEventOrder();
    // Shares one order between the connections of a file: the writer's
    // knowledge then steers the readers' windows.
    void shareEventOrder(std::atomic<int64_t>* order) { order_ = order; }
    // From this id on the events are in time order (historyOrderUnknown:
    // nothing is known).
    int64_t eventOrderStart() const { return order_->load(); }
    // True when windows are found by bisection: every stored event lies in
    // the ordered part.
    bool eventsInOrder();
    // Commits call hook(context, frames in the log) instead of checkpointing
    // the log themselves.
    void setCommitHook(int (*hook)(void*, sqlite3*, const char*, int), void* context);

    // The writers return the SQLite status: 0 when everything was written,
    // else the first failure's.
    int reset();
    int deleteAllRows();

    // Row writers, from the sources' records.
    int insertHardwareInfo();
    int insertHardwareInfoRow();
    int insertAppState(bool logEvent);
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

    // The SQLite status: 0 when the events were deleted.
    int deleteEventsBetween(int64_t fromMs, int64_t toMs);
    // -1 when closed, on failure and for an empty EVENTS table.
    int64_t latestTimestamp();
    int64_t earliestTimestamp();

    // Writes the events of fromMs..toMs (every event when either is
    // negative), with the APP_STATE and HARDWARE_INFO rows they refer to,
    // into a new capture file whose ids start at 1, on this connection while
    // it is closed (it is closed again afterwards). The capture is written
    // under a temporary name in the destination's folder and moved to its
    // name only when complete, never over an existing file (errno EEXIST);
    // a failure leaves nothing behind. True only when every step succeeded.
    // The source is attached as it was opened (sourceAccess). Its events
    // are read in one snapshot taken when the export begins, so that
    // writers of the source go on meanwhile; orderedFromId is the source's
    // order as its writer knows it.
    bool exportFrom(const std::string& sourcePath, HistoryFileAccess sourceAccess, const std::string& destinationPath,
                    int64_t fromMs, int64_t toMs, int64_t orderedFromId = historyOrderUnknown);

private:
    int insertAppStateChangeEvent();
    std::vector<HistoryEvent> readEvents(const std::string& condition, const std::vector<int64_t>& parameters,
                                         bool withData);
    int64_t readSingleInteger(const std::string& sql);
    bool runExportSteps(const std::string& sourcePath, HistoryFileAccess sourceAccess, int64_t fromMs, int64_t toMs,
                        int64_t orderedFromId);
    bool openFile(const std::string& path, int flags, HistoryFileAccess access);
    void noteWrittenTimestamp(int64_t timestamp);
    void forgetEventOrder();
    HistoryIdRange idRangeOf(int64_t fromMs, int64_t toMs);

    sqlite3* db_ = nullptr;
    HistoryStatementCache statements_;
    HistorySources sources_;
    int64_t appStateId_ = 0;
    std::string openError_;
    HistoryOpenProblem openProblem_ = HistoryOpenProblem::none;
    std::atomic<int64_t> ownOrder_{historyOrderUnknown};
    std::atomic<int64_t>* order_ = &ownOrder_;
    // The stamp of the last event written, to tell when the clock stepped
    // back; the lowest value while nothing was written.
    int64_t lastWrittenTimestamp_ = std::numeric_limits<int64_t>::min();
    bool disorderLogged_ = false;
};
