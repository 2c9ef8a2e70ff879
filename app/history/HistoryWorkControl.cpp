#include "history/HistoryWorkControl.h"

#include <sqlite3.h>

namespace {

// SQLite calls it every few thousand steps of a statement: a nonzero answer
// ends the statement with SQLITE_INTERRUPT.
int stopWhenCancelled(void* context)
{
    return static_cast<const HistoryWorkControl*>(context)->cancelled.load() ? 1 : 0;
}

constexpr int stepsBetweenLooks = 4096;

} // namespace

void watchHistoryWork(sqlite3* db, const HistoryWorkControl* control)
{
    if (!db) {
        return;
    }
    if (control) {
        sqlite3_progress_handler(db, stepsBetweenLooks, &stopWhenCancelled, const_cast<HistoryWorkControl*>(control));
    } else {
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
}
