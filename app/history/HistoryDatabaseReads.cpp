/*
 * Answers queries over the stored events by id, type, app state or time window, and finds the
 * earliest and latest recorded timestamps. A time window is first turned into id ranges with the
 * help of order_, and the rows of each range are then tested against the window again. visitEvents
 * delivers events without their data; fillData fetches the data one id at a time and drops the
 * events it cannot read. The window reads hold one HistoryReadSnapshot from the range look-up to
 * the last row, so that ranges and rows come from the same state of the file.
 */
#include "history/HistoryDatabaseConnection.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>

#include "console/Log.h"
#include "history/HistoryBandCode.h"
#include "history/HistoryEventRange.h"
#include "history/HistoryFileCheck.h"
#include "history/HistoryFileUri.h"
#include "history/HistoryQuantize.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"
#include "history/HistoryWorkControl.h"
#include "records/HardwareInfo.h"
#include "records/Time.h"

using namespace historySchema;

namespace {
// The statements of one read run in one read transaction, so that they see
// one state of the file while writers of other connections go on.
class HistoryReadSnapshot {
public:
    // SQLite turns autocommit off inside a transaction, so a snapshot opened within another keeps
    // db_ null and leaves BEGIN and COMMIT to the outer one. This lets readEventsBetween call
    // visitEventsBetween, which opens a snapshot of its own.
    explicit HistoryReadSnapshot(sqlite3* db) : db_(sqlite3_get_autocommit(db) ? db : nullptr)
    {
        // After a failed BEGIN there is nothing to commit. The reads still run, but no longer
        // share one transaction.
        if (db_ && runHistoryBatch(db_, "BEGIN;") != SQLITE_OK) {
            db_ = nullptr;
        }
    }
    ~HistoryReadSnapshot()
    {
        if (db_) {
            runHistoryBatch(db_, "COMMIT;");
        }
    }
    // A copy would send a second COMMIT for the same transaction.
    HistoryReadSnapshot(const HistoryReadSnapshot&) = delete;
    HistoryReadSnapshot& operator=(const HistoryReadSnapshot&) = delete;

private:
    // Null when this object did not open the transaction and so must not end it.
    sqlite3* db_;
};

// The range is tested on the 64-bit value before the cast, so a stored number outside the enum
// gives Unknown instead of being cut down to some valid type.
HistoryEventType eventTypeOf(int64_t stored)
{
    return stored >= 0 && stored <= static_cast<int64_t>(HistoryEventType::AccessPointList)
               ? static_cast<HistoryEventType>(stored)
               : HistoryEventType::Unknown;
}

// The column positions follow the SELECT lists of visitEvents and readEventsWithIds. withData
// needs a fifth column, which only the latter selects.
HistoryEvent eventOfRow(const HistoryStatement& row, bool withData)
{
    HistoryEvent event;
    event.id = row.columnInt64(0);
    event.timestamp = row.columnInt64(1);
    event.type = eventTypeOf(row.columnInt64(2));
    event.appStateId = row.columnInt64(3);
    if (withData) {
        event.data = row.columnBlob(4);
    }
    return event;
}

} // namespace

std::vector<HistoryIdRange> HistoryDatabaseConnection::idRangesOf(int64_t fromMs, int64_t toMs)
{
    return findHistoryIdRanges(statements_, "main", fromMs, toMs, *order_);
}

// Hands over four numbers in a fixed order: first id, last id, fromMs, toMs.
// readEventsForAppStateBetween picks them by index, so both must change together.
void HistoryDatabaseConnection::forEachIdRange(int64_t fromMs, int64_t toMs,
                                               const std::function<void(const std::vector<int64_t>&)>& visit)
{
    for (const HistoryIdRange& ids : idRangesOf(fromMs, toMs)) {
        visit({ids.first, ids.last, fromMs, toMs});
    }
}

