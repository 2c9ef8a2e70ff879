#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Makes the default SQLite file system one that notes when a connection
// first sleeps, which is what a connection inside its busy wait does, for
// the life of the object: a test can act once code it runs is inside that
// wait, whatever the machine's load. Every other call goes to the file
// system that was the default.
class SqliteSleepWatch {
public:
    SqliteSleepWatch() : underlying_(sqlite3_vfs_find(nullptr))
    {
        if (!underlying_)
            return;
        watching_ = *underlying_;
        watching_.zName = "sleep-watch";
        watching_.pNext = nullptr;
        watching_.xSleep = &SqliteSleepWatch::sleep;
        current() = this;
        registered_ = sqlite3_vfs_register(&watching_, 1) == SQLITE_OK;
    }
    ~SqliteSleepWatch()
    {
        if (registered_) {
            sqlite3_vfs_unregister(&watching_);
            sqlite3_vfs_register(underlying_, 1);
        }
        current() = nullptr;
    }
    SqliteSleepWatch(const SqliteSleepWatch&) = delete;
    SqliteSleepWatch& operator=(const SqliteSleepWatch&) = delete;

    bool watching() const { return registered_; }

    // Whether a connection slept within the bound.
    bool waitForSleep(std::chrono::steady_clock::duration bound)
    {
        std::unique_lock lock(mutex_);
        return slept_.wait_for(lock, bound, [this] { return sleeps_ > 0; });
    }

private:
    static SqliteSleepWatch*& current()
    {
        static SqliteSleepWatch* watch = nullptr;
        return watch;
    }

    static int sleep(sqlite3_vfs*, int microseconds)
    {
        SqliteSleepWatch* watch = current();
        {
            const std::lock_guard lock(watch->mutex_);
            ++watch->sleeps_;
        }
        watch->slept_.notify_all();
        return watch->underlying_->xSleep(watch->underlying_, microseconds);
    }

    sqlite3_vfs* underlying_;
    sqlite3_vfs watching_{};
    bool registered_ = false;
    std::mutex mutex_;
    std::condition_variable slept_;
    int sleeps_ = 0;
};
