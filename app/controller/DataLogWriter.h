#pragma once

#include "records/SpectrumBand.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct ControllerServices;
struct DeviceControllerState;

// The CSV data log as the measurement packet handling writes it: the file
// is the services' DataLogFile, opened in the documents folder; its start
// time (dataLogTime) and the kind of the last data block (lastDataBlockKind)
// are in the record. The measurement packet handling opens, writes and
// closes it on the thread that feeds the data handler; the link callbacks
// (USB I/O thread) and the replay reset (connection thread) close it. The
// file holds its own lock for each call, and the record's fields are
// atomics.
class DataLogWriter {
public:
    DataLogWriter(const ControllerServices& services, DeviceControllerState& controller);

    // Opens a new log unless one is open, and starts its clock.
    void open();
    // Closes the log, if any, and stops its clock.
    void close();
    // Closes the log and sets the application's data-log state to idle, as
    // a link that goes away or starts over does.
    void closeAndStop();
    // Rows go into the log that open() opened; false while it is closed.
    bool write(const std::string& text);
    // True when the settings now ask for another kind of data block than
    // the last one written.
    bool isModeChanged() const;
    std::string buildHeader(bool withInfoLine, bool spectrum, SpectrumBand band, SubGhzRegion region) const;
    std::string buildInfoLine() const;
    std::string formatTimestamp(bool absolute, int64_t offsetMs);
    std::string formatValues(const float* values, size_t count, unsigned decimals) const;

private:
    const ControllerServices& services_;
    DeviceControllerState& controller_;
};
