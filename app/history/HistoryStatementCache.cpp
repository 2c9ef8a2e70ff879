/*
 * Compiles each SQL text once per connection and lends the statement to one user at a time.
 * Entries are found by text in take() and by statement pointer in give(), both leading to the same
 * in-use mark.
 */
#include "history/HistoryStatementCache.h"

#include <sqlite3.h>

HistoryStatementCache::~HistoryStatementCache() { close(); }

void HistoryStatementCache::open(sqlite3* db)
{
    close();
    db_ = db;
}

void HistoryStatementCache::close()
{
    // Every statement is finalised, even one still lent out, so uses must end before the cache
    // closes.
    for (auto& [sql, entry] : entries_) {
        sqlite3_finalize(entry.statement);
    }
    entries_.clear();
    byStatement_.clear();
    db_ = nullptr;
}

sqlite3_stmt* HistoryStatementCache::take(const std::string& sql, int* status)
{
    *status = SQLITE_MISUSE;
    if (!db_) {
        return nullptr;
    }
    if (const auto found = entries_.find(sql); found != entries_.end()) {
        *status = SQLITE_OK;
        if (found->second.inUse) {
            return nullptr;
        }
        found->second.inUse = true;
        return found->second.statement;
    }
    sqlite3_stmt* statement = nullptr;
    *status = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    // A failed text gets no entry, so the next request compiles it again.
    if (*status != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        if (*status == SQLITE_OK) {
            *status = SQLITE_MISUSE; // an empty text compiles to nothing
        }
        return nullptr;
    }
    Entry& entry = entries_[sql];
    entry.statement = statement;
    entry.inUse = true;
    // The pointer stays valid as the map grows: an unordered_map does not move its elements when
    // it rehashes.
    byStatement_[statement] = &entry;
    return statement;
}

void HistoryStatementCache::give(sqlite3_stmt* statement)
{
    const auto found = byStatement_.find(statement);
    if (found == byStatement_.end()) {
        return;
    }
    countSteps(statement);
    sqlite3_reset(statement);
    // A reset alone would leave the bindings in place.
    sqlite3_clear_bindings(statement);
    found->second->inUse = false;
}

void HistoryStatementCache::countSteps(sqlite3_stmt* statement)
{
    if (statement) {
        // The final 1 zeroes the statement's counter, so that its next use adds only its own
        // steps.
        stepsRun_ += static_cast<uint64_t>(sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 1));
    }
}
