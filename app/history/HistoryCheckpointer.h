#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

// Checkpoints the write-ahead log of a history file from a connection and a
// thread of its own. A checkpoint syncs the log and copies it into the file,
// tens of milliseconds and more on a busy disk; left to the writer, every
// thousandth commit would wait for it, with the instrument and the screen
// waiting behind. With it here the writer's commits only append to the log.
// A crash keeps every commit either way: the log is what holds them.
class HistoryCheckpointer {
public:
    // Log pages after which the writer asks for a checkpoint, SQLite's own
    // automatic threshold: a log of about 4 MB.
    static constexpr int framesPerCheckpoint = 1000;
    // On a disk with less than shortSpaceBytes free a log that size could
    // fill it before its first checkpoint, and recording would stop with
    // the disk full of log: there the writer checkpoints after fewer pages
    // itself, a short wait for a disk that is nearly full anyway.
    static constexpr int framesWhenSpaceIsShort = 64;
    static constexpr unsigned long long shortSpaceBytes = 16ull << 20;
    // A log this many pages long (about 32 MB) has outrun the passive
    // checkpoints, which a reader that always holds a part of it keeps from
    // ever finishing: the writer then folds it in whole and cuts it back,
    // waiting a moment for the readers, so that the log stays bounded
    // whatever the readers do.
    static constexpr int framesForcingFold = 8000;

    // Opens its connection on the file and starts its thread; throws
    // std::system_error when the thread cannot start.
    explicit HistoryCheckpointer(const std::string& path);
    // Stops the thread after the checkpoint under way, if any.
    ~HistoryCheckpointer();
    HistoryCheckpointer(const HistoryCheckpointer&) = delete;
    HistoryCheckpointer& operator=(const HistoryCheckpointer&) = delete;

    // The writer connection's commit hook (sqlite3_wal_hook, context this):
    // asks for a checkpoint once the log holds framesPerCheckpoint pages,
    // never waiting; on a disk short of space it checkpoints itself once the
    // log holds framesWhenSpaceIsShort pages, and once it holds
    // framesForcingFold pages it folds the log in whole.
    static int onCommit(void* checkpointer, sqlite3* db, const char* schema, int frames);

    // Copies the whole log into the file and cuts the log file to nothing,
    // waiting a moment for the readers and for the checkpoint under way, if
    // any; the caller holds the writers back meanwhile. The SQLite status.
    int fold();

    // False when the file could not be opened: nothing is checkpointed here.
    bool ready() const { return db_ != nullptr; }
    // Checkpoints run so far.
    int checkpoints() const { return checkpoints_.load(); }

private:
    void run();
    bool spaceIsShort() const;

    std::filesystem::path folder_;
    sqlite3* db_ = nullptr;
    std::atomic<bool> requested_{false};
    std::atomic<bool> foldRequested_{false};
    // One checkpoint at a time on the connection: the thread's, or a fold
    // asked for from another thread. A second one at once would be refused.
    std::mutex checkpointMutex_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> checkpoints_{0};
    std::thread thread_;
};
