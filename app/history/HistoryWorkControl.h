#pragma once

#include <atomic>
#include <cstdint>

// What a long piece of work on a history file (a capture's save, a
// capture's checks at its open) shares with the thread that watches it:
// a request to stop, and how far it has come. Any thread may read or set
// either at any time.
struct HistoryWorkControl {
    // Set to stop the work at its next step; the work then fails and
    // leaves nothing behind.
    std::atomic<bool> cancelled{false};
    // Of an export: the events to write and those written so far (0 of 0
    // until the export knows its range).
    std::atomic<int64_t> total{0};
    std::atomic<int64_t> done{0};

    // The share of the work done, 0 to 1 (0 while nothing is known).
    double share() const
    {
        const int64_t all = total.load();
        const int64_t written = done.load();
        return all <= 0 ? 0.0 : static_cast<double>(written < all ? written : all) / static_cast<double>(all);
    }
};

// Installs on a connection the handler that ends any running statement
// (SQLITE_INTERRUPT) once control is cancelled; null removes it.
struct sqlite3;
void watchHistoryWork(sqlite3* db, const HistoryWorkControl* control);
