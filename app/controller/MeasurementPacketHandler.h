#pragma once

#include <cstddef>

struct ControllerServices;
class DataLogWriter;
struct DeviceControllerState;

// The measurement packets, which the data handler dispatches: power (type
// 1) and spectrum (type 5). Each is parsed with the record's protocol
// (nothing while the run state drops measurements), its packets gathered in
// the record's assemblies until a trace or sweep is whole, and the result
// put into the application's live traces under their locks, into the live
// history and into the data log, which it opens, continues or closes as the
// data-log state asks. It also keeps the trigger status, the decimation of
// the rolling power view, a single capture's end and the first sweep's
// move to `streaming`.
//
// Only the thread that feeds the data handler calls it (the USB I/O thread,
// or the connection thread for the demo, under the record's feedMutex): the
// assemblies and the decimation counter are that thread's.
class MeasurementPacketHandler {
public:
    MeasurementPacketHandler(const ControllerServices& services, DeviceControllerState& controller,
                             DataLogWriter& dataLog);

    void handlePowerPacket(const unsigned char* packet, int length);
    // An instrument's sweeps (fromDevice) are recorded at most at a few
    // times its own sweep rate; the excess is dropped and said once.
    void handleSpectrumPacket(const unsigned char* packet, int length, bool fromDevice = false);

private:
    // Whether this sweep of the slot is within the instrument's rate.
    bool admitSweep(size_t slot);

    const ControllerServices& services_;
    DeviceControllerState& controller_;
    DataLogWriter& dataLog_;
};
