#include "history/HistoryEventRange.h"

#include <sqlite3.h>

#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
#include "history/HistoryStatementCache.h"

namespace {

// Candidate ids run from the smallest stored id to one past the largest, a
// span that can exceed int64 in a damaged file.
using Position = __int128;

// The smallest candidate x in [low, high) whose next stored event (the
// first with id >= x) satisfies `after`, or high when none does. `after`
// holds from some point on, because timestamps rise with ids there.
template <typename Predicate>
bool lowerBound(HistoryStatement& nextTimestamp, Position low, Position high, Predicate after, Position* result)
{
    while (low < high) {
        const Position middle = low + (high - low) / 2;
        nextTimestamp.reset();
        nextTimestamp.bindInt64(1, static_cast<int64_t>(middle));
        if (nextTimestamp.step() != SQLITE_ROW) {
            return false;
        }
        if (after(nextTimestamp.columnInt64(0))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    *result = low;
    return true;
}

std::string eventsOf(const std::string& schema)
{
    return schema + "." + historySchema::eventsTable;
}

} // namespace

HistoryIdRange findHistoryIdRange(HistoryStatementCache& statements, const std::string& schema, int64_t fromMs,
                                  int64_t toMs, int64_t orderedFromId)
{
    const std::string events = eventsOf(schema);
    // Two queries: SQLite finds a lone MIN or MAX of the row id in the
    // b-tree, but scans the table for both at once.
    HistoryStatement lowest(statements, "SELECT MIN(id) FROM " + events + ";");
    HistoryStatement highest(statements, "SELECT MAX(id) FROM " + events + ";");
    if (lowest.step() != SQLITE_ROW || lowest.columnIsNull(0) || highest.step() != SQLITE_ROW || fromMs > toMs) {
        return {1, 0, true};
    }
    const HistoryIdRange whole{lowest.columnInt64(0), highest.columnInt64(0)};
    if (whole.first < orderedFromId) {
        return whole;
    }
    HistoryStatement nextTimestamp(statements, "SELECT timestamp FROM " + events + " WHERE id >= ? LIMIT 1;");
    const Position end = Position{whole.last} + 1;
    Position first;
    Position afterLast;
    if (!nextTimestamp.prepared()
        || !lowerBound(nextTimestamp, whole.first, end, [&](int64_t t) { return t >= fromMs; }, &first)
        || !lowerBound(nextTimestamp, first, end, [&](int64_t t) { return t > toMs; }, &afterLast)) {
        return whole;
    }
    if (first >= afterLast) {
        return {1, 0, true};
    }
    return {static_cast<int64_t>(first), static_cast<int64_t>(afterLast - 1), true};
}

int64_t findHistoryOrderStart(HistoryStatementCache& statements, const std::string& schema)
{
    // Stepped here rather than with a window function over the table,
    // which costs four times the plain scan: this runs at every open of a
    // capture, over the whole day.
    HistoryStatement query(statements, "SELECT id, timestamp FROM " + eventsOf(schema) + " ORDER BY id;");
    int64_t start = 0;
    bool first = true;
    int64_t previous = 0;
    int status = SQLITE_OK;
    while ((status = query.step()) == SQLITE_ROW) {
        const int64_t timestamp = query.columnInt64(1);
        if (!first && timestamp < previous) {
            start = query.columnInt64(0);
        }
        previous = timestamp;
        first = false;
    }
    return status == SQLITE_DONE ? start : historyOrderUnknown;
}
