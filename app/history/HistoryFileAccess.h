#pragma once

#include <string>

// How a history file is opened.
enum class HistoryFileAccess {
    // A capture opened for replay, which may come from anyone: never
    // written, no log files made beside it, and a -wal or -journal found
    // beside it (perhaps another database's) left unread, so that viewing a
    // file never changes it and a file in a read-only folder opens.
    replay,
    // A file the program writes: the live history, a capture being saved.
    update,
};

// Why a history file was refused.
enum class HistoryOpenProblem {
    none,
    unreadable,       // missing, not a database, or SQLite could not read it
    foreignSchema,    // its tables are not the history's own
    damaged,          // its pages fail SQLite's quick check
    noRecordedEvents, // a capture without a settings row or a recorded event
};

// The SQLite URI naming path (made absolute), every character outside the
// unreserved set and '/' percent-escaped so that '?', '#' and '%' in a name
// stay part of it; a replay URI asks for a read-only, immutable open.
std::string historyFileUri(const std::string& path, HistoryFileAccess access);

// Removes a history file with the log, shared-memory and journal files
// SQLite keeps beside it: a stale log or journal left beside a name would be
// replayed into the next file made there.
void removeHistoryFile(const std::string& path);
