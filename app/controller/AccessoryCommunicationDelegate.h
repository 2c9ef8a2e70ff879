#pragma once

#include "controller/ConnectionStateMachine.h"
#include "controller/ControllerServices.h"
#include "controller/ControllerSteering.h"
#include "controller/DataLogWriter.h"
#include "controller/DemoReplay.h"
#include "controller/DeviceControllerState.h"
#include "controller/LinkWatch.h"
#include "controller/MeasurementPacketHandler.h"
#include "controller/PacketDataHandler.h"
#include "controller/StreamStartSteps.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AccessoryCommunication;
struct AccessPoint;
class AppState;
class VarnelAccessoryDevice;

// The device controller: knows which instrument is attached, which family
// it belongs to and how far the conversation with it has got. It is the
// façade that the USB link, the menus, the main scene and the tests use. It
// owns the services, the record that every part shares
// (DeviceControllerState) and the parts, each in its own header, which it
// builds in this order from the services and the record, handing each the
// parts it calls:
//
//   part                      its job                              calls
//   DataLogWriter             the CSV data log                     -
//   MeasurementPacketHandler  power and spectrum packets           DataLogWriter
//   PacketDataHandler         reassembly and dispatch of what is   MeasurementPacketHandler
//                             received, discover replies, SSID
//   StreamStartSteps          a stream start's trace, live-history -
//                             and timeline resets
//   DemoReplay                the tick without an instrument,      PacketDataHandler,
//                             owning the demo files and cursors    StreamStartSteps
//   ControllerSteering        the menus' operations                -
//   LinkWatch                 failing reads and a stopped stream   -
//   ConnectionStateMachine    the connection thread's loop and     DemoReplay, StreamStartSteps,
//                             tick with an instrument              DataLogWriter, LinkWatch
//
// None of them holds the delegate. The state machine and the steering
// queue commands through CommandQueue.h; the link callbacks and the state
// machine's replay reset share LinkResets.h. The delegate keeps the link's
// six callbacks, the thread's start and stop, and forwards its public
// operations to the parts.
//
// Threads: the callbacks run on the USB I/O thread; the data handler (and
// the measurement packets and data log under it) on the thread that feeds
// it, the USB I/O thread for an instrument and the connection thread for
// the demo, one at a time under the record's feedMutex; the state machine,
// the demo and the stream-start steps on the connection thread; the
// steering on the main thread. The record is shared by all three with no
// lock around it (see DeviceControllerState.h); each part's header says
// what it touches.
class AccessoryCommunicationDelegate {
public:
    static constexpr uint32_t initialReceiveCapacity = 1000;
    static constexpr int64_t instrumentSilenceBoundMs = ConnectionStateMachine::instrumentSilenceBoundMs;
    // How soon after an instrument was given up a device taken is said to
    // be taken in its place: one plugged in meanwhile is taken at the
    // link's next scan, a tenth of a second later; one plugged in later is
    // a connection of its own.
    static constexpr int64_t takenInPlaceNoteMs = 2000;

    AccessoryCommunicationDelegate();
    explicit AccessoryCommunicationDelegate(ControllerServices services);
    ~AccessoryCommunicationDelegate();
    AccessoryCommunicationDelegate(const AccessoryCommunicationDelegate&) = delete;
    AccessoryCommunicationDelegate& operator=(const AccessoryCommunicationDelegate&) = delete;

    // Binds the six callbacks of the link to this controller.
    void registerCallbacks(AccessoryCommunication& link);

    // USB callbacks, all on the USB I/O thread.
    bool onDeviceFilter(AccessoryCommunication* link, VarnelAccessoryDevice* device);
    void onDeviceConnected(AccessoryCommunication* link, VarnelAccessoryDevice* device);
    void onDeviceDisconnected(AccessoryCommunication* link, VarnelAccessoryDevice* device, int reason);
    void onDeviceOpenFailed(AccessoryCommunication* link, VarnelAccessoryDevice* device, int error);
    // The data handler (PacketDataHandler::onData); the demo replay calls
    // it with a null link and device.
    void onDataReceived(AccessoryCommunication* link, VarnelAccessoryDevice* device, unsigned char* data,
                        unsigned length);
    void onWriteCompleted(AccessoryCommunication* link, VarnelAccessoryDevice* device, int tag, int result);

    // The protocol's description of the instrument; empty without one.
    std::string getDeviceDescription() const;

    bool isDeviceAttached() const;
    LinkState getConnectionState() const;

    // The connection thread, which runs the state machine.
    void startThread();
    void stopThread();
    // One tick without its pacing sleep (ConnectionStateMachine::tick). The
    // thread calls it; tests with the thread stopped call it directly.
    void runTick();

    // Steering, from the menus and the main scene (ControllerSteering).
    void setConnectionState(LinkState state);
    void pauseStreaming();
    void resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints);
    void requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints);
    void requestSettingsChangeWithSsidScan(bool resendSettings, bool clearTraces, bool keepAccessPoints);
    void requestBatteryVoltage();
    void sendSsidScanRequest2p4GHz();
    void sendSsidScanRequest5GHz();
    void sendSsidScanRequestAllChannels();
    void sendStreamControlStop();
    void sendStreamControlStart();

    // The record, for tests.
    DeviceControllerState& controllerState() { return *controller; }
    const DeviceControllerState& controllerState() const { return *controller; }

    // The parts' entry points that tests, the benchmarks and the site
    // report reach through the delegate. Packet types 1 and 5
    // (MeasurementPacketHandler):
    void handlePowerPacket(const unsigned char* packet, int length);
    void handleSpectrumPacket(const unsigned char* packet, int length);
    // The demo path of the tick (DemoReplay::tick), and what it has read.
    void runDemoTick();
    const DemoReplay& demoReplay() const { return demo; }
    // StreamStartSteps::resetLiveHistory.
    bool resetLiveHistory();
    // PacketDataHandler::updateAccessPoints.
    void updateAccessPoints(const std::vector<AccessPoint*>* scanned);

private:
    AppState& appState() const { return *services.appState; }
    // Link callbacks' shared reset; stillConnected for an instrument the
    // link is opening again, whose data log goes on.
    void resetLinkSide(bool stillConnected = false);
    // The link closed an instrument that was connected to open it again
    // (its reads failed with reason, or a reopen was asked): it keeps its
    // place as connected, with no "Connecting…" notice, while it comes back.
    void holdLinkForReopen(int reason);
    // A streaming instrument left the bus (link is the one it left): the
    // link waits for it, holding every other device back, and it keeps its
    // place as connected, its last picture and its data log, with no demo,
    // while it may come back. False when it is not waited for.
    bool holdLinkForReturn(AccessoryCommunication* link);
    // A device taken just after the instrument that left was given up:
    // said, naming both.
    void sayTakenInPlace(const VarnelAccessoryDevice& device);
    // An identified instrument whose stream is in the live history leaves:
    // what it is and when, for its return to go on with that history.
    void noteDeparture();

    // Built in this order, destroyed in the reverse; the thread, started
    // last, is joined before any of them goes.
    ControllerServices services;
    std::unique_ptr<DeviceControllerState> controller;
    DataLogWriter dataLog;
    MeasurementPacketHandler measurements;
    PacketDataHandler dataHandler;
    StreamStartSteps streamStart;
    DemoReplay demo;
    ControllerSteering steering;
    LinkWatch linkWatch;
    ConnectionStateMachine stateMachine;
};
