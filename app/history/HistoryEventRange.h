#pragma once

#include <cstdint>
#include <limits>
#include <string>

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

// One scan of the table: the id of the last event stamped earlier than the
// event before it, 0 when every event is in order, historyOrderUnknown when
// the table cannot be read.
int64_t findHistoryOrderStart(HistoryStatementCache& statements, const std::string& schema);
