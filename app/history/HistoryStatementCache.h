#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// The prepared statements of one connection, kept for the connection's life:
// a text is compiled the first time it runs and only reset for every later
// run, which spares the writer a compilation per insert.
class HistoryStatementCache {
public:
    HistoryStatementCache() = default;
    ~HistoryStatementCache();
    HistoryStatementCache(const HistoryStatementCache&) = delete;
    HistoryStatementCache& operator=(const HistoryStatementCache&) = delete;

    // The connection the statements are compiled on; null while closed.
    sqlite3* db() const { return db_; }
    void open(sqlite3* db);
    // Finalises every statement; a connection closes only without them.
    void close();

    // The statement of this text, compiled when first asked for, or null:
    // when it does not compile (its status in *status) and when the one
    // kept is already in use (status SQLITE_OK; the caller compiles its own).
    sqlite3_stmt* take(const std::string& sql, int* status);
    // Back from use: its steps counted, reset, bindings cleared, so that it
    // holds no read snapshot of the file and no pointer to the caller's
    // buffers.
    void give(sqlite3_stmt* statement);

    // Adds the virtual-machine steps a statement compiled on the connection
    // for one use ran, as that use ends.
    void countSteps(sqlite3_stmt* statement);
    // SQLite's virtual-machine steps run by the connection's statements over
    // its life: the work they cost, the same on any machine at any load. A
    // table scanned shows as steps for every row, where a look-up by row id
    // runs a few dozen.
    uint64_t stepsRun() const { return stepsRun_; }

private:
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    sqlite3* db_ = nullptr;
    uint64_t stepsRun_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<sqlite3_stmt*, Entry*> byStatement_;
};
