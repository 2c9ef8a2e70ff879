#pragma once

// What the tests of whole program runs wait for and read back: a condition
// polled with a bound only a run that never gets there reaches, and a
// query of a history file the program writes.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace run_checks {

inline bool waitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The same wait for a condition that `cannotCome` tells will never hold
// (once what makes it has looked and missed): the wait ends then, after one
// last look, instead of at the whole bound.
inline bool waitFor(const std::function<bool()>& condition, const std::function<bool()>& cannotCome)
{
    return waitFor([&] { return condition() || cannotCome(); }) && condition();
}

// The first of a history file's SQL answers as an integer; -1 without one.
// Read through a read-only connection, which neither checkpoints nor
// removes the log of a file another process writes.
inline int64_t firstAnswer(const std::string& path, const char* sql)
{
    int64_t answer = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
            answer = sqlite3_column_int64(query, 0);
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return answer;
}

} // namespace run_checks
