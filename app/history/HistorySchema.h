#pragma once

#include <string>

// The file format of a history database: the live "history.db" and every
// capture file share it. The texts here are the format; stored files and the
// sqlite3 tool see them as written.
namespace historySchema {

inline constexpr const char* infoTable = "INFO";
inline constexpr const char* hardwareInfoTable = "HARDWARE_INFO";
inline constexpr const char* appStateTable = "APP_STATE";
inline constexpr const char* eventsTable = "EVENTS";

// Creates the four tables when missing, then empties them.
const std::string& createBatch();
// Empties the four tables and sqlite_sequence and rebuilds the indexes, so
// that ids restart at 1.
const std::string& deleteAllRowsBatch();
// The three INFO rows: format version, creation time (UTC), OS.
const std::string& infoRowsStatement();

} // namespace historySchema
