#pragma once

#include <cstdint>
#include <functional>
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
struct HistoryWorkControl;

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
    // row or a recorded event; openProblem says which. Anything but a
    // regular file (a FIFO, a device) is refused before SQLite opens it. A
    // control, when given, stops the checks once cancelled (unreadable);
    // it stays watched until watch(nullptr).
    bool openExisting(const std::string& path, HistoryFileAccess access, const HistoryWorkControl* control = nullptr);
    // Statements of the connection end (SQLITE_INTERRUPT) once control is
    // cancelled; null: they run to their end.
    void watch(const HistoryWorkControl* control);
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
    void shareEventOrder(HistoryEventOrder* order) { order_ = order; }
    // From this id on the events are in time order (historyOrderUnknown:
    // nothing is known); windows are bisected in each run of rising stamps
    // before it too.
    int64_t eventOrderStart() const { return order_->load(); }
    // True when windows are found by bisection: every stored event lies in
    // the ordered part.
    bool eventsInOrder();
    // SQLite's virtual-machine steps run by the connection's statements over
    // its life: the work its reads and writes cost.
    uint64_t stepsRun() const { return statements_.stepsRun(); }
    // Commits call hook(context, frames in the log) instead of checkpointing
    // the log themselves.
    void setCommitHook(int (*hook)(void*, sqlite3*, const char*, int), void* context);
    // Commits append to a write-ahead log, synced only at its checkpoints:
    // what a live file's writer needs (openNew sets it).
    int useWriteAheadLog();
    // Copies into the file what the log holds that no reader still needs,
    // never waiting for one.
    int checkpointLog();
    // The size the write-ahead log file is cut back to each time it starts
    // over: without a limit it keeps the size of its largest transaction (a
    // large delete) for the rest of the session.
    static constexpr long long logSizeLimitBytes = 8ll << 20;
    // How long a statement waits for another connection's lock, and how long
    // folding the log waits for the readers to leave it.
    static constexpr int busyTimeoutMs = 2000;
    static constexpr int foldReaderWaitMs = 250;
    // Copies the whole log into the file and cuts the log file to nothing,
    // waiting a moment for readers: after a large delete, whose pages would
    // otherwise stay in a log of its size. The SQLite status.
    int foldLog();
    // Folds the whole log into the file and goes back to a rollback journal,
    // so that the file stands alone as an exported capture does; possible
    // only while no other connection has the file open. False when the log
    // stays.
    bool leaveWriteAheadLog();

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
    // The events of fromMs..toMs without their data, one at a time in id
    // order, none held: a window of any size costs no memory. visit must not
    // use this connection.
    void visitEventsBetween(int64_t fromMs, int64_t toMs, const std::function<void(const HistoryEvent&)>& visit);
    // The id ranges that hold the window's events, in id order, and the
    // events of fromMs..toMs within one of them, as visitEventsBetween does:
    // a caller may read a large window in parts.
    std::vector<HistoryIdRange> idRangesBetween(int64_t fromMs, int64_t toMs);
    // Whether fromMs..toMs (everything when either is negative) holds a
    // sweep, a power trace or a network list: what a replay shows.
    bool holdsRecordedEventsBetween(int64_t fromMs, int64_t toMs);
    void visitEventsWithin(const HistoryIdRange& ids, int64_t fromMs, int64_t toMs,
                           const std::function<void(const HistoryEvent&)>& visit);
    // The events of these ids with their data, in the order given; absent
    // ids and rows too large to read are left out.
    std::vector<HistoryEvent> readEventsWithIds(const std::vector<int64_t>& ids);
    // Rows left out of reads since the file was opened because a value in
    // them is larger than the history ever writes (a damaged or foreign
    // file): the rest of each read goes on without them.
    uint64_t unreadableEvents() const { return unreadableEvents_; }
    // True once per open, at the first call after a row was left out.
    bool takeUnreadableNotice();
    std::vector<HistoryEvent> readEventsForAppStateBetween(int64_t appStateId, int64_t fromMs, int64_t toMs,
                                                           bool withData);
    std::vector<HistoryEvent> readEventsOfType(uint8_t type, bool withData);
    HistoryEvent readEvent(int64_t id); // id -1 when absent

    // The SQLite status: 0 when the events were deleted.
    int deleteEventsBetween(int64_t fromMs, int64_t toMs);
    // Deletes the events of fromMs..toMs among the ids of one range, adding
    // how many went to deleted; the range is what bounds the work of one
    // call. The SQLite status.
    int deleteEventsWithin(const HistoryIdRange& ids, int64_t fromMs, int64_t toMs, uint64_t& deleted);
    // After a delete: the steps before the oldest event left start no run.
    void forgetBreaksBelowOldest();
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
    // order as its writer knows it. A control, when given, counts the
    // progress and stops the export (false) once cancelled.
    bool exportFrom(const std::string& sourcePath, HistoryFileAccess sourceAccess, const std::string& destinationPath,
                    int64_t fromMs, int64_t toMs, int64_t orderedFromId = historyOrderUnknown,
                    HistoryWorkControl* control = nullptr);

private:
    int insertAppStateChangeEvent();
    std::vector<HistoryEvent> readEvents(const std::string& condition, const std::vector<int64_t>& parameters,
                                         bool withData);
    // Runs the event query of condition without the data column, handing
    // each row to visit.
    void visitEvents(const std::string& condition, const std::vector<int64_t>& parameters,
                     const std::function<void(HistoryEvent&&)>& visit);
    // Reads the data of each event, leaving out rows too large to read.
    void fillData(std::vector<HistoryEvent>& events);
    int64_t readSingleInteger(const std::string& sql);
    // The latest or earliest stamp; -1 for an empty table.
    int64_t timestampBound(bool latest);
    bool runExportSteps(const std::string& sourcePath, HistoryFileAccess sourceAccess, int64_t fromMs, int64_t toMs,
                        int64_t orderedFromId, HistoryWorkControl* control);
    bool openFile(const std::string& path, int flags, HistoryFileAccess access);
    void noteWrittenTimestamp(int64_t timestamp);
    void forgetEventOrder();
    std::vector<HistoryIdRange> idRangesOf(int64_t fromMs, int64_t toMs);
    // Runs visit for each id range of the window and its bounds as the
    // parameters of a condition on id and timestamp.
    void forEachIdRange(int64_t fromMs, int64_t toMs, const std::function<void(const std::vector<int64_t>&)>& visit);

    sqlite3* db_ = nullptr;
    HistoryStatementCache statements_;
    HistorySources sources_;
    int64_t appStateId_ = 0;
    std::string openError_;
    HistoryOpenProblem openProblem_ = HistoryOpenProblem::none;
    HistoryEventOrder ownOrder_;
    HistoryEventOrder* order_ = &ownOrder_;
    uint64_t unreadableEvents_ = 0;
    bool unreadableNoticeTaken_ = false;
    // The stamp of the last event written, to tell when the clock stepped
    // back; the lowest value while nothing was written.
    int64_t lastWrittenTimestamp_ = std::numeric_limits<int64_t>::min();
    bool disorderLogged_ = false;
};
