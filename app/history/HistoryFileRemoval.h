#pragma once

#include <string>

// Removes a history file with the log, shared-memory and journal files
// SQLite keeps beside it: a stale log or journal left beside a name would be
// replayed into the next file made there.
void removeHistoryFile(const std::string& path);
