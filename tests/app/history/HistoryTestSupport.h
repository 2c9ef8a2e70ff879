#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "history/HistorySources.h"
#include "records/CommonSettings.h"
#include "records/HardwareInfo.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"

// A scratch folder for history files, removed with everything in it. It lies
// under the test program's private temporary folder (TMPDIR), which the test
// main removes at the end: a death-test child that ends with _Exit leaves
// its folder there, not in /tmp.
class HistoryScratchFolder {
public:
    HistoryScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "history-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~HistoryScratchFolder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The live records a test handle writes from, with calibrations that make
// stored bytes easy to predict (level = byte).
struct HistoryTestRecords {
    HardwareInfo hardware;
    CommonSettings common;
    SpectrumSettings spectrum;
    PowerSettings power;

    HistoryTestRecords()
    {
        hardware.calibration2p4GHz = {1.0f, 0.0f};
        hardware.calibration5GHz = {1.0f, 0.0f};
        hardware.subGhzCalibration = {1.0f, 0.0f};
        hardware.powerCalibration = {1.0f, 0.0f};
    }
    HistorySources sources() const { return {&hardware, &common, &spectrum, &power}; }
};

// Direct SQL on a history file, for arranging rows a test needs (events with
// chosen timestamps) and for looking at what the code wrote.
class HistorySql {
public:
    explicit HistorySql(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~HistorySql() { sqlite3_close(db_); }
    HistorySql(const HistorySql&) = delete;
    HistorySql& operator=(const HistorySql&) = delete;

    bool run(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Every value of the result as text ("NULL" for a NULL), row by row.
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> result;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            return result;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row.push_back(text ? text : "NULL");
            }
            result.push_back(row);
        }
        sqlite3_finalize(statement);
        return result;
    }

    std::string value(const std::string& sql)
    {
        const auto result = rows(sql);
        return result.empty() || result[0].empty() ? "" : result[0][0];
    }

    void insertEvent(int64_t timestamp, int type, int64_t appState, const std::vector<uint8_t>& data = {})
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) VALUES(?, ?, ?, ?)",
                           -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, timestamp);
        sqlite3_bind_int(statement, 2, type);
        sqlite3_bind_int64(statement, 3, appState);
        if (!data.empty()) {
            sqlite3_bind_blob(statement, 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }

    // count sweeps of `bytes` random bytes each, stamped from firstMs on
    // every stepMs, referring to settings row appState, in one statement.
    bool insertSweeps(int64_t count, int64_t firstMs, int64_t stepMs, int64_t appState, int bytes)
    {
        return run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                   std::to_string(count) +
                   ") INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                   "SELECT " +
                   std::to_string(firstMs) + " + i * " + std::to_string(stepMs) + ", 2, " + std::to_string(appState) +
                   ", randomblob(" + std::to_string(bytes) + ") FROM n;");
    }

private:
    sqlite3* db_ = nullptr;
};
