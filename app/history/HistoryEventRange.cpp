#include "history/HistoryEventRange.h"

#include <sqlite3.h>

#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"

namespace {

// Candidate ids run from the smallest stored id to one past the largest, a
// span that can exceed int64 in a damaged file.
using Position = __int128;

// The smallest candidate x in [low, high) whose next stored event (the
// first with id >= x) satisfies `after`, or high when none does. `after`
// holds from some point on, because timestamps rise with ids.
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

} // namespace

HistoryIdRange findHistoryIdRange(sqlite3* db, const std::string& schema, int64_t fromMs, int64_t toMs)
{
    const std::string events = schema + "." + historySchema::eventsTable;
    // Two queries: SQLite finds a lone MIN or MAX of the row id in the
    // b-tree, but scans the table for both at once.
    HistoryStatement lowest(db, ("SELECT MIN(id) FROM " + events + ";").c_str());
    HistoryStatement highest(db, ("SELECT MAX(id) FROM " + events + ";").c_str());
    if (lowest.step() != SQLITE_ROW || lowest.columnIsNull(0) || highest.step() != SQLITE_ROW || fromMs > toMs) {
        return {};
    }
    const HistoryIdRange whole{lowest.columnInt64(0), highest.columnInt64(0)};
    HistoryStatement nextTimestamp(db, ("SELECT timestamp FROM " + events + " WHERE id >= ? LIMIT 1;").c_str());
    const Position end = Position{whole.last} + 1;
    Position first;
    Position afterLast;
    if (!nextTimestamp.prepared()
        || !lowerBound(nextTimestamp, whole.first, end, [&](int64_t t) { return t >= fromMs; }, &first)
        || !lowerBound(nextTimestamp, first, end, [&](int64_t t) { return t > toMs; }, &afterLast)) {
        return whole;
    }
    if (first >= afterLast) {
        return {};
    }
    return {static_cast<int64_t>(first), static_cast<int64_t>(afterLast - 1)};
}
