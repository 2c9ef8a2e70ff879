/*
 * Turns the write status of the history into one line for the screen: a table gives localised
 * words for known SQLite codes, and other codes keep the status's own message.
 */
#include "services/HistoryWriteText.h"

#include "services/Localization.h"

#include <sqlite3.h>

namespace {

// The reasons a person can act on, by SQLite's primary result code.
struct WriteReason {
    int code;
    const char* key;
    const char* english;
};

constexpr WriteReason writeReasons[] = {
    {SQLITE_FULL, "HISTORY_WRITE_DISK_FULL", "database or disk is full"},
    {SQLITE_IOERR, "HISTORY_WRITE_IO_ERROR", "disk I/O error"},
    {SQLITE_READONLY, "HISTORY_WRITE_READ_ONLY", "attempt to write a readonly database"},
    {SQLITE_CANTOPEN, "HISTORY_WRITE_CANNOT_OPEN", "unable to open database file"},
};

} // namespace

std::string historyWriteStatusLine(const HistoryWriteStatus& status)
{
    if (!status.failing)
        return LOCALIZE_OR("HISTORY_RECORDING_WORKS_AGAIN_MSG", "History recording works again");
    std::string reason = status.message;
    for (const WriteReason& known : writeReasons) {
        // An extended code carries its primary code in the low byte: SQLITE_IOERR_WRITE is 778
        // (0x30A), and masking leaves 10, SQLITE_IOERR.
        if ((status.code & 0xFF) == known.code)
            reason = LOCALIZE_OR(known.key, known.english);
    }
    return LOCALIZE_FORMAT_OR("HISTORY_RECORDING_FAILS_MSG", "History recording fails: %s", reason.c_str());
}
