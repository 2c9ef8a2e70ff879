#pragma once

#include <array>
#include <string>

// The files SQLite keeps beside a database, by the suffix it adds to the
// database's name: the write-ahead log, its shared-memory index and the
// rollback journal. A file of survey data goes with all three.
inline constexpr std::array<const char*, 3> sqliteCompanionSuffixes{"-wal", "-shm", "-journal"};

// Removes a history file with the log, shared-memory and journal files
// SQLite keeps beside it: a stale log or journal left beside a name would be
// replayed into the next file made there.
void removeHistoryFile(const std::string& path);

// True while any of those files is beside the history file at path.
bool historyCompanionsExist(const std::string& path);
