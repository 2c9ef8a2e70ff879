#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

// The ids first..last (both included) of the events stamped fromMs..toMs;
// first > last when there are none.
struct HistoryIdRange {
    int64_t first = 1;
    int64_t last = 0;
};

// Finds the id range of a time window by bisection on the row id of the
// EVENTS table of `schema` ("main", or an attached database): events are
// appended in time order, so their timestamps rise with their ids. A few
// dozen indexed look-ups replace a scan of the whole table. When a look-up
// fails the range is the whole table, so callers that also test the
// timestamps stay correct, only slower.
HistoryIdRange findHistoryIdRange(sqlite3* db, const std::string& schema, int64_t fromMs, int64_t toMs);
