// Export of a time range of one history file into a new capture file. The
// copy runs inside SQLite: the destination connection attaches the source
// and copies with INSERT ... SELECT, then renumbers every table from 1.
#include "history/CaptureExport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>

#include <sqlite3.h>

#include "platform/FileUtils.h"

#include "history/HistoryDatabaseConnection.h"
#include "history/HistoryEventRange.h"
#include "history/HistoryFileRemoval.h"
#include "history/HistoryFileUri.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
#include "history/HistoryWorkControl.h"
#include "history/UnfinishedCaptures.h"

using namespace historySchema;

namespace {

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A name is taken by any entry, a dangling link included.
bool nameIsTaken(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The events of the range, by id and time; empty (every event) when either
// end is negative. The id bounds come from bisection on the source where its
// events are in order, so the copy reads only the range instead of scanning
// the whole table. In a replayed capture, which nothing writes, ids found so
// hold only stamps of the range, and the test of every event's stamp, a
// tenth of a day's save, is left out; the live history's writer may have
// stepped back since its order was read, so its stamps are always tested.
std::string rangeClause(HistoryStatementCache& statements, HistoryFileAccess sourceAccess, int64_t fromMs, int64_t toMs,
                        int64_t orderedFromId)
{
    if (fromMs < 0 || toMs < 0) {
        return {};
    }
    const HistoryIdRange ids = findHistoryIdRange(statements, "source", fromMs, toMs, orderedFromId);
    const std::string byId = "id >= " + std::to_string(ids.first) + " and id <= " + std::to_string(ids.last);
    if (ids.bisected && sourceAccess == HistoryFileAccess::replay) {
        return byId;
    }
    return byId + " and timestamp between " + std::to_string(fromMs) + " and " + std::to_string(toMs);
}

// The settings rows the copied events refer to, noted as the events pass
// through settings_row(appstate_index) in the copy: a second read of every
// block for its settings rows cost a day's save about a third more than its
// copying alone.
class ReferredSettingsRows {
public:
    // The function on db for as long as this lives.
    explicit ReferredSettingsRows(sqlite3* db) : db_(db)
    {
        registered_ = sqlite3_create_function_v2(db, functionName, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, &note,
                                                 nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReferredSettingsRows()
    {
        if (registered_) {
            sqlite3_create_function_v2(db_, functionName, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
        }
    }
    ReferredSettingsRows(const ReferredSettingsRows&) = delete;
    ReferredSettingsRows& operator=(const ReferredSettingsRows&) = delete;

    bool registered() const { return registered_; }
    const std::set<int64_t>& ids() const { return ids_; }
    static constexpr const char* functionName = "settings_row";

private:
    // Returns its argument; an integer is noted, the last one kept apart
    // since a recording's events refer to one row for long runs.
    static void note(sqlite3_context* context, int, sqlite3_value** arguments)
    {
        auto* rows = static_cast<ReferredSettingsRows*>(sqlite3_user_data(context));
        if (sqlite3_value_type(arguments[0]) == SQLITE_INTEGER) {
            const int64_t id = sqlite3_value_int64(arguments[0]);
            if (!rows->any_ || id != rows->last_) {
                rows->ids_.insert(id);
                rows->last_ = id;
                rows->any_ = true;
            }
        }
        sqlite3_result_value(context, arguments[0]);
    }

    sqlite3* db_;
    bool registered_ = false;
    bool any_ = false;
    int64_t last_ = 0;
    std::set<int64_t> ids_;
};

std::string whereClause(const std::string& clause) { return clause.empty() ? std::string() : " WHERE " + clause; }

// The small tables renumbered from 1 once copied; the events are copied
// with their new ids and settings references, so that the large table is
// written once and never rewritten.
std::string renumberBatch()
{
    std::string batch = std::string("UPDATE ") + appStateTable + " SET id = id - (SELECT MIN(id) FROM " +
                        appStateTable + ")+1, hardware_id = hardware_id - (SELECT MIN(hardware_id) FROM " +
                        appStateTable + ")+1;" + " UPDATE " + hardwareInfoTable +
                        " SET id = id - (SELECT MIN(id) FROM " + hardwareInfoTable + ")+1;";
    for (const char* table : {hardwareInfoTable, appStateTable, eventsTable}) {
        batch += std::string(" UPDATE sqlite_sequence set seq = (select MAX(id) from ") + table + ") where name = '" +
                 table + "';";
    }
    return batch;
}

// Events are copied this many ids at a time: each step reports progress and
// a cancel is seen between steps as well as inside one.
constexpr int64_t exportStepIds = 16384;
// Small caches on either side: each page passes through once (the source's
// read in id order, the capture's pages appended and spilled), and caches
// of 32 MB, which each page copy went through cold, cost a day's save about
// a third more CPU than caches of 1 MB that stay in the processor's own.
constexpr const char* exportCacheSizes = "PRAGMA source.cache_size = -1024; PRAGMA main.cache_size = -1024;";
// The capture's pages, set before its first table: a quarter as many
// pages to build and write as the live history's 4 KB ones, for the same
// rows; any reader takes the size from the file.
constexpr const char* capturePageSize = "PRAGMA main.page_size = 16384;";
// The live history is read through a map of the file rather than one read
// call per page, which cost the save about as much as its copying. Only
// the program's own file, in its private folder, which nothing truncates
// while the save holds it open: a replayed capture may come from anywhere,
// and a file cut short under a map ends the process.
constexpr const char* liveHistoryMap = "PRAGMA source.mmap_size = 1073741824;";

std::string withClause(const std::string& clause, const char* more)
{
    return clause.empty() ? std::string(" WHERE ") + more : " WHERE " + clause + " AND " + more;
}

// The first or the last id of the range's events; none when it has none.
std::optional<int64_t> boundaryId(sqlite3* db, const std::string& clause, bool last)
{
    const std::string sql = "SELECT id FROM source." + std::string(eventsTable) + whereClause(clause) + " ORDER BY id" +
                            (last ? " DESC" : "") + " LIMIT 1;";
    HistoryStatement query(db, sql.c_str());
    if (query.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return query.columnInt64(0);
}

int64_t smallestId(sqlite3* db, const char* table)
{
    HistoryStatement query(db, (std::string("SELECT MIN(id) FROM main.") + table + ";").c_str());
    return query.step() == SQLITE_ROW && !query.columnIsNull(0) ? query.columnInt64(0) : 1;
}

// The ids of the range's events.
struct ExportIds {
    int64_t first = 0;
    int64_t last = 0;
    // The span in ids, bounded to what a count holds.
    int64_t span() const
    {
        const uint64_t ids = static_cast<uint64_t>(last) - static_cast<uint64_t>(first) + 1;
        return static_cast<int64_t>(std::min<uint64_t>(ids, std::numeric_limits<int64_t>::max()));
    }
};

// Runs copy(from, to) for each block of ids of the range. A block starts at
// a stored id, so a damaged file's sparse ids cost a step per stored block,
// not per id. Each block sets control's count to the ids passed.
template <typename Copy>
bool forEachIdBlock(sqlite3* db, const ExportIds& ids, HistoryWorkControl* control, Copy copy)
{
    HistoryStatement next(
        db, (std::string("SELECT id FROM source.") + eventsTable + " WHERE id > ?1 AND id <= ?2 ORDER BY id LIMIT 1;")
                .c_str());
    if (!next.prepared()) {
        return false;
    }
    for (int64_t from = ids.first;;) {
        if (control && control->cancelled) {
            return false;
        }
        const int64_t to = ids.last - from < exportStepIds ? ids.last : from + exportStepIds - 1;
        if (!copy(from, to)) {
            return false;
        }
        if (control) {
            const uint64_t passed = static_cast<uint64_t>(to) - static_cast<uint64_t>(ids.first) + 1;
            control->done = static_cast<int64_t>(std::min<uint64_t>(passed, static_cast<uint64_t>(ids.span())));
        }
        if (to == ids.last) {
            return true;
        }
        next.reset();
        next.bindInt64(1, to);
        next.bindInt64(2, ids.last);
        const int status = next.step();
        if (status == SQLITE_DONE) {
            return true;
        }
        if (status != SQLITE_ROW) {
            return false;
        }
        from = next.columnInt64(0);
    }
}

// Runs statement for the ids from..to, bound as ?1 and ?2, the values
// after them from ?3 on.
bool runForIds(HistoryStatement& statement, int64_t from, int64_t to, std::initializer_list<int64_t> values)
{
    statement.reset();
    statement.bindInt64(1, from);
    statement.bindInt64(2, to);
    int index = 3;
    for (const int64_t value : values) {
        statement.bindInt64(index++, value);
    }
    return statement.step() == SQLITE_DONE;
}

bool attachSource(sqlite3* db, const std::string& sourcePath, HistoryFileAccess sourceAccess)
{
    // ATTACH would create a missing source; it must exist and be a history
    // file. The path is bound, never written into the statement; a capture
    // being replayed is attached as it was opened, read-only and without
    // its log files.
    if (!fileExists(sourcePath)) {
        return false;
    }
    HistoryStatement attach(db, "ATTACH DATABASE ? AS source;");
    attach.bindText(1, historyFileUri(sourcePath, sourceAccess));
    if (attach.run() != SQLITE_OK) {
        return false;
    }
    HistoryStatement events(db, "SELECT 1 FROM source.sqlite_master WHERE type = 'table' AND name = 'EVENTS';");
    return events.step() == SQLITE_ROW;
}

// The folder part of a path, with its '/'; empty for a bare name.
std::string captureFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool captureIsSameFile(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool HistoryDatabaseConnection::exportFrom(const std::string& sourcePath, HistoryFileAccess sourceAccess,
                                           const std::string& destinationPath, int64_t fromMs, int64_t toMs,
                                           int64_t orderedFromId, HistoryWorkControl* control)
{
    if (db_ || destinationPath.empty()) {
        return false;
    }
    if (nameIsTaken(destinationPath)) {
        errno = EEXIST;
        return false;
    }
    const std::string folder = captureFolderOf(destinationPath);
    const std::string unfinished = unfinishedCaptures::claim(folder);
    if (unfinished.empty()) {
        return false;
    }
    bool written = openFile(unfinished, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, HistoryFileAccess::update);
    if (written) {
        watchHistoryWork(db_, control);
        written = runExportSteps(sourcePath, sourceAccess, fromMs, toMs, orderedFromId, control);
        if (!written) {
            runHistoryBatch(db_, "ROLLBACK;");
        }
    }
    // Closed before the move, so that no journal of the connection is left
    // under the temporary name.
    close();
    // The complete file takes its name in one step that never replaces a
    // file another writer made meanwhile; anything else leaves nothing
    // behind.
    if (written && kite::FileUtils::getInstance()->renameFile(folder, unfinished.substr(folder.size()),
                                                              destinationPath.substr(folder.size()))) {
        return true;
    }
    const int error = errno;
    removeHistoryFile(unfinished);
    errno = error;
    return false;
}

bool HistoryDatabaseConnection::runExportSteps(const std::string& sourcePath, HistoryFileAccess sourceAccess,
                                               int64_t fromMs, int64_t toMs, int64_t orderedFromId,
                                               HistoryWorkControl* control)
{
    // One transaction, so that the destination is written once and either
    // holds the whole capture or, rolled back, nothing of it; and so that
    // every read of the source sees the one snapshot its first read takes,
    // while the source's writer goes on appending and pruning.
    if (runHistoryBatch(db_, capturePageSize) != SQLITE_OK || !attachSource(db_, sourcePath, sourceAccess) ||
        (sourceAccess == HistoryFileAccess::update && runHistoryBatch(db_, liveHistoryMap) != SQLITE_OK) ||
        runHistoryBatch(db_, "BEGIN;") != SQLITE_OK) {
        return false;
    }
    if (runHistoryBatch(db_, exportCacheSizes) != SQLITE_OK || runHistoryBatch(db_, createBatch()) != SQLITE_OK ||
        runHistoryBatch(db_, infoRowsStatement()) != SQLITE_OK) {
        return false;
    }
    const std::string clause = rangeClause(statements_, sourceAccess, fromMs, toMs, orderedFromId);
    const std::optional<int64_t> first = boundaryId(db_, clause, false);
    const std::optional<int64_t> last = first ? boundaryId(db_, clause, true) : std::nullopt;
    const bool any = first && last && *last >= *first;
    const ExportIds ids{any ? *first : 0, any ? *last : 0};
    if (control) {
        control->done = 0;
        control->total = any ? ids.span() : 0;
    }
    const std::string block = withClause(clause, "id BETWEEN ?1 AND ?2");
    const ReferredSettingsRows referred(db_);
    HistoryStatement firstReference(
        db_, (std::string("SELECT MIN(appstate_index) FROM source.") + eventsTable + block + ";").c_str());
    HistoryStatement events(db_, (std::string("INSERT INTO main.") + eventsTable +
                                  " (id, timestamp, event_type, appstate_index, data) SELECT id - ?3, timestamp, "
                                  "event_type, " +
                                  ReferredSettingsRows::functionName + "(appstate_index) - ?4, data FROM source." +
                                  eventsTable + block + " ORDER BY id;")
                                     .c_str());
    HistoryStatement appState(db_, (std::string("INSERT OR IGNORE INTO main.") + appStateTable +
                                    " SELECT * FROM source." + appStateTable + " WHERE id = ?1;")
                                       .c_str());
    if (!referred.registered() || !firstReference.prepared() || !events.prepared() || !appState.prepared()) {
        return false;
    }
    // The events get new ids from 1 and settings references shifted as the
    // settings rows will be renumbered, so that the large table is written
    // once. The shift is the first block's smallest reference; settings rows
    // referred to below it (never in a recording), or missing from the
    // source, cost one more pass below.
    std::optional<int64_t> appStateShift;
    const bool copied = !any || forEachIdBlock(db_, ids, control, [&](int64_t from, int64_t to) {
        if (!appStateShift) {
            firstReference.reset();
            firstReference.bindInt64(1, from);
            firstReference.bindInt64(2, to);
            if (firstReference.step() != SQLITE_ROW) {
                return false;
            }
            appStateShift = firstReference.columnIsNull(0) ? 0 : firstReference.columnInt64(0) - 1;
            // Reset, so that it holds no read of the source, which is
            // detached at the end.
            firstReference.reset();
        }
        return runForIds(events, from, to, {ids.first - 1, *appStateShift});
    });
    if (!copied) {
        return false;
    }
    // The settings rows the copied events refer to, those the source holds.
    for (const int64_t id : referred.ids()) {
        appState.reset();
        appState.bindInt64(1, id);
        if (appState.step() != SQLITE_DONE) {
            return false;
        }
    }
    const int64_t finalShift = smallestId(db_, appStateTable) - 1;
    if (appStateShift && *appStateShift != finalShift &&
        runHistoryBatch(db_, std::string("UPDATE main.") + eventsTable + " SET appstate_index = appstate_index + " +
                                 std::to_string(*appStateShift - finalShift) + ";") != SQLITE_OK) {
        return false;
    }
    const std::string steps[] = {
        std::string("INSERT INTO main.") + hardwareInfoTable + " SELECT * from source.HARDWARE_INFO WHERE source." +
            hardwareInfoTable + ".id in (SELECT DISTINCT hardware_id FROM " + appStateTable + ");",
        renumberBatch(),
        "COMMIT;",
        // Detached first, so that the rebuild of the indexes touches only
        // the capture and never the source.
        "DETACH DATABASE source;",
        "REINDEX;",
    };
    for (const std::string& step : steps) {
        if ((control && control->cancelled) || runHistoryBatch(db_, step) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}