// Gives -1 when there is no row or only NULL: MAX over an empty table still returns one row, and
// that row holds NULL.
int64_t HistoryDatabaseConnection::readSingleInteger(const std::string& sql)
{
    HistoryStatement query(statements_, sql);
    int64_t value = -1;
    while (query.step() == SQLITE_ROW) {
        if (!query.columnIsNull(0)) {
            value = query.columnInt64(0);
        }
    }
    return value;
}

int64_t HistoryDatabaseConnection::lastHardwareInfoId()
{
    return readSingleInteger(std::string("SELECT MAX(id) from ") + hardwareInfoTable + ";");
}

int64_t HistoryDatabaseConnection::lastAppStateId()
{
    return readSingleInteger(std::string("SELECT MAX(id) from ") + appStateTable + ";");
}

// Where every stored event is in time order, the first and the last event
// hold the extremes: one look-up each instead of a scan of the day.
int64_t HistoryDatabaseConnection::latestTimestamp() { return timestampBound(true); }

int64_t HistoryDatabaseConnection::earliestTimestamp() { return timestampBound(false); }

int64_t HistoryDatabaseConnection::timestampBound(bool latest)
{
    HistoryReadSnapshot snapshot(db_);
    HistoryStatement lowest(statements_, std::string("SELECT MIN(id) FROM ") + eventsTable + ";");
    // A NULL minimum means that the table is empty, reported as -1.
    if (lowest.step() != SQLITE_ROW || lowest.columnIsNull(0)) {
        return -1;
    }
    const std::optional<std::vector<int64_t>> breaks = order_->breaksAfter(lowest.columnInt64(0));
    if (!breaks) {
        return readSingleInteger(std::string("SELECT ") + (latest ? "MAX" : "MIN") + "(timestamp) from " + eventsTable +
                                 ";");
    }
    // Stamps rise within each run: its first and last events hold its
    // bounds, a few look-ups where the aggregate scans every event.
    HistoryStatement edge(
        statements_,
        latest ? std::string("SELECT timestamp FROM ") + eventsTable + " WHERE id < ? ORDER BY id DESC LIMIT 1;"
               : std::string("SELECT timestamp FROM ") + eventsTable + " WHERE id >= ? ORDER BY id LIMIT 1;");
    std::vector<int64_t> edges = *breaks;
    // Each break is the id at which a new run starts. With ids 1 to 10 and a break at 6, the
    // latest search looks below 6 and below INT64_MAX and finds events 5 and 10; the earliest
    // search looks from 1 and from 6 and finds events 1 and 6. The larger or the smaller of the
    // two stamps is the bound.
    if (latest) {
        edges.push_back(INT64_MAX);
    } else {
        edges.insert(edges.begin(), lowest.columnInt64(0));
    }
    std::optional<int64_t> bound;
    for (const int64_t id : edges) {
        edge.reset();
        edge.bindInt64(1, id);
        if (edge.step() == SQLITE_ROW) {
            const int64_t stamp = edge.columnInt64(0);
            bound = !bound ? stamp : latest ? std::max(*bound, stamp) : std::min(*bound, stamp);
        }
    }
    return bound.value_or(-1);
}

// The condition is appended directly to the table name, so it must start with a space or be just
// ";". The parameters fill its placeholders in order.
void HistoryDatabaseConnection::visitEvents(const std::string& condition, const std::vector<int64_t>& parameters,
                                            const std::function<void(HistoryEvent&&)>& visit)
{
    static const std::string headsSelect =
        std::string("SELECT id, timestamp, event_type, appstate_index from ") + eventsTable;
    HistoryStatement query(statements_, headsSelect + condition);
    for (size_t i = 0; i < parameters.size(); ++i) {
        query.bindInt64(static_cast<int>(i + 1), parameters[i]);
    }
    while (query.step() == SQLITE_ROW) {
        if (query.columnIsNull(0) || query.columnInt64(0) < 0) {
            continue;
        }
        visit(eventOfRow(query, false));
    }
}

