#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class HistoryStatementCache;

// One use of a prepared statement of a history connection: either one kept
// by the connection's cache, handed back reset when the use ends, or one
// compiled for this use alone and finalised with it. Parameter and column
// indices are those of SQLite: parameters from 1, columns from 0.
class HistoryStatement {
public:
    // A statement compiled for this use alone.
    HistoryStatement(sqlite3* db, const char* sql);
    // The cache's statement of this text (a private one while the cache's is
    // in use).
    HistoryStatement(HistoryStatementCache& cache, const std::string& sql);
    ~HistoryStatement();
    HistoryStatement(const HistoryStatement&) = delete;
    HistoryStatement& operator=(const HistoryStatement&) = delete;

    // SQLITE_OK when the text compiled; the statement is unusable otherwise.
    int prepareStatus() const { return prepareStatus_; }
    bool prepared() const { return statement_ != nullptr; }

    void bindInt(int index, int value);
    void bindInt64(int index, int64_t value);
    // A NaN is stored as NULL, which is what every writer wants for an
    // absent calibration.
    void bindReal(int index, double value);
    void bindText(int index, const std::string& value);
    // The bytes are not copied: they must outlive the step.
    void bindStaticBlob(int index, const void* data, int size);
    void bindBlob(int index, const std::vector<uint8_t>& data);
    void bindNull(int index);

    int step();
    // Ready for new bindings and another step.
    void reset();
    // Runs a statement that returns no rows: 0 when it ran to completion,
    // the failing status otherwise (the preparation's or the step's).
    int run();

    bool columnIsNull(int column) const;
    int columnInt(int column) const;
    int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // A NULL REAL reads as 0, as the row readers want.
    float columnFloat(int column) const;
    std::string columnText(int column) const;
    std::vector<uint8_t> columnBlob(int column) const;

private:
    void prepare(sqlite3* db, const char* sql);

    sqlite3_stmt* statement_ = nullptr;
    // The cache of the connection, which counts the statement's steps; null
    // for a statement compiled on a bare connection.
    HistoryStatementCache* cache_ = nullptr;
    bool kept_ = false; // the statement is the cache's, handed back at the end
    int prepareStatus_ = 0;
};

// Runs a batch of statements; the error text, if any, is freed. Returns the
// SQLite status of the batch.
int runHistoryBatch(sqlite3* db, const std::string& sql);
