#include "history/CrashedHistory.h"

#include "history/HistoryFileCheck.h"
#include "history/HistoryFileRemoval.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
#include "platform/NewFile.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

bool exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Only a file of its own is a recording: a link or a device named like the
// live history is neither opened nor moved.
bool isRegularFile(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Why the folder of path takes no change (its files can be neither
// checkpointed nor moved), empty when it does.
std::string changeRefusal(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::access(folder.c_str(), W_OK) == 0)
        return {};
    return errno == EROFS ? "the folder " + folder + " is read-only" : folder + ": " + std::strerror(errno);
}

// The events a session records; a fresh file holds only the settings event
// its reset writes, and that is not worth a capture.
std::string recordedEventsQuery()
{
    return std::string("SELECT COUNT(*), MAX(timestamp) FROM ") + historySchema::eventsTable + " WHERE " +
           historyFileCheck::recordedEventsCondition() + ";";
}

enum class Reading { Recorded, Empty, Unreadable };

// Whether the file holds recorded events, and how many. A database without
// the events table (a file cut short while its first session made it) holds
// none; anything the file does not answer (a lock held past the busy
// timeout, damage) leaves it unknown.
Reading countRecordedEvents(sqlite3* db, CrashedHistory& found)
{
    const std::string tableQuery = std::string("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '") +
                                   historySchema::eventsTable + "';";
    HistoryStatement table(db, tableQuery.c_str());
    if (table.step() != SQLITE_ROW)
        return Reading::Unreadable;
    if (table.columnInt64(0) == 0)
        return Reading::Empty;
    HistoryStatement count(db, recordedEventsQuery().c_str());
    if (count.step() != SQLITE_ROW)
        return Reading::Unreadable;
    if (count.columnInt64(0) == 0)
        return Reading::Empty;
    found.recordedEvents = count.columnInt64(0);
    found.lastEventMs = count.columnInt64(1);
    return Reading::Recorded;
}

// Counts the recorded events and folds the log into the file, so that the
// file moved alone holds every committed event.
Reading checkpointRecording(const std::string& path, std::chrono::milliseconds busyTimeout, CrashedHistory& found)
{
    sqlite3* db = nullptr;
    Reading reading = Reading::Unreadable;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
        reading = countRecordedEvents(db, found);
        if (reading == Reading::Recorded)
            runHistoryBatch(db, "PRAGMA wal_checkpoint(TRUNCATE);");
    }
    if (reading == Reading::Unreadable)
        found.reason = db ? sqlite3_errmsg(db) : "out of memory";
    // Closing the last connection of a checkpointed file also removes its
    // log files.
    sqlite3_close(db);
    return reading;
}

// The suffixes tried before a move gives up: far more captures of one second
// than a folder ever holds.
constexpr int maxCaptureSuffix = 999;

// Moves the file at livePath to the first free capture name of its last
// event's time in folder, never over anything at a name: a name taken
// meanwhile passes to the next one. path is the name taken, or the last one
// tried when none was (false, errno set).
bool moveToFreeCapturePath(const std::string& livePath, const std::string& folder, int64_t lastEventMs,
                           std::string& path)
{
    const std::string name = crashedHistoryCaptureName(lastEventMs);
    const std::string stem = folder + name.substr(0, name.size() - 3);
    path = stem + ".db";
    for (int n = 2; !kite::moveWithoutReplacing(livePath, path); ++n) {
        if (errno != EEXIST || n > maxCaptureSuffix)
            return false;
        path = stem + "_" + std::to_string(n) + ".db";
    }
    return true;
}

} // namespace

std::string crashedHistoryCaptureName(int64_t lastEventMs)
{
    const std::time_t seconds = static_cast<std::time_t>(lastEventMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S.db", &local);
    return name;
}

CrashedHistory keepCrashedHistory(const std::string& livePath, const std::string& captureFolder,
                                  std::chrono::milliseconds busyTimeout)
{
    CrashedHistory found;
    if (!isRegularFile(livePath))
        return found;
    // Opening the file would need its log files beside it, and moving it a
    // change of its folder: neither works, so it stays as it is.
    if (std::string refusal = changeRefusal(livePath); !refusal.empty()) {
        found.outcome = CrashedHistory::Outcome::Unchangeable;
        found.reason = std::move(refusal);
        return found;
    }
    switch (checkpointRecording(livePath, busyTimeout, found)) {
    case Reading::Empty:
        return found;
    case Reading::Unreadable:
        found.outcome = CrashedHistory::Outcome::Unreadable;
        return found;
    case Reading::Recorded:
        break;
    }

    if (!moveToFreeCapturePath(livePath, captureFolder, found.lastEventMs, found.capturePath)) {
        found.outcome = CrashedHistory::Outcome::Failed;
        found.reason = std::strerror(errno);
        return found;
    }
    found.outcome = CrashedHistory::Outcome::Kept;
    // A log the checkpoint could not fold in still holds events, and a
    // journal rolls back a write cut short: each goes with the file it
    // belongs to.
    for (const char* suffix : sqliteCompanionSuffixes) {
        const std::string log = livePath + suffix;
        if (exists(log) && !kite::moveWithoutReplacing(log, found.capturePath + suffix))
            found.reason = log + ": " + std::strerror(errno);
    }
    return found;
}
