#pragma once

// Why a history file was refused.
enum class HistoryOpenProblem {
    none,
    unreadable,       // missing, not a database, or SQLite could not read it
    foreignSchema,    // its tables are not the history's own
    damaged,          // its pages fail SQLite's quick check
    noRecordedEvents, // a capture without a settings row or a recorded event
};
