#include "history/HistoryDatabaseConnection.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "console/Log.h"
#include "history/HistoryBandCode.h"
#include "history/HistoryEventRange.h"
#include "history/HistoryFileCheck.h"
#include "history/HistoryFileUri.h"
#include "history/HistoryQuantize.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
#include "records/HardwareInfo.h"
#include "records/Time.h"

using namespace historySchema;

namespace {

const std::string eventsSelect = std::string("SELECT * from ") + eventsTable;

constexpr int busyTimeoutMs = 2000;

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
    case HistoryOpenProblem::foreignSchema: return "not a history database";
    case HistoryOpenProblem::damaged: return "the file is damaged";
    case HistoryOpenProblem::noRecordedEvents: return "the capture holds no recorded events";
    case HistoryOpenProblem::unreadable:
    case HistoryOpenProblem::none: break;
    }
    return "";
}

// The statements of one read run in one read transaction, so that they see
// one state of the file while writers of other connections go on.
class HistoryReadSnapshot {
public:
    explicit HistoryReadSnapshot(sqlite3* db)
        : db_(sqlite3_get_autocommit(db) ? db : nullptr)
    {
        if (db_ && runHistoryBatch(db_, "BEGIN;") != SQLITE_OK) {
            db_ = nullptr;
        }
    }
    ~HistoryReadSnapshot()
    {
        if (db_) {
            runHistoryBatch(db_, "COMMIT;");
        }
    }
    HistoryReadSnapshot(const HistoryReadSnapshot&) = delete;
    HistoryReadSnapshot& operator=(const HistoryReadSnapshot&) = delete;

private:
    sqlite3* db_;
};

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

} // namespace

HistoryDatabaseConnection::HistoryDatabaseConnection(HistorySources sources)
    : sources_(sources)
{
}

HistoryDatabaseConnection::~HistoryDatabaseConnection()
{
    close();
}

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
    if (runHistoryBatch(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") != SQLITE_OK
        || runHistoryBatch(db_, createBatch()) != SQLITE_OK) {
        openError_ = lastError();
        close();
        return false;
    }
    reset();
    return true;
}

