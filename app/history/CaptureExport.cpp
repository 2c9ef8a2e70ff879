// Export of a time range of one history file into a new capture file. The
// copy runs inside SQLite: the destination connection attaches the source
// and copies with INSERT ... SELECT, then renumbers every table from 1.
#include "history/CaptureExport.h"

#include <sys/stat.h>

#include <cstdio>

#include <sqlite3.h>

#include "history/HistoryDatabaseConnection.h"
#include "history/HistoryEventRange.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"

using namespace historySchema;

namespace {

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The events of the range, by id and time; empty (every event) when either
// end is negative. The id bounds come from bisection on the source, so the
// copy reads only the range instead of scanning the whole table.
std::string rangeClause(sqlite3* db, int64_t fromMs, int64_t toMs)
{
    if (fromMs < 0 || toMs < 0) {
        return {};
    }
    const HistoryIdRange ids = findHistoryIdRange(db, "source", fromMs, toMs);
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

bool attachSource(sqlite3* db, const std::string& sourcePath)
{
    // ATTACH would create a missing source; it must exist and be a history
    // file. The path is bound, never written into the statement.
    if (!fileExists(sourcePath)) {
        return false;
    }
    HistoryStatement attach(db, "ATTACH DATABASE ? AS source;");
    attach.bindText(1, sourcePath);
    if (attach.run() != SQLITE_OK) {
        return false;
    }
    HistoryStatement events(db, "SELECT 1 FROM source.sqlite_master WHERE type = 'table' AND name = 'EVENTS';");
    return events.step() == SQLITE_ROW;
}

} // namespace

bool captureIsSameFile(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

bool HistoryDatabaseConnection::exportFrom(const std::string& sourcePath, const std::string& destinationPath,
                                           int64_t fromMs, int64_t toMs)
{
    if (db_ || destinationPath.empty() || captureIsSameFile(sourcePath, destinationPath)) {
        return false;
    }
    const bool existed = fileExists(destinationPath);
    if (sqlite3_open(destinationPath.c_str(), &db_) != SQLITE_OK) {
        close();
        return false;
    }
    if (runExportSteps(sourcePath, fromMs, toMs)) {
        return true;
    }
    runHistoryBatch(db_, "ROLLBACK;");
    close();
    // A failed export leaves no half-written capture behind, and an existing
    // file, rolled back, as it was.
    if (!existed) {
        std::remove(destinationPath.c_str());
        std::remove((destinationPath + "-journal").c_str());
    }
    return false;
}

bool HistoryDatabaseConnection::runExportSteps(const std::string& sourcePath, int64_t fromMs, int64_t toMs)
{
    if (!attachSource(db_, sourcePath)) {
        return false;
    }
    const std::string clause = rangeClause(db_, fromMs, toMs);
    // One transaction, so that the destination is written once and either
    // holds the whole capture or, rolled back, nothing of it.
    const std::string steps[] = {
        "BEGIN;",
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
