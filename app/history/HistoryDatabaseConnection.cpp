#include "history/HistoryDatabaseConnection.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <thread>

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
#include "records/Time.h"

using namespace historySchema;

namespace {

// The longest string, blob or row a connection handles: the largest event
// the history writes is an access-point list of 65535 records (4 + 68 bytes
// each), and its row adds a few bytes of header and the other columns. A
// capture whose rows claim more is refused at the read, not allocated.
constexpr int largestRecordBytes = 4 + 68 * 65535 + 1024;

// A file from disk may hold anything: its schema is not trusted to run
// functions, the connection refuses the writes that could corrupt it, and no
// value read may be larger than the history ever writes.
void runDefensively(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, largestRecordBytes);
}

// What the open failure of each problem says.
const char* problemText(HistoryOpenProblem problem)
{
    switch (problem) {
    case HistoryOpenProblem::foreignSchema:
        return "not a history database";
    case HistoryOpenProblem::damaged:
        return "the file is damaged";
    case HistoryOpenProblem::noRecordedEvents:
        return "the capture holds no recorded events";
    case HistoryOpenProblem::unreadable:
    case HistoryOpenProblem::none:
        break;
    }
    return "";
}

// Why a file cannot be made in its folder, empty when the folder takes new
// files or does not exist.
std::string newFileRefusal(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 || errno == ENOENT) {
        return {};
    }
    return std::strerror(errno);
}

// History files and captures hold the surveyed site's network names and
// addresses: a new one is made readable by its owner only, before SQLite
// opens it, and SQLite gives its log files the mode of the file. An empty
// file is an empty database to SQLite. A file that cannot be made here is
// left to SQLite, whose failure says why.
void createPrivateFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
}

// Why the file at path is not one SQLite may open, empty when it is a
// regular file. A FIFO or a device put in a capture's place would block
// SQLite's open, or feed it without end: it is looked at first without
// waiting (O_NONBLOCK) and refused unless it is a plain file.
std::string notRegularFileReason(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::string("the file cannot be read (") + std::strerror(errno) + ")";
    }
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular ? std::string() : std::string("not a regular file");
}

} // namespace

void HistoryDatabaseConnection::watch(const HistoryWorkControl* control) { watchHistoryWork(db_, control); }

HistoryDatabaseConnection::HistoryDatabaseConnection(HistorySources sources) : sources_(sources) {}

HistoryDatabaseConnection::~HistoryDatabaseConnection() { close(); }

bool HistoryDatabaseConnection::openFile(const std::string& path, int flags, HistoryFileAccess access)
{
    openError_.clear();
    openProblem_ = HistoryOpenProblem::none;
    if (flags & SQLITE_OPEN_CREATE) {
        createPrivateFile(path);
    }
    if (access == HistoryFileAccess::replay) {
        flags = SQLITE_OPEN_READONLY;
    }
    const std::string uri = historyFileUri(path, access);
    if (sqlite3_open_v2(uri.c_str(), &db_, flags | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        openProblem_ = HistoryOpenProblem::unreadable;
        openError_ = lastError();
        // A file SQLite cannot create it tries again read-only, so its
        // system error is then that retry's "no such file"; the folder
        // tells the real reason (a read-only filesystem, no permission).
        if ((flags & SQLITE_OPEN_CREATE) && sqlite3_system_errno(db_) == ENOENT) {
            if (const std::string refusal = newFileRefusal(path); !refusal.empty()) {
                openError_ = sqlite3_errmsg(db_);
                openError_.append(" (").append(refusal).append(")");
            }
        }
        close();
        return false;
    }
    runDefensively(db_);
    statements_.open(db_);
    // Another connection of the file (the checkpointer, an export) may hold
    // a lock for a moment.
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    return true;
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
    if (!openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, HistoryFileAccess::update)) {
        return false;
    }
    if (useWriteAheadLog() != SQLITE_OK || runHistoryBatch(db_, createBatch()) != SQLITE_OK) {
        openError_ = lastError();
        close();
        return false;
    }
    reset();
    return true;
}

bool HistoryDatabaseConnection::openExisting(const std::string& path, HistoryFileAccess access,
                                             const HistoryWorkControl* control)
{
    if (db_) {
        return false;
    }
    if (path.empty()) {
        openProblem_ = HistoryOpenProblem::unreadable;
        openError_ = problemText(HistoryOpenProblem::foreignSchema);
        return false;
    }
    if (const std::string refusal = notRegularFileReason(path); !refusal.empty()) {
        openProblem_ = HistoryOpenProblem::unreadable;
        openError_ = refusal;
        return false;
    }
    if (!openFile(path, SQLITE_OPEN_READWRITE, access)) {
        return false;
    }
    watchHistoryWork(db_, control);
    // Reading the schema is also what tells a database from any other file.
    HistoryOpenProblem problem = historyFileCheck::checkShape(db_);
    if (problem == HistoryOpenProblem::none && access == HistoryFileAccess::replay &&
        !historyFileCheck::holdsRecordedEvents(db_)) {
        problem = HistoryOpenProblem::noRecordedEvents;
    }
    if (problem == HistoryOpenProblem::none) {
        return true;
    }
    if (control && control->cancelled) {
        problem = HistoryOpenProblem::unreadable;
    }
    const std::string sqliteError = lastError();
    openError_ = problemText(problem);
    if (openError_.empty() || (problem == HistoryOpenProblem::damaged && !sqliteError.empty())) {
        openError_ = sqliteError.empty() ? std::string("the file cannot be read") : sqliteError;
    }
    close();
    openProblem_ = problem;
    return false;
}

