#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryEvent.h"
#include "history/HistoryFileAccess.h"
#include "history/HistoryFileMove.h"
#include "history/HistoryOpenProblem.h"
#include "history/HistoryRows.h"
#include "history/HistorySources.h"

struct AccessPoint;
struct HistoryWorkControl;

// Whether the writes of a history file fail, and SQLite's reason while they
// do.
struct HistoryWriteStatus {
    bool failing = false;
    std::string message;
    // SQLite's result code of the failed write, whose words are said in
    // the person's language where known.
    int code = 0;
};
using HistoryStatusObserver = std::function<void(const HistoryWriteStatus&)>;

// The thread-safe handle on one history file: the device threads append
// events, the replay loader reads windows, the main thread prunes, opens
// captures and exports ranges, all at once. The writes go through one
// connection and the reads through another, each behind a mutex of its own,
// and an export reads through a third, so that no reader or export ever
// makes a write wait (the file's write-ahead log gives every reader a
// consistent snapshot while the writer goes on). The handle's mutexes are
// always the innermost locks: callers may hold the application state's
// locks, the handle never takes one. Every operation on a handle without a
// file does nothing or returns its empty value.
class HistoryDatabase {
public:
    // Rows and quantisation follow the application state's records.
    HistoryDatabase();
    explicit HistoryDatabase(HistorySources sources);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Without the mutex: the device threads test it before every write.
    bool isOpen() const;
    std::string path() const;

    // Replaces any file at the path with a new, reset history file.
    bool create(const std::string& path);
    // Opens an existing history file; its events are checked once for their
    // time order. A capture opened for replay is only read, its log files
    // left alone, and it is refused unless it holds recorded events; with
    // update the file is opened for writing. Either way the file's schema
    // must be the history's own and its pages pass SQLite's quick check,
    // run once per open (a replayed capture has one connection, no writer).
    // Anything but a regular file is refused before SQLite sees it. A
    // control, when given, ends the checks once cancelled (false).
    bool open(const std::string& path, HistoryFileAccess access = HistoryFileAccess::replay,
              const HistoryWorkControl* control = nullptr);
    void close();
    // Why the last create or open failed (SQLite's message and the system's
    // reason), empty after a success.
    std::string lastOpenError() const;
    HistoryOpenProblem lastOpenProblem() const;

    // Called once when writing starts to fail, again every few seconds while
    // it fails, and once when it works again; on the writing thread, after
    // the write, with none of the handle's locks held. Each change is also
    // logged once.
    void setStatusObserver(HistoryStatusObserver observer);
    static constexpr int64_t failureReminderMs = 5000;

    // Writes the events of fromMs..toMs (all when either is negative) and
    // the rows they refer to into a new capture file: the events of the
    // window when the export began, read through a connection of the
    // export's own while writes to this file go on. The capture is written
    // under a temporary name beside it and takes its name only when
    // complete, never replacing a file (false, errno EEXIST, when one took
    // the name meanwhile). A control, when given, counts the events
    // written and stops the export (false, nothing left) once cancelled.
    bool exportRange(const std::string& destinationPath, int64_t fromMs, int64_t toMs,
                     HistoryWorkControl* control = nullptr);

    // Gives the open file (one written, not a replayed capture) the name
    // destinationPath as it stands, with every event, never replacing
    // anything there, and starts a new, reset file at its own path, in a
    // time that does not grow with the file: its log folded in, one rename
    // and a new small file. The moved file stands alone, without log files,
    // as an exported capture does. Writers and readers wait meanwhile and
    // then see the new file; a running export of this file is waited for.
    // Refused, with errno, before anything is closed when the destination
    // cannot take the file by a rename (historyMoveRefusal), and after the
    // close when another program keeps the file's log beside it (EBUSY) or
    // the rename fails: the file is then open again as it was. Writing
    // status observers hear when no new file could be made.
    HistoryFileMove moveAndStartAgain(const std::string& destinationPath);

    void reset();
    void insertHardwareInfo();
    void insertAppState(bool logEvent);
    void insertClearEvent();
    void insertSpectrumEvent(const float* levels, int count, int bandCode);
    void insertPowerEvent(const float* samples, int count, int flag);
    void insertAccessPointEvent(const std::vector<AccessPoint*>& accessPoints);
    void deleteEvents(int64_t fromMs, int64_t toMs);
    // Deletes the events stamped at or before toMs in steps of at most
    // idsPerStep ids, each a transaction of its own with the write lock
    // given up between them, so that the recording never waits for more
    // than one step whatever the number deleted. After a large delete the
    // log is folded into the file and cut back. A control, when given,
    // stops the delete at the next step once cancelled. Returns how many
    // went.
    uint64_t deleteEventsInSteps(int64_t toMs, int64_t idsPerStep, const HistoryWorkControl* control = nullptr);
    static constexpr uint64_t largeDeleteEvents = 20'000;

    int64_t latestTimestamp();
    int64_t earliestTimestamp();
    HardwareInfoRow readHardwareInfo(int64_t id);
    AppStateRow readAppState(int64_t id);
    std::vector<HistoryEvent> readEventsBetween(int64_t fromMs, int64_t toMs, bool withData);
    // Whether fromMs..toMs (everything when either is negative) holds a
    // sweep, a power trace or a network list, the events a replay shows.
    bool holdsRecordedEventsBetween(int64_t fromMs, int64_t toMs);
    // The events of a window without their data, one at a time in id order
    // and none held, so that a window of any size costs no memory. Read in
    // parts, each under the read lock (visit must not use the handle), so
    // that a large window never holds the file's other readers for long;
    // events written or pruned meanwhile may or may not be seen.
    void visitEventsBetween(int64_t fromMs, int64_t toMs, const std::function<void(const HistoryEvent&)>& visit);
    // The events of these ids with their data, in the order given.
    std::vector<HistoryEvent> readEventsWithIds(const std::vector<int64_t>& ids);
    std::vector<HistoryEvent> readAllEvents(bool withData);
    // Events of the open file left out of reads because a value in them is
    // larger than the history ever writes: every read goes on without them.
    uint64_t unreadableEvents();
    // True once per opened file, at the first call after such an event.
    bool takeUnreadableEventsNotice();
    // Appends the records of an access-point event, stamped with its time;
    // the caller owns them.
    void decodeAccessPointEvent(std::vector<AccessPoint*>& out, const HistoryEvent& event);

    // True while the events stored are in time order. False after the clock
    // stepped back (until the earlier events are pruned) and for a file
    // whose order does not hold; windows are then found by bisection in each
    // run of rising times (by scanning when the times follow no order), with
    // the same results.
    bool eventsInOrder();
    // SQLite's virtual-machine steps the reads of the open file have run
    // since it opened, its checks included (0 without a file): what they
    // cost, counted alike on any machine at any load, so that a window read
    // by a scan of the day rather than by bisection shows.
    uint64_t readSteps();
    // Checkpoints of the live file's log run off the writer's thread.
    int checkpoints() const;

private:
    // Folds the log of the file into it and cuts it back.
    void foldLog();
    // Create (fresh) or open: false when a file is already open.
    bool connect(const std::string& path, bool fresh, HistoryFileAccess access, const HistoryWorkControl* control);
    // Runs one write on the writer connection and reports its outcome: a
    // failure always, a success as a recovery only when it says the file
    // takes writes again (a trim's step that deleted nothing wrote nothing).
    template <typename Write>
    void write(Write write, bool successIsRecovery = true);

    struct State;
    std::unique_ptr<State> state_;
};
