#pragma once

#include <string>

#include "history/HistoryOpenProblem.h"

struct sqlite3;

// The checks a history file from disk passes before anything reads it: a
// capture may come from anyone, and its own schema could make every read
// compute or allocate whatever it likes.
namespace historyFileCheck {

// foreignSchema unless the file holds exactly the tables and indexes the
// history creates, each table with the history's columns, declared types,
// constraints and keys (no view, trigger or generated column standing in
// for them); unreadable when the schema cannot be read; else damaged unless
// SQLite's quick check of every page passes; none when all is well.
HistoryOpenProblem checkShape(sqlite3* db);

// True when a table's SQL creates an ordinary table: a virtual table runs a
// module's code on every read, so the shape check takes none for the
// history's.
bool isOrdinaryTable(const std::string& sql);

// True when the file holds a settings row and at least one recorded event.
bool holdsRecordedEvents(sqlite3* db);

// The SQL condition on EVENTS of the events a session records (sweeps,
// power traces, access-point lists); a settings change is not one.
const std::string& recordedEventsCondition();

} // namespace historyFileCheck
