#include "history/HistoryCheckpointer.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "history/HistoryDatabaseConnection.h"

namespace {

std::filesystem::path folderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

} // namespace

HistoryCheckpointer::HistoryCheckpointer(const std::string& path) : folder_(folderOf(path))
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

int HistoryCheckpointer::onCommit(void* checkpointer, sqlite3* db, const char* schema, int frames)
{
    auto* self = static_cast<HistoryCheckpointer*>(checkpointer);
    // Here and now, between two commits: a checkpoint of this thread's that
    // ran while the writer appended would never catch up with the log, and
    // the log starts over only once all of it is in the file.
    if (frames >= framesForcingFold && !self->foldRequested_.exchange(true)) {
        self->requested_ = true;
        self->requested_.notify_one();
        return SQLITE_OK;
    }
    if (frames >= framesWhenSpaceIsShort && frames < framesPerCheckpoint && self->spaceIsShort()) {
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        ++self->checkpoints_;
        return SQLITE_OK;
    }
    if (frames >= framesPerCheckpoint && !self->requested_.exchange(true)) {
        self->requested_.notify_one();
    }
    return SQLITE_OK;
}

bool HistoryCheckpointer::spaceIsShort() const
{
    struct statvfs space {};
    return ::statvfs(folder_.c_str(), &space) == 0 &&
           static_cast<unsigned long long>(space.f_bavail) * space.f_frsize < shortSpaceBytes;
}

void HistoryCheckpointer::run()
{
    while (true) {
        requested_.wait(false);
        if (stopping_) {
            return;
        }
        requested_ = false;
        if (foldRequested_.exchange(false)) {
            fold();
            continue;
        }
        // Passive: copies what no reader still needs and never blocks the
        // writer; the writer starts the log over once it has all been copied.
        std::lock_guard<std::mutex> lock(checkpointMutex_);
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        ++checkpoints_;
    }
}

int HistoryCheckpointer::fold()
{
    std::lock_guard<std::mutex> lock(checkpointMutex_);
    // The writer's lock as well as the readers are waited for, each briefly:
    // a writer that never lets go leaves the log to the next checkpoint.
    sqlite3_busy_timeout(db_, HistoryDatabaseConnection::foldReaderWaitMs);
    const int status = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db_, 0);
    ++checkpoints_;
    // A reader still in the log leaves it to the next checkpoint: no fault.
    return status == SQLITE_BUSY ? SQLITE_OK : status;
}
