#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryEvent.h"
#include "history/HistoryRows.h"
#include "history/HistorySources.h"

struct AccessPoint;

// The thread-safe handle on one history file: the device threads append
// events, the replay loader reads windows, the main thread prunes, opens
// captures and exports ranges, all at once. One mutex per handle serialises
// them; it is always the innermost lock (callers may hold the application
// state's locks, the handle never takes one). Every operation on a handle
// without a file does nothing or returns its empty value.
class HistoryDatabase {
public:
    // Rows and quantisation follow the application state's records.
    HistoryDatabase();
    explicit HistoryDatabase(HistorySources sources);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Without the mutex: the device threads test it before every write.
    bool isOpen() const;
    std::string path() const;

    // Replaces any file at the path with a new, reset history file.
    bool create(const std::string& path);
    // Opens an existing history file, for replaying a capture.
    bool open(const std::string& path);
    void close();

    // Writes the events of fromMs..toMs (all when either is negative) and
    // the rows they refer to into a new capture file. Holds the mutex for
    // the whole copy, so writes to this file wait until it ends.
    bool exportRange(const std::string& destinationPath, int64_t fromMs, int64_t toMs);

    void reset();
    void insertHardwareInfo();
    void insertAppState(bool logEvent);
    void insertClearEvent();
    void insertSpectrumEvent(const float* levels, int count, int bandCode);
    void insertPowerEvent(const float* samples, int count, int flag);
    void insertAccessPointEvent(const std::vector<AccessPoint*>& accessPoints);
    void deleteEvents(int64_t fromMs, int64_t toMs);

    int64_t latestTimestamp();
    int64_t earliestTimestamp();
    HardwareInfoRow readHardwareInfo(int64_t id);
    AppStateRow readAppState(int64_t id);
    std::vector<HistoryEvent> readEventsBetween(int64_t fromMs, int64_t toMs, bool withData);
    std::vector<HistoryEvent> readAllEvents(bool withData);
    // Appends the records of an access-point event, stamped with its time;
    // the caller owns them.
    void decodeAccessPointEvent(std::vector<AccessPoint*>& out, const HistoryEvent& event);

private:
    // Create (fresh) or open: false when a file is already open.
    bool connect(const std::string& path, bool fresh);

    struct State;
    std::unique_ptr<State> state_;
};