bool HistoryDatabaseConnection::openExisting(const std::string& path, HistoryFileAccess access)
{
    if (db_) {
        return false;
    }
    if (path.empty()) {
        openProblem_ = HistoryOpenProblem::unreadable;
        openError_ = problemText(HistoryOpenProblem::foreignSchema);
        return false;
    }
    if (!openFile(path, SQLITE_OPEN_READWRITE, access)) {
        return false;
    }
    // Reading the schema is also what tells a database from any other file.
    HistoryOpenProblem problem = historyFileCheck::checkShape(db_);
    if (problem == HistoryOpenProblem::none && access == HistoryFileAccess::replay
        && !historyFileCheck::holdsRecordedEvents(db_)) {
        problem = HistoryOpenProblem::noRecordedEvents;
    }
    if (problem == HistoryOpenProblem::none) {
        return true;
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

void HistoryDatabaseConnection::checkEventOrder()
{
    if (!db_) {
        return;
    }
    const int64_t start = findHistoryOrderStart(statements_, "main");
    order_->store(start);
    HistoryStatement last(statements_, std::string("SELECT timestamp FROM ") + eventsTable
                                           + " ORDER BY id DESC LIMIT 1;");
    lastWrittenTimestamp_ =
        last.step() == SQLITE_ROW ? last.columnInt64(0) : std::numeric_limits<int64_t>::min();
    if (!eventsInOrder()) {
        disorderLogged_ = true;
        kite::logWarning("History: the event times of %s step back (last at event %lld); its time windows are found by "
                  "scanning every event",
                  sqlite3_db_filename(db_, "main"), static_cast<long long>(start));
    }
}

bool HistoryDatabaseConnection::eventsInOrder()
{
    return findHistoryIdRange(statements_, "main", 0, 0, order_->load()).bisected;
}

void HistoryDatabaseConnection::forgetEventOrder()
{
    // An empty table is in order from its first event on.
    order_->store(0);
    lastWrittenTimestamp_ = std::numeric_limits<int64_t>::min();
    disorderLogged_ = false;
}

void HistoryDatabaseConnection::noteWrittenTimestamp(int64_t timestamp)
{
    if (timestamp < lastWrittenTimestamp_) {
        const int64_t id = sqlite3_last_insert_rowid(db_);
        order_->store(id);
        if (!disorderLogged_) {
            disorderLogged_ = true;
            kite::logWarning("History: the clock stepped back by %lld ms at event %lld; time windows of the live history "
                      "are found by scanning every event until the earlier events are pruned",
                      static_cast<long long>(lastWrittenTimestamp_ - timestamp), static_cast<long long>(id));
        }
    }
    lastWrittenTimestamp_ = timestamp;
}

HistoryIdRange HistoryDatabaseConnection::idRangeOf(int64_t fromMs, int64_t toMs)
{
    return findHistoryIdRange(statements_, "main", fromMs, toMs, order_->load());
}

int HistoryDatabaseConnection::reset()
{
    if (!db_) {
        return SQLITE_MISUSE;
    }
    int status = deleteAllRows();
    const auto keep = [&status](int next) {
        if (status == SQLITE_OK) {
            status = next;
        }
    };
    keep(runHistoryBatch(db_, infoRowsStatement()));
    keep(insertHardwareInfoRow());
    const int appState = insertAppStateRow();
    keep(appState);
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
    if (id < 0) {
        return SQLITE_OK;
    }
    appStateId_ = id;
    return logEvent ? insertAppStateChangeEvent() : SQLITE_OK;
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
    static const std::string sql =
        std::string("INSERT INTO ") + eventsTable + "(timestamp, event_type, appstate_index, data ) VALUES(?, ?, ?, ?)";
    HistoryStatement insert(statements_, sql);
    if (!insert.prepared()) {
        return insert.prepareStatus();
    }
    const int64_t timestamp = sources_.clock ? sources_.clock() : currentTimeMillis();
    insert.bindInt64(1, timestamp);
    insert.bindInt(2, type);
    insert.bindInt64(3, appStateId_);
    insert.bindStaticBlob(4, data, size);
    // A reader that sees the event before its id is known would bisect
    // across the step: until then every window is a scan.
    const bool stepsBack = timestamp < lastWrittenTimestamp_;
    const int64_t orderBefore = order_->load();
    if (stepsBack) {
        order_->store(historyOrderUnknown);
    }
    const int status = insert.run();
    if (status == SQLITE_OK) {
        noteWrittenTimestamp(timestamp);
    } else if (stepsBack) {
        order_->store(orderBefore);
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
    HistoryStatement query(statements_, sql);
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
    HistoryStatement query(statements_, eventsSelect + condition);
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
    HistoryReadSnapshot snapshot(db_);
    const HistoryIdRange ids = idRangeOf(fromMs, toMs);
    return readEvents(" where id >= ? and id <= ? and timestamp >= ? and timestamp <=?;",
                      {ids.first, ids.last, fromMs, toMs}, withData);
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsForAppStateBetween(int64_t appStateId,
                                                                                  int64_t fromMs, int64_t toMs,
                                                                                  bool withData)
{
    HistoryReadSnapshot snapshot(db_);
    const HistoryIdRange ids = idRangeOf(fromMs, toMs);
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

int HistoryDatabaseConnection::deleteEventsBetween(int64_t fromMs, int64_t toMs)
{
    const HistoryIdRange ids = idRangeOf(fromMs, toMs);
    HistoryStatement remove(statements_, std::string("DELETE from ") + eventsTable
                                             + " where id >= ? and id <= ? and timestamp >= ? and timestamp <=?;");
    remove.bindInt64(1, ids.first);
    remove.bindInt64(2, ids.last);
    remove.bindInt64(3, fromMs);
    remove.bindInt64(4, toMs);
    return remove.run();
}