// Compacts the vector while reading: kept is the next free slot and never passes i. If the second
// of three events fails, the third moves from slot 2 to slot 1 and the vector shrinks to two,
// still in its old order.
void HistoryDatabaseConnection::fillData(std::vector<HistoryEvent>& events)
{
    HistoryStatement query(statements_, std::string("SELECT data from ") + eventsTable + " where id = ?;");
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        HistoryEvent& event = events[i];
        query.reset();
        query.bindInt64(1, event.id);
        const int status = query.step();
        // Only rows over SQLite's size limit are counted, which is what takeUnreadableNotice
        // reports on.
        if (status == SQLITE_TOOBIG) {
            ++unreadableEvents_;
            continue;
        }
        // This also covers an event deleted since its id was listed: the step finds no row and the
        // event is left out.
        if (status != SQLITE_ROW) {
            continue;
        }
        event.data = query.columnBlob(0);
        // Skips moving an event onto itself while nothing has been dropped yet.
        if (kept != i) {
            events[kept] = std::move(event);
        }
        ++kept;
    }
    events.resize(kept);
}

// Returns true for the first call after an oversized row was met; the flag then keeps later calls
// from repeating the notice.
bool HistoryDatabaseConnection::takeUnreadableNotice()
{
    if (unreadableEvents_ == 0 || unreadableNoticeTaken_) {
        return false;
    }
    unreadableNoticeTaken_ = true;
    return true;
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEvents(const std::string& condition,
                                                                const std::vector<int64_t>& parameters, bool withData)
{
    // The data is read row by row after the ids: a row too large to read
    // then fails alone, where it would end a scan that reads it.
    std::vector<HistoryEvent> events;
    visitEvents(condition, parameters, [&events](HistoryEvent&& event) { events.push_back(std::move(event)); });
    if (withData) {
        fillData(events);
    }
    return events;
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readAllEvents(bool withData)
{
    return readEvents(";", {}, withData);
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsForAppState(int64_t appStateId, bool withData)
{
    return readEvents(" where appstate_index = ?;", {appStateId}, withData);
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsBetween(int64_t fromMs, int64_t toMs, bool withData)
{
    // The inner block ends the transaction before the function returns. The snapshot inside
    // visitEventsBetween does nothing here, so the rows and their data are read in this one.
    std::vector<HistoryEvent> events;
    {
        HistoryReadSnapshot snapshot(db_);
        visitEventsBetween(fromMs, toMs, [&events](const HistoryEvent& event) { events.push_back(event); });
        if (withData) {
            fillData(events);
        }
    }
    return events;
}

// The read transaction stays open while visit runs, so a slow visitor prolongs it.
void HistoryDatabaseConnection::visitEventsBetween(int64_t fromMs, int64_t toMs,
                                                   const std::function<void(const HistoryEvent&)>& visit)
{
    HistoryReadSnapshot snapshot(db_);
    for (const HistoryIdRange& ids : idRangesOf(fromMs, toMs)) {
        visitEventsWithin(ids, fromMs, toMs, visit);
    }
}

std::vector<HistoryIdRange> HistoryDatabaseConnection::idRangesBetween(int64_t fromMs, int64_t toMs)
{
    HistoryReadSnapshot snapshot(db_);
    return idRangesOf(fromMs, toMs);
}

bool HistoryDatabaseConnection::holdsRecordedEventsBetween(int64_t fromMs, int64_t toMs)
{
    // One negative bound discards both: -1 and 5000 become 0 and INT64_MAX, the whole recorded
    // time.
    if (fromMs < 0 || toMs < 0) {
        fromMs = 0;
        toMs = INT64_MAX;
    }
    static const std::string query = std::string("SELECT 1 FROM ") + eventsTable +
                                     " WHERE id >= ?1 AND id <= ?2 AND timestamp >= ?3 AND timestamp <= ?4 AND " +
                                     historyFileCheck::recordedEventsCondition() + " LIMIT 1;";
    HistoryReadSnapshot snapshot(db_);
    for (const HistoryIdRange& ids : idRangesOf(fromMs, toMs)) {
        HistoryStatement statement(db_, query.c_str());
        statement.bindInt64(1, ids.first);
        statement.bindInt64(2, ids.last);
        statement.bindInt64(3, fromMs);
        statement.bindInt64(4, toMs);
        if (statement.step() == SQLITE_ROW) {
            return true;
        }
    }
    return false;
}

void HistoryDatabaseConnection::visitEventsWithin(const HistoryIdRange& ids, int64_t fromMs, int64_t toMs,
                                                  const std::function<void(const HistoryEvent&)>& visit)
{
    visitEvents(" where id >= ? and id <= ? and timestamp >= ? and timestamp <=?;", {ids.first, ids.last, fromMs, toMs},
                [&visit](HistoryEvent&& event) { visit(event); });
}

// Ids without a stored row yield no event, so the result can be shorter than the list.
std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsWithIds(const std::vector<int64_t>& ids)
{
    HistoryReadSnapshot snapshot(db_);
    static const std::string rangeSelect = std::string("SELECT id, timestamp, event_type, appstate_index, data from ") +
                                           eventsTable + " where id >= ? and id <= ?;";
    std::vector<HistoryEvent> events;
    events.reserve(ids.size());
    // Runs of consecutive ids in one range read each (a sparse window keeps
    // every sweep); from a row too large to read on, one id at a time.
    for (size_t first = 0; first < ids.size();) {
        size_t end = first + 1;
        // The ids 5, 6, 7, 20 make two reads, 5 to 7 and 20 alone. The INT64_MAX test keeps the +
        // 1 from overflowing.
        while (end < ids.size() && ids[end - 1] < INT64_MAX && ids[end] == ids[end - 1] + 1) {
            ++end;
        }
        HistoryStatement range(statements_, rangeSelect);
        range.bindInt64(1, ids[first]);
        range.bindInt64(2, ids[end - 1]);
        // Starts just below the run, meaning that nothing has been delivered yet.
        int64_t readUpTo = ids[first] - 1;
        int status;
        while ((status = range.step()) == SQLITE_ROW) {
            events.push_back(eventOfRow(range, true));
            readUpTo = events.back().id;
        }
        // If 6 is too large in the run 5 to 7, event 5 is already delivered and readUpTo is 5. Ids
        // 6 and 7 are then listed again without data, and fillData counts and drops 6 but keeps 7.
        if (status != SQLITE_DONE) {
            std::vector<HistoryEvent> rest;
            for (size_t i = first; i < end; ++i) {
                if (ids[i] > readUpTo) {
                    visitEvents(" where id = ?;", {ids[i]},
                                [&rest](HistoryEvent&& event) { rest.push_back(std::move(event)); });
                }
            }
            fillData(rest);
            std::move(rest.begin(), rest.end(), std::back_inserter(events));
        }
        first = end;
    }
    return events;
}

// Events come out range by range, with the app state tested in the query itself.
std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsForAppStateBetween(int64_t appStateId, int64_t fromMs,
                                                                                  int64_t toMs, bool withData)
{
    std::vector<HistoryEvent> events;
    {
        HistoryReadSnapshot snapshot(db_);
        forEachIdRange(fromMs, toMs, [&](const std::vector<int64_t>& bounds) {
            std::vector<HistoryEvent> run =
                readEvents(" where id >= ? and id <= ? and appstate_index = ? and timestamp >= ? and timestamp <=?;",
                           {bounds[0], bounds[1], appStateId, bounds[2], bounds[3]}, withData);
            std::move(run.begin(), run.end(), std::back_inserter(events));
        });
    }
    return events;
}

std::vector<HistoryEvent> HistoryDatabaseConnection::readEventsOfType(uint8_t type, bool withData)
{
    return readEvents(" where event_type = ?;", {type}, withData);
}

// An id that is not found, or whose data cannot be read, gives a default HistoryEvent.
HistoryEvent HistoryDatabaseConnection::readEvent(int64_t id)
{
    std::vector<HistoryEvent> events = readEvents(" where id = ?;", {id}, true);
    return events.empty() ? HistoryEvent{} : std::move(events.back());
}
