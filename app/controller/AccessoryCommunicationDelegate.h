#pragma once

#include "base/Data.h"
#include "controller/DeviceControllerState.h"
#include "protocols/ConfiguredDeviceSecrets.h"
#include "records/ScreenLogLevel.h"
#include "records/SpectrumBand.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AccessoryCommunication;
class AccessoryProtocol;
class AccessoryProtocolSondu25_v2;
struct AccessPoint;
class Analytics;
class AppState;
class ConnectionEnvironment;
class DataLogFile;
class HistoryDatabase;
class SettingsStore;
class VarnelAccessoryDevice;

// What the controller works with. The application passes application();
// tests pass their own state, clock and files, and may keep the thread
// stopped to drive single ticks with runTick().
struct ControllerServices {
    AppState* appState = nullptr;
    Analytics* analytics = nullptr; // null: no usage records
    DataLogFile* dataLog = nullptr;
    SettingsStore* settingsStore = nullptr; // null: the first connection is not recorded
    std::string dataLogDirectory;           // data logs and kept recordings; empty: appDataDirectory()
    std::shared_ptr<ConnectionEnvironment> environment;
    // Where the protocols write their on-screen lines (the access points an
    // SSID scan found); null drops them.
    std::function<void(ScreenLogLevel level, const std::string& line)> screenLog;
    bool startThread = true;

    // The singletons, the settings store and the system environment. The
    // layers above the controller pass what it reaches of them: the main
    // scene's history reload and the on-screen log.
    static ControllerServices
    application(std::function<void()> reloadHistory = {},
                std::function<void(ScreenLogLevel level, const std::string& line)> screenLog = {});
};

// The device controller: knows which instrument is attached, which family
// it belongs to and how far the conversation with it has got. The USB
// link's six callbacks are bound to it; its connection thread runs the
// state machine (and the demo replay without an instrument); menus steer
// it through the operations below.
class AccessoryCommunicationDelegate {
public:
    static constexpr uint32_t initialReceiveCapacity = 1000;
    // How long an instrument may leave the link waiting before it is said
    // not to answer: a slow instrument answers its discover and its
    // authentication well within it.
    static constexpr int64_t instrumentSilenceBoundMs = 15000;

    // Command tags of the write queue.
    enum CommandTag : int {
        tagDiscoverOrStreamControl = 1,
        tagSettings = 2, // also the authentication answer and the battery request
        tagRequest = 3,  // spectrum, power and SSID-scan requests
        tagSecondSsidRequest = 5,
    };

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
    // The data handler: reassembles packets on the sync byte and dispatches
    // them. The demo replay calls it with a null link and device.
    void onDataReceived(AccessoryCommunication* link, VarnelAccessoryDevice* device, unsigned char* data,
                        unsigned length);
    void onWriteCompleted(AccessoryCommunication* link, VarnelAccessoryDevice* device, int tag, int result);

    // The protocol's description of the instrument; empty without one.
    std::string getDeviceDescription() const;

    bool isDeviceAttached() const;
    LinkState getConnectionState() const;
    void setDeviceConnectedFlag(bool connected);
    void closeDataLog();
    void setCountdown(int ticks);
    // With step a non-zero countdown is decremented; true when it is 0
    // before or after the step.
    bool tickCountdown(bool step);

    // The connection thread.
    static void threadEntry(AccessoryCommunicationDelegate* delegate);
    void startThread();
    void stopThread();
    // One tick without its pacing sleep: the replay reset, or the device
    // path with a link and device, else the demo path. The thread calls it;
    // tests with the thread stopped call it directly.
    void runTick();

    // Steering, from the menus and the main scene.
    void setConnectionState(LinkState state);
    void pauseStreaming();
    void resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints);
    void requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints);
    void requestSettingsChangeWithSsidScan(bool resendSettings, bool clearTraces, bool keepAccessPoints);
    void requestBatteryVoltage();

    // One family-10 command sent at once, outside the state machine; only
    // with a link, a device and a protocol that scans for access points.
    void sendSsidScanRequest2p4GHz();
    void sendSsidScanRequest5GHz();
    void sendSsidScanRequestAllChannels();
    void sendStreamControlStop();  // AA 04 06 02
    void sendStreamControlStart(); // AA 04 06 01
    using Family10Builder = std::function<int(AccessoryProtocolSondu25_v2&, uint8_t*, unsigned)>;

    // The data-log writers the packet handling calls. Rows go into the log
    // that openDataLog opened (the services' one); false while it is closed.
    void openDataLog();
    bool writeDataLog(const std::string& text);
    bool isDataLogModeChanged() const;
    std::string buildDataLogHeader(bool withInfoLine, bool spectrum, SpectrumBand band, SubGhzRegion region) const;
    std::string buildDataLogInfoLine() const;
    std::string formatDataLogTimestamp(bool absolute, int64_t offsetMs);
    std::string formatDataLogValues(const float* values, size_t count, unsigned decimals) const;

    // The record and the services, for the packet handling, the demo and
    // tests.
    DeviceControllerState& controllerState() { return *controller; }
    const DeviceControllerState& controllerState() const { return *controller; }
    AppState& appState() const { return *services.appState; }
    // The monotonic clock in milliseconds: every interval the controller
    // measures (scan phases, feeds, queries, trigger quiet time) runs on it,
    // so a wall clock set back holds none of them up.
    int64_t now() const;
    // The wall clock in milliseconds since the Unix epoch, for the timeline.
    int64_t wallClockNow() const;

    // Packet types 1 and 5, called by the data handler (measurement
    // packet handling).
    void handlePowerPacket(const unsigned char* packet, int length);
    void handleSpectrumPacket(const unsigned char* packet, int length);

    // The demo path of the tick (demo replay).
    void runDemoTick();

    // Merges scanned records (which pass to the list) into the access-point
    // list with the current time, under the access-point lock; null does
    // nothing. The running system merges through the replay loader instead.
    void updateAccessPoints(const std::vector<AccessPoint*>* scanned);

    // Steps the live and the demo stream start share.
    // The traces and access points reset under the three locks (keeping
    // the access points when asked), the amplitude axis back to the band
    // (raised to the kept access points), and a clear event recorded.
    void resetTracesForStreamStart();
    // The live history emptied, after what an instrument recorded in it was
    // kept as a capture (said on screen), and the main scene asked to reload
    // it. A recording that could not be kept is not emptied: the history
    // goes on recording after it (said on screen), and its timeline is
    // kept: false then.
    bool resetLiveHistory();
    // Where a stream comes from.
    enum class StreamSource { instrument, demo };
    // At the first stream after the link started over: true, consuming the
    // mark, when it only resumes after a capture's replay with the same kind
    // of source as the live history holds, which then goes on with its
    // earlier events.
    bool resumesLiveHistory(StreamSource source);
    // The five timeline times to now, a 300 s span, following the data.
    void resetTimeline();
    // Settings recorded as a history event when the live history is open.
    void recordSettingsInHistory();
    // Builds a command of size bytes into a malloc'ed buffer and hands it
    // with its ownership to the link's write queue; a failed build (below
    // 1), a size of 0 or a missing link frees it. True when queued.
    bool queueCommand(int size, const std::function<int(uint8_t*, unsigned)>& build, int tag);

