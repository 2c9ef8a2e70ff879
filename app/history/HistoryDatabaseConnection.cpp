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
#include "records/Time.h"

using namespace historySchema;

namespace {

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

// The statements of one read run in one read transaction, so that they see
// one state of the file while writers of other connections go on.
class HistoryReadSnapshot {
public:
    explicit HistoryReadSnapshot(sqlite3* db) : db_(sqlite3_get_autocommit(db) ? db : nullptr)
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
    return db_ ? runHistoryBatch(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") : SQLITE_MISUSE;
}

int HistoryDatabaseConnection::checkpointLog()
{
    return db_ ? sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) : SQLITE_MISUSE;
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

std::vector<HistoryIdRange> HistoryDatabaseConnection::idRangesOf(int64_t fromMs, int64_t toMs)
{
    return findHistoryIdRanges(statements_, "main", fromMs, toMs, *order_);
}

void HistoryDatabaseConnection::forEachIdRange(int64_t fromMs, int64_t toMs,
                                               const std::function<void(const std::vector<int64_t>&)>& visit)
{
    for (const HistoryIdRange& ids : idRangesOf(fromMs, toMs)) {
        visit({ids.first, ids.last, fromMs, toMs});
    }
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
    if (stepsBack) {
        order_->suspend();
    }
    const int status = insert.run();
    if (status == SQLITE_OK) {
        noteWrittenTimestamp(timestamp);
    }
    if (stepsBack) {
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

// Where every stored event is in time order, the first and the last event
// hold the extremes: one look-up each instead of a scan of the day.
int64_t HistoryDatabaseConnection::latestTimestamp() { return timestampBound(true); }

int64_t HistoryDatabaseConnection::earliestTimestamp() { return timestampBound(false); }

int64_t HistoryDatabaseConnection::timestampBound(bool latest)
{
    HistoryReadSnapshot snapshot(db_);
    HistoryStatement lowest(statements_, std::string("SELECT MIN(id) FROM ") + eventsTable + ";");
    if (lowest.step() != SQLITE_ROW || lowest.columnIsNull(0)) {
        return -1;
    }
    const std::optional<std::vector<int64_t>> breaks = order_->breaksAfter(lowest.columnInt64(0));
    if (!breaks) {
        return readSingleInteger(std::string("SELECT ") + (latest ? "MAX" : "MIN") + "(timestamp) from " + eventsTable +
                                 ";");
    }
    // Stamps rise within each run: its first and last events hold its
    // bounds, a few look-ups where the aggregate scans every event.
    HistoryStatement edge(
        statements_,
        latest ? std::string("SELECT timestamp FROM ") + eventsTable + " WHERE id < ? ORDER BY id DESC LIMIT 1;"
               : std::string("SELECT timestamp FROM ") + eventsTable + " WHERE id >= ? ORDER BY id LIMIT 1;");
    std::vector<int64_t> edges = *breaks;
    if (latest) {
        edges.push_back(INT64_MAX);
    } else {
        edges.insert(edges.begin(), lowest.columnInt64(0));
    }
    std::optional<int64_t> bound;
    for (const int64_t id : edges) {
        edge.reset();
        edge.bindInt64(1, id);
        if (edge.step() == SQLITE_ROW) {
            const int64_t stamp = edge.columnInt64(0);
            bound = !bound ? stamp : latest ? std::max(*bound, stamp) : std::min(*bound, stamp);
        }
    }
    return bound.value_or(-1);
}

void HistoryDatabaseConnection::visitEvents(const std::string& condition, const std::vector<int64_t>& parameters,
                                            const std::function<void(HistoryEvent&&)>& visit)
{
    static const std::string headsSelect =
        std::string("SELECT id, timestamp, event_type, appstate_index from ") + eventsTable;
    HistoryStatement query(statements_, headsSelect + condition);
    for (size_t i = 0; i < parameters.size(); ++i) {
        query.bindInt64(static_cast<int>(i + 1), parameters[i]);
    }
    while (query.step() == SQLITE_ROW) {
        if (query.columnIsNull(0) || query.columnInt64(0) < 0) {
            continue;
        }
        visit(eventOfRow(query, false));
    }
}

void HistoryDatabaseConnection::fillData(std::vector<HistoryEvent>& events)
{
    HistoryStatement query(statements_, std::string("SELECT data from ") + eventsTable + " where id = ?;");
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        HistoryEvent& event = events[i];
        query.reset();
        query.bindInt64(1, event.id);
        const int status = query.step();
        if (status == SQLITE_TOOBIG) {
            ++unreadableEvents_;
            continue;
        }
        if (status != SQLITE_ROW) {
            continue;
        }
        event.data = query.columnBlob(0);
        if (kept != i) {
            events[kept] = std::move(event);
        }
        ++kept;
    }
    events.resize(kept);
}

bool HistoryDatabaseConnection::takeUnreadableNotice()
{
    if (unreadableEvents_ == 0 || unreadableNoticeTaken_) {
        return false;
    }
    unreadableNoticeTaken_ = true;
    return true;
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEvents(const std::string& condition,
                                                                const std::vector<int64_t>& parameters, bool withData)
{
    // The data is read row by row after the ids: a row too large to read
    // then fails alone, where it would end a scan that reads it.
    std::vector<HistoryEvent> events;
    visitEvents(condition, parameters, [&events](HistoryEvent&& event) { events.push_back(std::move(event)); });
    if (withData) {
        fillData(events);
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
    std::vector<HistoryEvent> events;
    {
        HistoryReadSnapshot snapshot(db_);
        visitEventsBetween(fromMs, toMs, [&events](const HistoryEvent& event) { events.push_back(event); });
        if (withData) {
            fillData(events);
        }
    }
    return events;
}

void HistoryDatabaseConnection::visitEventsBetween(int64_t fromMs, int64_t toMs,
                                                   const std::function<void(const HistoryEvent&)>& visit)
{
    HistoryReadSnapshot snapshot(db_);
    for (const HistoryIdRange& ids : idRangesOf(fromMs, toMs)) {
        visitEventsWithin(ids, fromMs, toMs, visit);
    }
}

std::vector<HistoryIdRange> HistoryDatabaseConnection::idRangesBetween(int64_t fromMs, int64_t toMs)
{
    HistoryReadSnapshot snapshot(db_);
    return idRangesOf(fromMs, toMs);
}

void HistoryDatabaseConnection::visitEventsWithin(const HistoryIdRange& ids, int64_t fromMs, int64_t toMs,
                                                  const std::function<void(const HistoryEvent&)>& visit)
{
    visitEvents(" where id >= ? and id <= ? and timestamp >= ? and timestamp <=?;", {ids.first, ids.last, fromMs, toMs},
                [&visit](HistoryEvent&& event) { visit(event); });
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsWithIds(const std::vector<int64_t>& ids)
{
    HistoryReadSnapshot snapshot(db_);
    static const std::string rangeSelect = std::string("SELECT id, timestamp, event_type, appstate_index, data from ") +
                                           eventsTable + " where id >= ? and id <= ?;";
    std::vector<HistoryEvent> events;
    events.reserve(ids.size());
    // Runs of consecutive ids in one range read each (a sparse window keeps
    // every sweep); from a row too large to read on, one id at a time.
    for (size_t first = 0; first < ids.size();) {
        size_t end = first + 1;
        while (end < ids.size() && ids[end - 1] < INT64_MAX && ids[end] == ids[end - 1] + 1) {
            ++end;
        }
        HistoryStatement range(statements_, rangeSelect);
        range.bindInt64(1, ids[first]);
        range.bindInt64(2, ids[end - 1]);
        int64_t readUpTo = ids[first] - 1;
        int status;
        while ((status = range.step()) == SQLITE_ROW) {
            events.push_back(eventOfRow(range, true));
            readUpTo = events.back().id;
        }
        if (status != SQLITE_DONE) {
            std::vector<HistoryEvent> rest;
            for (size_t i = first; i < end; ++i) {
                if (ids[i] > readUpTo) {
                    visitEvents(" where id = ?;", {ids[i]},
                                [&rest](HistoryEvent&& event) { rest.push_back(std::move(event)); });
                }
            }
            fillData(rest);
            std::move(rest.begin(), rest.end(), std::back_inserter(events));
        }
        first = end;
    }
    return events;
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsForAppStateBetween(int64_t appStateId, int64_t fromMs,
                                                                                  int64_t toMs, bool withData)
{
    std::vector<HistoryEvent> events;
    {
        HistoryReadSnapshot snapshot(db_);
        forEachIdRange(fromMs, toMs, [&](const std::vector<int64_t>& bounds) {
            std::vector<HistoryEvent> run =
                readEvents(" where id >= ? and id <= ? and appstate_index = ? and timestamp >= ? and timestamp <=?;",
                           {bounds[0], bounds[1], appStateId, bounds[2], bounds[3]}, withData);
            std::move(run.begin(), run.end(), std::back_inserter(events));
        });
    }
    return events;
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
    int status = SQLITE_OK;
    forEachIdRange(fromMs, toMs, [&](const std::vector<int64_t>& bounds) {
        HistoryStatement remove(statements_, std::string("DELETE from ") + eventsTable +
                                                 " where id >= ? and id <= ? and timestamp >= ? and timestamp <=?;");
        for (size_t i = 0; i < bounds.size(); ++i) {
            remove.bindInt64(static_cast<int>(i + 1), bounds[i]);
        }
        if (const int removed = remove.run(); status == SQLITE_OK) {
            status = removed;
        }
    });
    // The steps before the oldest event left start no stored run.
    HistoryStatement lowest(statements_, std::string("SELECT MIN(id) FROM ") + eventsTable + ";");
    if (status == SQLITE_OK && lowest.step() == SQLITE_ROW && !lowest.columnIsNull(0)) {
        order_->dropBreaksUpTo(lowest.columnInt64(0));
    }
    return status;
}
