// Export of a time range of one history file into a new capture file. The
// copy runs inside SQLite: the destination connection attaches the source
// and copies with INSERT ... SELECT, then renumbers every table from 1.
#include "history/CaptureExport.h"

#include <sys/stat.h>

#include <cerrno>

#include <sqlite3.h>

#include "platform/FileUtils.h"

#include "history/HistoryDatabaseConnection.h"
#include "history/HistoryEventRange.h"
#include "history/HistoryFileRemoval.h"
#include "history/HistoryFileUri.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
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
// the whole table.
std::string rangeClause(HistoryStatementCache& statements, int64_t fromMs, int64_t toMs, int64_t orderedFromId)
{
    if (fromMs < 0 || toMs < 0) {
        return {};
    }
    const HistoryIdRange ids = findHistoryIdRange(statements, "source", fromMs, toMs, orderedFromId);
    return "id >= " + std::to_string(ids.first) + " and id <= " + std::to_string(ids.last)
        + " and timestamp between " + std::to_string(fromMs) + " and " + std::to_string(toMs);
}

std::string whereClause(const std::string& clause)
{
    return clause.empty() ? std::string() : " WHERE " + clause;
}

std::string renumberBatch()
{
    std::string batch = std::string("UPDATE ") + eventsTable + " SET id = id - (SELECT MIN(id) FROM " + eventsTable
        + ")+1, appstate_index = appstate_index - (select MIN(id) from " + appStateTable + ")+1;"
        + " UPDATE " + appStateTable + " SET id = id - (SELECT MIN(id) FROM " + appStateTable
        + ")+1, hardware_id = hardware_id - (SELECT MIN(hardware_id) FROM " + appStateTable + ")+1;"
        + " UPDATE " + hardwareInfoTable + " SET id = id - (SELECT MIN(id) FROM " + hardwareInfoTable + ")+1;";
    for (const char* table : {hardwareInfoTable, appStateTable, eventsTable}) {
        batch += std::string(" UPDATE sqlite_sequence set seq = (select MAX(id) from ") + table
            + ") where name = '" + table + "';";
    }
    return batch;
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
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

bool HistoryDatabaseConnection::exportFrom(const std::string& sourcePath, HistoryFileAccess sourceAccess,
                                           const std::string& destinationPath, int64_t fromMs, int64_t toMs,
                                           int64_t orderedFromId)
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
        written = runExportSteps(sourcePath, sourceAccess, fromMs, toMs, orderedFromId);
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
    if (written
        && kite::FileUtils::getInstance()->renameFile(folder, unfinished.substr(folder.size()),
                                                      destinationPath.substr(folder.size()))) {
        return true;
    }
    const int error = errno;
    removeHistoryFile(unfinished);
    errno = error;
    return false;
}

bool HistoryDatabaseConnection::runExportSteps(const std::string& sourcePath, HistoryFileAccess sourceAccess,
                                               int64_t fromMs, int64_t toMs, int64_t orderedFromId)
{
    // One transaction, so that the destination is written once and either
    // holds the whole capture or, rolled back, nothing of it; and so that
    // every read of the source sees the one snapshot its first read takes,
    // while the source's writer goes on appending and pruning.
    if (!attachSource(db_, sourcePath, sourceAccess) || runHistoryBatch(db_, "BEGIN;") != SQLITE_OK) {
        return false;
    }
    const std::string clause = rangeClause(statements_, fromMs, toMs, orderedFromId);
    const std::string steps[] = {
        createBatch(),
        infoRowsStatement(),
        std::string("INSERT INTO main.") + appStateTable + " SELECT * from source.APP_STATE WHERE source."
            + appStateTable + ".id in (SELECT DISTINCT appstate_index FROM source." + eventsTable
            + whereClause(clause) + ");",
        std::string("INSERT INTO main.") + eventsTable + " SELECT * from source.EVENTS" + whereClause(clause) + ";",
        std::string("INSERT INTO main.") + hardwareInfoTable + " SELECT * from source.HARDWARE_INFO WHERE source."
            + hardwareInfoTable + ".id in (SELECT DISTINCT hardware_id FROM " + appStateTable + ");",
        renumberBatch(),
        "COMMIT;",
        // Detached first, so that the rebuild of the indexes touches only
        // the capture and never the source.
        "DETACH DATABASE source;",
        "REINDEX;",
    };
    for (const std::string& step : steps) {
        if (runHistoryBatch(db_, step) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}
