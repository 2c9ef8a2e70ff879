#pragma once

#include "controller/InstrumentChecks.h"
#include "controller/LinkState.h"
#include "controller/PacketAssembly.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AccessoryCommunication;
class AccessoryProtocol;
class VarnelAccessoryDevice;

// The device controller's record, shared by the USB I/O thread (callbacks
// and data handler), the connection thread (state machine and demo) and
// the main thread (steering operations) with no lock around it: every
// state, flag, counter and time is an atomic read and written whole. The receive
// buffer and the assemblies belong to the thread that feeds the data
// handler; other threads ask for their reset through resetReceiveBuffer
// and resetAssemblies instead of touching them.
struct DeviceControllerState {
    std::atomic<AccessoryCommunication*> communication{nullptr}; // null when no device
    std::atomic<VarnelAccessoryDevice*> device{nullptr};         // null when no device
    std::atomic<LinkState> state{LinkState::awaitingDiscoverReply};

    std::thread thread; // the connection thread (joinable)
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> threadStopRequested{false};
    std::atomic<bool> newlyAttached{false};
    std::atomic<bool> identified{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> spectrumRequestPending{false};
    std::atomic<int> countdown{0};

    // The pending-change protocol.
    std::atomic<bool> changePending{false};
    std::atomic<bool> resendSettings{false};
    std::atomic<bool> ssidScanActive{false};
    std::atomic<bool> clearTracesOnStart{false};
    std::atomic<bool> keepAccessPoints{false};

    std::atomic<bool> resetReceiveBuffer{false};
    std::atomic<bool> forceSsidScan{false};
    std::atomic<bool> firstStreamAfterConnect{false};
    // Set while a capture replays (the link starts over at every tick): the
    // first stream after it resumes the live history instead of a new one.
    std::atomic<bool> resumeAfterReplay{false};
    // The live history holds what an instrument measured since its last
    // reset, which the next reset first keeps as a capture.
    std::atomic<bool> instrumentRecorded{false};
    // The instrument could not be authenticated (no secrets, a file that
    // gives none, an answer refused): the link waits, without a command,
    // until it is plugged in again or the secrets file named changes.
    std::atomic<bool> authenticationHalted{false};
    // The last tick at which the link awaited nothing of the instrument (it
    // was attached, ready, halted or replaying), and whether the instrument
    // was said to be silent since: connection thread only.
    std::atomic<int64_t> awaitingAnswerSince{0};
    std::atomic<bool> silenceReported{false};
    // The link reopens an instrument whose reads failed while it stayed
    // plugged in: the window stays usable (no "Connecting…" notice), the
    // demo waits, and the instrument keeps its place as connected.
    std::atomic<bool> linkReopening{false};
    // The stream's watch: when the instrument last sent a sweep, power
    // trace or access points (monotonic; 0: not since the watch began), the
    // interval at which it sends them, and, on the connection thread, when
    // the watched wait began, whether its failure was said, and the next
    // time the link asks again and how often it has.
    std::atomic<int64_t> lastStreamDataAt{0};
    std::atomic<int64_t> streamPeriodMs{0};
    // A change the link asked of the instrument (settings, a scan phase)
    // that waits for its acknowledgements and the first sweep of the new
    // settings: the old stream's sweeps meanwhile show nothing of it. When
    // the instrument last answered a command the link waited for.
    std::atomic<bool> changeAwaited{false};
    std::atomic<int64_t> lastAnswerAt{0};
    std::atomic<int64_t> streamWatchSince{0};
    std::atomic<bool> stallReported{false};
    std::atomic<int64_t> nextStallRequestAt{0};
    std::atomic<int> stallRequests{0};
    // A line said that the link is in trouble (reads or writes failing, a
    // stream stopped, a change not taken, a reply refused), stamped at each
    // failure, and when the stream that followed the last failure began:
    // the line goes once that stream has held for a while.
    std::atomic<bool> linkTroubleShown{false};
    std::atomic<int64_t> linkTroubleSince{0};
    std::atomic<int64_t> streamHeldSince{0};
    // The instrument that last left while its recording was in the live
    // history (its family and identity) and when it left, for a stream of
    // the same instrument to go on with that history.
    std::string departedInstrument;
    std::atomic<int64_t> departedAt{0};
    mutable std::mutex departureMutex;
    // A streaming instrument left the bus and the link waits for it to come
    // back (departedFrom, departedAt) for StreamStartSteps::reconnectionBoundMs:
    // meanwhile no demo runs, the views keep its last picture, its data log
    // stays open and no other device is taken. Set by the USB I/O thread;
    // ended by the connection thread, at the stream start of the device
    // that came back, past the bound, or when a replay or a restart is
    // asked for (giveUpReturnAsked, from the steering).
    std::atomic<bool> awaitingReturn{false};
    std::atomic<bool> giveUpReturnAsked{false};
    std::atomic<AccessoryCommunication*> departedFrom{nullptr};
    // Where the instrument given up sat and when it was given up, for the
    // line that names the device taken in its place (under departureMutex).
    std::string abandonedPlace;
    std::atomic<int64_t> abandonedAt{0};
    // Where the attached instrument sits ("USB 26ae:000c, bus 1, device
    // 5"), written when it is attached, for the lines that name it.
    std::string usbPlace;
    mutable std::mutex usbPlaceMutex;
    std::string currentUsbPlace() const
    {
        std::lock_guard<std::mutex> lock(usbPlaceMutex);
        return usbPlace;
    }
    // A discover reply the link cannot take, found by the I/O thread: one
    // of a family this program does not know, or one whose calibration
    // cannot turn the instrument's bytes into levels. The connection thread
    // says it once per plug-in (refusalSaid); the link keeps asking, and a
    // reply that can be taken connects as usual.
    RefusedReply refusedReply;
    std::mutex refusedReplyMutex;
    std::atomic<bool> refusalSaid{false};
    // How often a refused instrument was asked again since it was plugged
    // in: each ask waits longer. Connection thread only.
    std::atomic<int> refusedAsks{0};
    // The spectrum sweeps an instrument sends beyond what it can measure
    // are not recorded: the I/O thread's bound, started again with every
    // discover reply taken, and whether the excess was said.
    SweepRateBound sweepRate;
    std::atomic<bool> floodSaid{false};
    // This record's times are on the monotonic clock (ControllerServices::now()).
    std::atomic<int64_t> scanPhaseStart{0};
    std::atomic<int64_t> lastTriggerTime{0};
    std::atomic<int64_t> lastSsidPacketTime{0};

    // Reassembly of the byte stream; receiveCapacity is receiveBuffer's size.
    std::vector<unsigned char> receiveBuffer;
    uint32_t receiveCapacity = 0;
    uint32_t receiveLength = 0;

    std::atomic<uint32_t> ssidPacketCount{0};
    std::atomic<uint32_t> streamStartCount{0};

    // The family's protocol, replaced by the data handler on a discover
    // reply while the connection thread may be building a command with
    // the old one: read it through currentProtocol() and keep the copy for
    // as long as it is used.
    std::shared_ptr<AccessoryProtocol> protocol;

    PacketAssembly powerAssembly;
    PacketAssembly subGhzAssembly;
    PacketAssembly band24Assembly;
    PacketAssembly band5Assembly;
    PacketAssembly band6Assembly;
    int powerDecimationCountdown = 0;

    std::atomic<bool> ssidRequestOutstanding{false};
    std::atomic<bool> dataLogHeaderPending{false};
    std::atomic<int> lastDataBlockKind{0};
    std::atomic<int64_t> dataLogTime{0}; // log start (monotonic); 0 while no log runs
    std::atomic<int64_t> ssidRequestTime{0};
    std::atomic<int64_t> lastBatteryQueryTime{0}; // 0 = never

    // The next data handler call empties the five assemblies and
    // powerDecimationCountdown before it frames anything.
    std::atomic<bool> resetAssemblies{false};
    mutable std::mutex protocolMutex;
    // Held by each call of the data handler: the demo feeds it on the
    // connection thread, and an instrument plugged in meanwhile feeds it
    // on the USB I/O thread.
    std::mutex feedMutex;
    // Held by the steering operations and by the connection thread while
    // it settles a pending change, so that a change requested at that
    // moment is neither lost nor taken twice.
    std::mutex steeringMutex;

    std::shared_ptr<AccessoryProtocol> currentProtocol() const
    {
        std::lock_guard<std::mutex> lock(protocolMutex);
        return protocol;
    }
    void replaceProtocol(std::shared_ptr<AccessoryProtocol> next)
    {
        std::lock_guard<std::mutex> lock(protocolMutex);
        protocol.swap(next);
    }
    // Asks the next data handler call to empty the receive buffer and the
    // assemblies; any thread.
    void requestBufferResets()
    {
        resetReceiveBuffer = true;
        resetAssemblies = true;
    }
    // The five assemblies and the decimation counter, emptied at once;
    // only the feeding thread calls it.
    void clearAssemblies()
    {
        powerAssembly.clear();
        subGhzAssembly.clear();
        band24Assembly.clear();
        band5Assembly.clear();
        band6Assembly.clear();
        powerDecimationCountdown = 0;
    }
};