private:
    // Data handler parts.
    bool appendReceived(const unsigned char* data, unsigned length);
    void frameReceived(VarnelAccessoryDevice* device);
    void dispatchPacket(AccessoryProtocol& protocol, const unsigned char* packet, int length, bool fromDevice);
    void handleDiscoverReply(AccessoryProtocol& protocol, const unsigned char* packet, int length, bool fromDevice);
    void handleSsidPacket(AccessoryProtocol& protocol, const unsigned char* packet, int length);
    bool createProtocolForReply(const unsigned char* packet, VarnelAccessoryDevice* device);

    // The live history's recording kept as a capture named by the time of
    // its last event, as a crashed session's is, and the live history
    // started again; said on screen either way. False when it could not be
    // kept: the live history then holds it still.
    bool keepInstrumentRecording(HistoryDatabase& history);
    // Where data logs and kept recordings go, ending with "/".
    std::string documentsFolder() const;

    // Link callbacks' shared resets.
    void resetLinkSide();
    void requestBufferResets();
    void clearScanState();
    void closeDataLogAndStop();
    void clearBatteryState();

    // Connection thread parts.
    void threadBody();
    void runReplayReset();
    void runDevicePath();
    void runSsidScanTiming();
    void runBatteryQuery(bool attachedThisTick);
    void runDeviceState();
    void runStreamStart();
    void runStreamingRequests();
    void runWaitingState(LinkState state, LinkState onExpiry);
    // Sends a command with the settings tag and waits for its reply; false
    // when the command could not be built or queued.
    bool sendAndAwait(LinkState sending, LinkState waiting, int size,
                      const std::function<int(uint8_t*, unsigned)>& build);
    bool moveState(LinkState from, LinkState to);
    // Stops the link after a failed authentication, says why on the screen
    // and clears the "Connecting…" notice.
    void haltAuthentication(bool refused);
    // While halted: true until the secrets file named changes, which
    // starts the conversation over.
    bool authenticationStaysHalted();
    // What is missing and where it is set, or that the answer was refused.
    std::string authenticationFailureLine(bool refused) const;
    // An instrument that leaves the link waiting longer than
    // instrumentSilenceBoundMs (no discover reply, one of a family this
    // program does not know, no authentication status) is said once to be
    // silent, on screen and on stderr, and the "Connecting…" notice goes so
    // that the window can be used; the link keeps asking, and an answer
    // that comes later connects as usual.
    void noteInstrumentSilence(bool attachedThisTick);
    // "USB 26ae:000c, bus 1, device 5".
    static std::string usbPlaceOf(const VarnelAccessoryDevice& device);
    void sendSsidScanRequests(AccessoryProtocol& protocol);
    void sendFamily10Command(const Family10Builder& build, int size, bool recordTime);
    void requestChange(bool resendSettings, bool clearTraces, bool keepAccessPoints, bool withSsidScan);

    ControllerServices services;
    DeviceControllerState* controller;
    int64_t tickTime = 0;                  // start of the running tick; connection thread only
    ConfiguredDeviceSecrets deviceSecrets; // connection thread only

public:
    // The demo replay's files and cursors, touched only by the connection
    // thread.
    kite::Data demoPowerData;
    kite::Data demoSsidData;
    kite::Data demoSpectrum24Data;
    kite::Data demoSpectrum5Data;
    kite::Data demoSpectrum6Data;
    kite::Data demoSubGhzData;
    int demoPowerOffset = 0;
    int demoSsidOffset = 0;
    int demoSpectrum24Offset = 0;
    int demoSpectrum5Offset = 0;
    int demoSpectrum6Offset = 0;
    int demoSubGhzOffset = 0;
    int64_t demoLastPowerFeed = 0;
    int64_t demoLastSpectrumFeed = 0;
    int64_t demoSsidPhaseStart = 0;
    int64_t demoLastSsidFeed = 0;
};