void HistoryDatabaseConnection::close()
{
    statements_.close();
    sqlite3_close(db_);
    db_ = nullptr;
}

std::string HistoryDatabaseConnection::lastError() const
{
    if (!db_) {
        return openError_;
    }
    const int status = sqlite3_errcode(db_);
    if (status == SQLITE_OK || status == SQLITE_ROW || status == SQLITE_DONE) {
        return {};
    }
    // SQLite's text names the kind of failure; the system's reason, when
    // there is one, says why (a full disk, a read-only folder).
    std::string message = sqlite3_errmsg(db_);
    if (const int error = sqlite3_system_errno(db_); error != 0) {
        message += std::string(" (") + std::strerror(error) + ")";
    }
    return message;
}

void HistoryDatabaseConnection::setCommitHook(int (*hook)(void*, sqlite3*, const char*, int), void* context)
{
    if (db_) {
        sqlite3_wal_hook(db_, hook, context);
    }
}

int HistoryDatabaseConnection::useWriteAheadLog()
{
    if (!db_) {
        return SQLITE_MISUSE;
    }
    const std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=" +
                                std::to_string(logSizeLimitBytes) + ";";
    return runHistoryBatch(db_, pragmas);
}

int HistoryDatabaseConnection::checkpointLog()
{
    return db_ ? sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) : SQLITE_MISUSE;
}

int HistoryDatabaseConnection::foldLog()
{
    if (!db_) {
        return SQLITE_MISUSE;
    }
    // Readers read in short parts; one that holds on (an export's long read)
    // is not waited for long, with the writers waiting behind this. The
    // checkpoint thread's passive checkpoint, when one runs, refuses this
    // at once: tried again until it ends, within the same wait.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(foldReaderWaitMs);
    sqlite3_busy_timeout(db_, foldReaderWaitMs);
    int status = SQLITE_BUSY;
    while (true) {
        status = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (status != SQLITE_BUSY || std::chrono::steady_clock::now() >= giveUp) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // A reader still in the log leaves it whole: it is folded at the next
    // checkpoint, which is no fault of the file.
    return status == SQLITE_BUSY ? SQLITE_OK : status;
}

bool HistoryDatabaseConnection::leaveWriteAheadLog()
{
    if (!db_) {
        return false;
    }
    HistoryStatement mode(db_, "PRAGMA journal_mode=DELETE;");
    return mode.step() == SQLITE_ROW && mode.columnText(0) == "delete";
}

void HistoryDatabaseConnection::checkEventOrder()
{
    if (!db_) {
        return;
    }
    const std::optional<std::vector<int64_t>> breaks =
        findHistoryOrderBreaks(statements_, "main", HistoryEventOrder::maxBreaks);
    if (breaks) {
        order_->assign(*breaks);
    } else {
        order_->forget();
    }
    HistoryStatement last(statements_,
                          std::string("SELECT timestamp FROM ") + eventsTable + " ORDER BY id DESC LIMIT 1;");
    lastWrittenTimestamp_ = last.step() == SQLITE_ROW ? last.columnInt64(0) : std::numeric_limits<int64_t>::min();
    if (!eventsInOrder()) {
        disorderLogged_ = true;
        const long long lastStep = breaks && !breaks->empty() ? static_cast<long long>(breaks->back()) : -1;
        kite::logWarning("History: the event times of %s step back (last at event %lld); its time windows are found %s",
                         sqlite3_db_filename(db_, "main"), lastStep,
                         order_->load() == historyOrderUnknown ? "by scanning every event" : "in each rising run");
    }
}

bool HistoryDatabaseConnection::eventsInOrder()
{
    HistoryStatement lowest(statements_, std::string("SELECT MIN(id) FROM ") + eventsTable + ";");
    if (lowest.step() != SQLITE_ROW || lowest.columnIsNull(0)) {
        return true;
    }
    const std::optional<std::vector<int64_t>> breaks = order_->breaksAfter(lowest.columnInt64(0));
    return breaks && breaks->empty();
}

void HistoryDatabaseConnection::forgetEventOrder()
{
    // An empty table is in order from its first event on.
    order_->assign({});
    lastWrittenTimestamp_ = std::numeric_limits<int64_t>::min();
    disorderLogged_ = false;
}

void HistoryDatabaseConnection::noteWrittenTimestamp(int64_t timestamp)
{
    if (timestamp < lastWrittenTimestamp_ && !disorderLogged_) {
        disorderLogged_ = true;
        kite::logWarning("History: the clock stepped back by %lld ms at event %lld; time windows of the live history "
                         "are found in each run of rising times until the earlier events are pruned",
                         static_cast<long long>(lastWrittenTimestamp_ - timestamp),
                         static_cast<long long>(sqlite3_last_insert_rowid(db_)));
    }
    lastWrittenTimestamp_ = timestamp;
}
