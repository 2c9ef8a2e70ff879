#pragma once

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
