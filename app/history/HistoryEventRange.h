#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class HistoryStatementCache;

// What a connection knows of the order of a file's events: from the event
// with this id on, timestamps never fall as ids rise. The writer learns it
// from every timestamp it writes; a file opened from disk is checked once.
// Nothing known: every window is found by a scan.
inline constexpr int64_t historyOrderUnknown = std::numeric_limits<int64_t>::max();

// The ids first..last (both included) of the events stamped fromMs..toMs;
// first > last when there are none. `bisected` tells whether the range was
// narrowed to the window or is the whole table, to be scanned.
struct HistoryIdRange {
    int64_t first = 1;
    int64_t last = 0;
    bool bisected = false;
};

// Finds the id range of a time window in the EVENTS table of `schema`
// ("main", or an attached database). When every stored event lies at or
// after orderedFromId, timestamps rise with ids and a few dozen indexed
// look-ups by bisection on the row id replace a scan of the table;
// otherwise, and when a look-up fails, the range is the whole table, so
// callers, which also test the timestamps, stay correct, only slower.
// Callers that need one snapshot run it inside their read transaction.
HistoryIdRange findHistoryIdRange(HistoryStatementCache& statements, const std::string& schema, int64_t fromMs,
                                  int64_t toMs, int64_t orderedFromId);

// The ids at which a file's stamps step back, each the first event of a run
// of rising stamps, oldest first. A day with a few clock steps holds a few
// runs, and a window is found by bisection in each: about the cost of an
// ordered file, whatever the order of the stamps. Shared by the connections
// of one file: the writer adds the steps it writes, a file from disk is
// scanned once. Past maxBreaks steps (stamps in no useful order) or while a
// step is being written, nothing is known and windows are scans.
class HistoryEventOrder {
public:
    static constexpr size_t maxBreaks = 64;

    // The id from which the stamps rise (historyOrderUnknown: nothing known).
    int64_t load() const;
    // Nothing known.
    void forget();
    // Known, with these steps (any order; too many is nothing known).
    void assign(std::vector<int64_t> breaks);
    // A step back at this id, written after every known one.
    void addBreak(int64_t id);
    // While an event that steps back is written, before its id is known.
    void suspend();
    // After that write: added at id when it was written, as before if not.
    void resume(std::optional<int64_t> writtenId);
    // The steps after firstId, or none when nothing is known.
    std::optional<std::vector<int64_t>> breaksAfter(int64_t firstId) const;
    // Steps at or before this id lie in no stored run any more.
    void dropBreaksUpTo(int64_t id);

private:
    mutable std::mutex mutex_;
    bool known_ = false;
    bool suspended_ = false;
    std::vector<int64_t> breaks_;
};

// The id ranges of a time window, one per run of rising stamps that holds
// some of it, in id order; with the order unknown, one range over the whole
// table, to be scanned. Callers run it inside their read transaction.
std::vector<HistoryIdRange> findHistoryIdRanges(HistoryStatementCache& statements, const std::string& schema,
                                                int64_t fromMs, int64_t toMs, const HistoryEventOrder& order);

// One scan of the table: every id at which the stamps step back, oldest
// first, at most limit + 1 of them; none when the table cannot be read.
std::optional<std::vector<int64_t>> findHistoryOrderBreaks(HistoryStatementCache& statements, const std::string& schema,
                                                           size_t limit);
