/*
 * Wraps one use of an SQLite statement from preparation through binding, stepping and reading
 * columns to its release. A statement comes from the connection's cache or is compiled privately,
 * and kept_ records which, so that the destructor either hands it back or finalises it. Values
 * must be bound before the first step, and columns read while a step's row is current. Preparation
 * errors are held in prepareStatus_, which run() returns when there is no statement.
 */
#include "history/HistoryStatement.h"

#include <limits>

#include <sqlite3.h>

#include "history/HistoryStatementCache.h"

HistoryStatement::HistoryStatement(sqlite3* db, const char* sql) { prepare(db, sql); }

HistoryStatement::HistoryStatement(HistoryStatementCache& cache, const std::string& sql)
{
    cache_ = &cache;
    statement_ = cache.take(sql, &prepareStatus_);
    kept_ = statement_ != nullptr;
    // A null statement with SQLITE_OK means the cache's copy is in use, so a private one is
    // compiled. Any other status is a real failure and is kept without a second try.
    if (!kept_ && prepareStatus_ == SQLITE_OK) {
        prepare(cache.db(), sql.c_str());
    }
}

void HistoryStatement::prepare(sqlite3* db, const char* sql)
{
    prepareStatus_ = db ? sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) : SQLITE_MISUSE;
    if (prepareStatus_ != SQLITE_OK) {
        // Finalising a null pointer does nothing, so this also covers a missing connection.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    } else if (!statement_) {
        // An empty text compiles to nothing.
        prepareStatus_ = SQLITE_MISUSE;
    }
}

HistoryStatement::~HistoryStatement()
{
    if (kept_) {
        cache_->give(statement_);
    } else {
        // The step counter lives in the statement, so it must be read before the finalise. A kept
        // statement is counted by give() instead.
        if (cache_) {
            cache_->countSteps(statement_);
        }
        sqlite3_finalize(statement_);
    }
}

void HistoryStatement::bindInt(int index, int value) { sqlite3_bind_int(statement_, index, value); }

void HistoryStatement::bindInt64(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }

void HistoryStatement::bindReal(int index, double value)
{
    // Only a NaN differs from itself.
    if (value != value) {
        sqlite3_bind_null(statement_, index);
    } else {
        sqlite3_bind_double(statement_, index, value);
    }
}

void HistoryStatement::bindText(int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so value may be a temporary. The explicit size
    // spares it a search for a terminator.
    sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void HistoryStatement::bindStaticBlob(int index, const void* data, int size)
{
    // A null pointer or an empty range is stored as NULL, as bindBlob does for an empty vector.
    if (!data || size <= 0) {
        sqlite3_bind_null(statement_, index);
    } else {
        sqlite3_bind_blob(statement_, index, data, size, SQLITE_STATIC);
    }
}

void HistoryStatement::bindBlob(int index, const std::vector<uint8_t>& data)
{
    if (data.empty()) {
        sqlite3_bind_null(statement_, index);
    } else {
        // Copied by SQLite, unlike in bindStaticBlob, so the vector may change or go before the
        // step.
        sqlite3_bind_blob(statement_, index, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    }
}

void HistoryStatement::bindNull(int index) { sqlite3_bind_null(statement_, index); }

int HistoryStatement::step() { return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE; }

// Bindings survive a reset: a parameter not bound again keeps its value from the previous run.
void HistoryStatement::reset() { sqlite3_reset(statement_); }

int HistoryStatement::run()
{
    if (!statement_) {
        return prepareStatus_;
    }
    const int status = sqlite3_step(statement_);
    // SQLITE_ROW is passed on as it is, so a statement that yields a row does not report success.
    return status == SQLITE_DONE ? SQLITE_OK : status;
}

bool HistoryStatement::columnIsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

int HistoryStatement::columnInt(int column) const { return sqlite3_column_int(statement_, column); }

int64_t HistoryStatement::columnInt64(int column) const { return sqlite3_column_int64(statement_, column); }

double HistoryStatement::columnDouble(int column) const { return sqlite3_column_double(statement_, column); }

float HistoryStatement::columnFloat(int column) const
{
    // A value past the float range (a damaged file) becomes an infinity
    // rather than an undefined conversion.
    const double value = sqlite3_column_double(statement_, column);
    const double largest = std::numeric_limits<float>::max();
    // For example, a stored 1e39 is beyond the largest float, about 3.4e38, and reads as infinity.
    if (value > largest || value < -largest) {
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

std::string HistoryStatement::columnText(int column) const
{
    // The text is fetched before its size: the fetch may convert the value, and the size then
    // counts the bytes of the UTF-8 result.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    if (!text || size <= 0) {
        return {};
    }
    return std::string(text, static_cast<size_t>(size));
}

std::vector<uint8_t> HistoryStatement::columnBlob(int column) const
{
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    if (!bytes || size <= 0) {
        return {};
    }
    // Copied out, because SQLite's pointer lasts only until the next step, reset or finalise.
    return std::vector<uint8_t>(bytes, bytes + size);
}

int runHistoryBatch(sqlite3* db, const std::string& sql)
{
    if (!db) {
        return SQLITE_MISUSE;
    }
    char* error = nullptr;
    // Execution stops at the first statement that fails; those before it keep their effect unless
    // a surrounding transaction is rolled back.
    const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    return status;
}
