#pragma once

#include "base/Data.h"

#include <cstdint>

struct ControllerServices;
struct DemoModel;
struct DeviceControllerState;
class PacketDataHandler;
class StreamStartSteps;

// The demo path of the connection tick: without an instrument, the packet
// files of the demo model the settings name go through the same states and
// the same data handler as a real instrument's replies and stream. It owns
// what it has read of the files and the cursors into them; the stream start
// shares its steps with the state machine's.
//
// Only the connection thread runs it (tests with the thread stopped call
// tick() directly), and only it touches the files and cursors; what it feeds
// goes through the data handler under the record's feedMutex, as an
// instrument plugged in meanwhile feeds it on the USB I/O thread.
class DemoReplay {
public:
    // One recorded file: its bytes, read when first fed, and where the next
    // chunk starts.
    struct File {
        kite::Data data;
        int offset = 0;
    };
    // The files a stream reads, each from its start again at every stream
    // start, and when each kind was last fed (monotonic; 0: not yet).
    struct Feeds {
        File power;
        File ssid;
        File spectrum24;
        File spectrum5;
        File spectrum6;
        File subGhz;
        int64_t lastPowerFeed = 0;
        int64_t lastSpectrumFeed = 0;
        int64_t ssidPhaseStart = 0;
        int64_t lastSsidFeed = 0;
    };

    DemoReplay(const ControllerServices& services, DeviceControllerState& controller, PacketDataHandler& dataHandler,
               StreamStartSteps& streamStart);

    // One tick of the demo: no SSID scan pending, then, when the settings
    // name a demo model, the step of the link's state that the demo plays
    // (discover and settings replies from their files, the stream's chunks
    // at the instrument's periods).
    void tick();

    // For tests: what has been read and fed so far.
    const Feeds& feeds() const { return feeds_; }

private:
    // One tick's work for one model, defined with the tick.
    class Tick;

    const ControllerServices& services_;
    DeviceControllerState& controller_;
    PacketDataHandler& dataHandler_;
    StreamStartSteps& streamStart_;
    Feeds feeds_;
};
