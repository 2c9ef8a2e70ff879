#include "history/HistoryEventRange.h"

#include <sqlite3.h>

#include <algorithm>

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

// The same within one run of rising stamps, [low, runEnd): a candidate past
// the run's last stored event counts as after the window, so that the next
// run's stamps never steer the search.
template <typename Predicate>
bool lowerBoundInRun(HistoryStatement& nextTimestamp, Position low, Position runEnd, Predicate after, Position* result)
{
    Position high = runEnd;
    while (low < high) {
        const Position middle = low + (high - low) / 2;
        nextTimestamp.reset();
        nextTimestamp.bindInt64(1, static_cast<int64_t>(middle));
        nextTimestamp.bindInt64(2, static_cast<int64_t>(runEnd - 1));
        const int status = nextTimestamp.step();
        if (status != SQLITE_ROW && status != SQLITE_DONE) {
            return false;
        }
        if (status == SQLITE_DONE || after(nextTimestamp.columnInt64(0))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    *result = low;
    return true;
}

std::string eventsOf(const std::string& schema) { return schema + "." + historySchema::eventsTable; }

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
    if (!nextTimestamp.prepared() ||
        !lowerBound(
            nextTimestamp, whole.first, end, [&](int64_t t) { return t >= fromMs; }, &first) ||
        !lowerBound(
            nextTimestamp, first, end, [&](int64_t t) { return t > toMs; }, &afterLast)) {
        return whole;
    }
    if (first >= afterLast) {
        return {1, 0, true};
    }
    return {static_cast<int64_t>(first), static_cast<int64_t>(afterLast - 1), true};
}

int64_t HistoryEventOrder::load() const
{
    std::lock_guard lock(mutex_);
    if (!known_ || suspended_) {
        return historyOrderUnknown;
    }
    return breaks_.empty() ? 0 : breaks_.back();
}

void HistoryEventOrder::forget()
{
    std::lock_guard lock(mutex_);
    known_ = false;
    suspended_ = false;
    breaks_.clear();
}

void HistoryEventOrder::assign(std::vector<int64_t> breaks)
{
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    std::lock_guard lock(mutex_);
    suspended_ = false;
    known_ = breaks.size() <= maxBreaks;
    breaks_ = known_ ? std::move(breaks) : std::vector<int64_t>{};
}

void HistoryEventOrder::addBreak(int64_t id)
{
    std::lock_guard lock(mutex_);
    if (!known_) {
        return;
    }
    if (breaks_.size() >= maxBreaks) {
        known_ = false;
        breaks_.clear();
        return;
    }
    breaks_.push_back(id);
}

void HistoryEventOrder::suspend()
{
    std::lock_guard lock(mutex_);
    suspended_ = true;
}

void HistoryEventOrder::resume(std::optional<int64_t> writtenId)
{
    {
        std::lock_guard lock(mutex_);
        suspended_ = false;
    }
    if (writtenId) {
        addBreak(*writtenId);
    }
}

std::optional<std::vector<int64_t>> HistoryEventOrder::breaksAfter(int64_t firstId) const
{
    std::lock_guard lock(mutex_);
    if (!known_ || suspended_) {
        return std::nullopt;
    }
    return std::vector<int64_t>(std::upper_bound(breaks_.begin(), breaks_.end(), firstId), breaks_.end());
}

void HistoryEventOrder::dropBreaksUpTo(int64_t id)
{
    std::lock_guard lock(mutex_);
    breaks_.erase(breaks_.begin(), std::upper_bound(breaks_.begin(), breaks_.end(), id));
}

std::vector<HistoryIdRange> findHistoryIdRanges(HistoryStatementCache& statements, const std::string& schema,
                                                int64_t fromMs, int64_t toMs, const HistoryEventOrder& order)
{
    const std::string events = eventsOf(schema);
    HistoryStatement lowest(statements, "SELECT MIN(id) FROM " + events + ";");
    HistoryStatement highest(statements, "SELECT MAX(id) FROM " + events + ";");
    if (lowest.step() != SQLITE_ROW || lowest.columnIsNull(0) || highest.step() != SQLITE_ROW || fromMs > toMs) {
        return {};
    }
    const HistoryIdRange whole{lowest.columnInt64(0), highest.columnInt64(0)};
    const std::optional<std::vector<int64_t>> breaks = order.breaksAfter(whole.first);
    HistoryStatement nextTimestamp(statements,
                                   "SELECT timestamp FROM " + events + " WHERE id >= ? AND id <= ? LIMIT 1;");
    if (!breaks || !nextTimestamp.prepared()) {
        return {whole};
    }
    std::vector<HistoryIdRange> ranges;
    Position runFirst = whole.first;
    for (size_t run = 0; run <= breaks->size(); ++run) {
        const Position runEnd = run < breaks->size() ? Position{(*breaks)[run]} : Position{whole.last} + 1;
        Position first;
        Position afterLast;
        if (!lowerBoundInRun(
                nextTimestamp, runFirst, runEnd, [&](int64_t t) { return t >= fromMs; }, &first) ||
            !lowerBoundInRun(
                nextTimestamp, first, runEnd, [&](int64_t t) { return t > toMs; }, &afterLast)) {
            return {whole};
        }
        if (first < afterLast) {
            ranges.push_back({static_cast<int64_t>(first), static_cast<int64_t>(afterLast - 1), true});
        }
        runFirst = runEnd;
    }
    return ranges;
}

std::optional<std::vector<int64_t>> findHistoryOrderBreaks(HistoryStatementCache& statements, const std::string& schema,
                                                           size_t limit)
{
    // Stepped here rather than with a window function over the table,
    // which costs four times the plain scan: this runs at every open of a
    // capture, over the whole day. One break past the limit is enough to
    // tell the caller the order is of no use.
    HistoryStatement query(statements, "SELECT id, timestamp FROM " + eventsOf(schema) + " ORDER BY id;");
    std::vector<int64_t> breaks;
    bool first = true;
    int64_t previous = 0;
    int status = SQLITE_OK;
    while ((status = query.step()) == SQLITE_ROW) {
        const int64_t timestamp = query.columnInt64(1);
        if (!first && timestamp < previous) {
            breaks.push_back(query.columnInt64(0));
            if (breaks.size() > limit) {
                return breaks;
            }
        }
        previous = timestamp;
        first = false;
    }
    if (status != SQLITE_DONE) {
        return std::nullopt;
    }
    return breaks;
}
