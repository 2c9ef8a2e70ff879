/*
 * Tells whether an open database has the shape of a history file. Its schema is turned into text
 * lines, the same is done once for an in-memory database built by createBatch, and the two lists
 * must be equal before SQLite is asked to check the pages. A separate query tells whether a
 * settings row and recorded events are present.
 */
#include "history/HistoryFileCheck.h"

#include <sqlite3.h>

#include <strings.h>

#include <vector>

#include "history/HistoryEvent.h"
#include "history/HistorySchema.h"
#include "history/HistoryStatement.h"

namespace historyFileCheck {
namespace {

// One line per schema entry and one per column of each table, in a fixed
// order; equal lists mean equal schemas.
struct SchemaDescription {
    std::vector<std::string> lines;
    int status = SQLITE_OK; // the first failing read's
};

// The strings are built by appending: a literal + a temporary string makes
// GCC 12 warn at -O2 of an overlapping copy inside its own string code.
std::string columnText(const HistoryStatement& row, int column)
{
    // NULL stays unquoted so that it differs from the text value 'NULL'.
    if (row.columnIsNull(column))
        return "NULL";
    std::string quoted = "'";
    quoted += row.columnText(column);
    quoted += '\'';
    return quoted;
}

// At most maxEntries schema entries are described: a file with more is not
// the history's whatever they are.
SchemaDescription describe(sqlite3* db, size_t maxEntries)
{
    SchemaDescription description;
    std::vector<std::string> tables;
    {
        HistoryStatement schema(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name;");
        if (!schema.prepared()) {
            description.status = schema.prepareStatus();
            return description;
        }
        int status = SQLITE_OK;
        // Stops one entry past the limit: with maxEntries 3, at most four lines are collected.
        // status can then still be SQLITE_ROW, which the test below accepts.
        while ((status = schema.step()) == SQLITE_ROW && description.lines.size() <= maxEntries) {
            const std::string type = schema.columnText(0);
            std::string line = type + " " + columnText(schema, 1) + " on " + columnText(schema, 2);
            if (type == "table") {
                tables.push_back(schema.columnText(1));
                line += isOrdinaryTable(schema.columnText(3)) ? " ordinary" : " other";
            }
            description.lines.push_back(line);
        }
        if (status != SQLITE_ROW && status != SQLITE_DONE) {
            description.status = status;
            return description;
        }
    }
    // For checkShape the surplus line already makes the lists differ in length, so the columns
    // need not be read.
    if (description.lines.size() > maxEntries) {
        return description;
    }
    for (const std::string& table : tables) {
        // The table name comes from the file, so it is bound and not pasted into the SQL.
        // table_xinfo, unlike table_info, also lists hidden and generated columns.
        HistoryStatement columns(db, "SELECT cid, name, type, \"notnull\", dflt_value, pk, hidden "
                                     "FROM pragma_table_xinfo(?1);");
        columns.bindText(1, table);
        int status = SQLITE_OK;
        while ((status = columns.step()) == SQLITE_ROW) {
            // The first column of a table T, declared id INTEGER PRIMARY KEY, gives T.'0' 'id'
            // 'INTEGER' '0' NULL '1' '0'.
            std::string line = table + "." + columnText(columns, 0);
            for (int column = 1; column < 7; ++column) {
                line += ' ';
                line += columnText(columns, column);
            }
            description.lines.push_back(line);
        }
        if (status != SQLITE_DONE) {
            description.status = status;
            return description;
        }
    }
    return description;
}

// The history's own schema, as a new file made by the history holds it.
const SchemaDescription& ownSchema()
{
    // Built on first use and kept for the life of the process. If the batch fails, lines stays
    // empty, which checkShape reports as foreignSchema.
    static const SchemaDescription own = [] {
        sqlite3* db = nullptr;
        SchemaDescription description;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            runHistoryBatch(db, historySchema::createBatch()) == SQLITE_OK) {
            // The limit has to cover every entry createBatch makes, or the column lines would be
            // missing from the reference.
            description = describe(db, 64);
        }
        sqlite3_close(db);
        return description;
    }();
    return own;
}

HistoryOpenProblem problemOfStatus(int status)
{
    // Extended codes carry the primary code in their low byte: 267, SQLITE_CORRUPT_VTAB, masks to
    // 11, SQLITE_CORRUPT.
    return (status & 0xff) == SQLITE_CORRUPT ? HistoryOpenProblem::damaged : HistoryOpenProblem::unreadable;
}

} // namespace

bool isOrdinaryTable(const std::string& sql)
{
    static constexpr const char* prefix = "CREATE TABLE";
    // The prefix is 12 characters long and compared without regard to case; CREATE VIRTUAL TABLE
    // already differs at the eighth.
    return sql.size() > 12 && strncasecmp(sql.c_str(), prefix, 12) == 0;
}

HistoryOpenProblem checkShape(sqlite3* db)
{
    const SchemaDescription& own = ownSchema();
    const SchemaDescription found = describe(db, own.lines.size());
    if (found.status != SQLITE_OK) {
        return problemOfStatus(found.status);
    }
    // Without the empty test, a file with no tables would match a reference that could not be
    // built.
    if (own.lines.empty() || found.lines != own.lines) {
        return HistoryOpenProblem::foreignSchema;
    }
    // Runs after the schema comparison, so a foreign file is turned away without its pages being
    // checked. The argument 1 ends the check at the first problem.
    HistoryStatement check(db, "PRAGMA quick_check(1);");
    const int status = check.prepared() ? check.step() : check.prepareStatus();
    if (status != SQLITE_ROW) {
        return problemOfStatus(status);
    }
    return check.columnText(0) == "ok" ? HistoryOpenProblem::none : HistoryOpenProblem::damaged;
}

bool holdsRecordedEvents(sqlite3* db)
{
    static const std::string query = std::string("SELECT EXISTS (SELECT 1 FROM ") + historySchema::appStateTable +
                                     ") AND EXISTS (SELECT 1 FROM " + historySchema::eventsTable + " WHERE " +
                                     recordedEventsCondition() + ");";
    HistoryStatement holds(db, query.c_str());
    // A query that fails counts as no recorded events.
    return holds.step() == SQLITE_ROW && holds.columnInt64(0) == 1;
}

const std::string& recordedEventsCondition()
{
    // The enum values give event_type IN (2, 3, 4).
    static const std::string condition = "event_type IN (" +
                                         std::to_string(static_cast<int>(HistoryEventType::SpectrumSweep)) + ", " +
                                         std::to_string(static_cast<int>(HistoryEventType::PowerTrace)) + ", " +
                                         std::to_string(static_cast<int>(HistoryEventType::AccessPointList)) + ")";
    return condition;
}

} // namespace historyFileCheck
