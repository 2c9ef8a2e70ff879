#include "history/HistoryCheckpointer.h"

#include <sqlite3.h>

HistoryCheckpointer::HistoryCheckpointer(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return; // not ready: the writer checkpoints as SQLite does by itself
    }
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

HistoryCheckpointer::~HistoryCheckpointer()
{
    stopping_ = true;
    requested_ = true;
    requested_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
    sqlite3_close(db_);
}

int HistoryCheckpointer::onCommit(void* checkpointer, sqlite3*, const char*, int frames)
{
    auto* self = static_cast<HistoryCheckpointer*>(checkpointer);
    if (frames >= framesPerCheckpoint && !self->requested_.exchange(true)) {
        self->requested_.notify_one();
    }
    return SQLITE_OK;
}

void HistoryCheckpointer::run()
{
    while (true) {
        requested_.wait(false);
        if (stopping_) {
            return;
        }
        requested_ = false;
        // Passive: copies what no reader still needs and never blocks the
        // writer; the writer starts the log over once it has all been copied.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        ++checkpoints_;
    }
}
