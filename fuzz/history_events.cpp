// Reads a history file made of the fuzzer's bytes the way replay does:
// open, every event with its data, the rows the events name, windows,
// timestamps and the access-point records. The same bytes are also given to
// the access-point decoder as raw event data.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "history/HistoryDatabase.h"
#include "history/HistoryDatabaseConnection.h"
#include "radio/AccessPoint.h"
#include "records/CommonSettings.h"
#include "records/HardwareInfo.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"

namespace {

void releaseAll(std::vector<AccessPoint*>& records)
{
    for (AccessPoint* record : records) {
        delete record;
    }
    records.clear();
}

void removeFiles(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::remove((path + suffix).c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<AccessPoint*> records;
    HistoryDatabaseConnection::decodeAccessPointList(records, data, static_cast<unsigned>(size));
    releaseAll(records);

    static const std::string path = "/tmp/fuzz-history-" + std::to_string(getpid()) + ".db";
    removeFiles(path);
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    static HardwareInfo hardware;
    static CommonSettings common;
    static SpectrumSettings spectrum;
    static PowerSettings power;
    HistoryDatabase history(HistorySources{&hardware, &common, &spectrum, &power});
    if (history.open(path)) {
        const int64_t earliest = history.earliestTimestamp();
        const int64_t latest = history.latestTimestamp();
        history.readEventsBetween(earliest, latest, true);
        for (const HistoryEvent& event : history.readAllEvents(true)) {
            history.decodeAccessPointEvent(records, event);
            releaseAll(records);
            const AppStateRow state = history.readAppState(event.appStateId);
            history.readHardwareInfo(state.hardwareId);
        }
        history.close();
    }
    removeFiles(path);
    return 0;
}
