#pragma once

#include "usb/UsbDeviceContext.h"
#include "usb/VarnelAccessoryDevice.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The USB link: one thread that finds an instrument, opens it, writes the
// queued commands and reads whatever the instrument sends. It knows nothing
// of the protocol and reports everything through callbacks, all of which run
// on the I/O thread. A device that cannot be opened is tried again at every
// scan and reported once for each time it is plugged in.
//
// A read that fails while the device is still listed (a worn cable, an
// endpoint that stays halted) is not a device gone: the link closes it and
// opens the same device again after a pause that grows from 1 s to 8 s
// while the reads keep failing, and starts again at 1 s once the open
// brought a stream (noteStreamed): a reopen whose handshake works while its
// stream fails is no recovery.
// Reopening without a pause would open it again every few hundred
// milliseconds, each time a new connection. While a reopen is pending no
// other device is taken: the data would silently come from another
// analyzer.
//
// A device that leaves the list is reported gone; the controller may then
// wait for it to come back (awaitReturn), at any address: meanwhile every
// other device that was listed as it left is held back, until the wait ends
// (endReturnWait) or a device is taken.
class AccessoryCommunication {
public:
    using DeviceFilter = std::function<bool(AccessoryCommunication*, VarnelAccessoryDevice*)>;
    using Connected = std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*)>;
    using OpenFailed = std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*, int)>;
    // reason: deviceGone when the device left the list or was dropped (a
    // null device: the device being reopened left the list); reopenAsked
    // when requestReopen closed it; otherwise the (negative) USB error its
    // reads failed with, the device still listed: it is opened again.
    using Disconnected = std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*, int reason)>;
    using DataReceived =
        std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*, unsigned char* data, unsigned length)>;
    // result 0: written; the transfer's (negative) USB error when it
    // failed, -1 when it wrote nothing more or was discarded.
    using WriteCompleted = std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*, int tag, int result)>;

    static constexpr int kReadBufferSize = 20000;
    static constexpr unsigned kReadTimeoutMs = 300;
    static constexpr unsigned kWriteTimeoutMs = 1000;
    static constexpr int deviceGone = 0;
    static constexpr int reopenAsked = 1;
    static constexpr std::chrono::milliseconds kFirstReopenDelay{1000};
    static constexpr std::chrono::milliseconds kLongestReopenDelay{8000};

    explicit AccessoryCommunication(UsbDeviceContext* context = UsbDeviceContext::getInstance());
    ~AccessoryCommunication();
    AccessoryCommunication(const AccessoryCommunication&) = delete;
    AccessoryCommunication& operator=(const AccessoryCommunication&) = delete;

    // Set before start; an empty callback is not called.
    void setConnectionCallbacks(DeviceFilter filter, Connected connected, OpenFailed openFailed,
                                Disconnected disconnected);
    void setDataCallbacks(DataReceived dataReceived, WriteCompleted writeCompleted);
    // The clock the reopen pauses are timed on (steady_clock's by default);
    // set before start.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    void start();
    void stop();
    bool isRunning() const { return running_; }

    // Queues a write for the open device, or the next one to open. A null
    // buffer or a length of 0 or less queues nothing and gives false; the
    // caller keeps the buffer. With ownsBuffer the buffer came from malloc
    // and is freed once its write has ended.
    bool queueWrite(void* buffer, int length, int tag, bool ownsBuffer);
    // Discards every queued write, reporting each as failed when notify is set.
    void clearWriteQueue(bool notify);

    // A paused link closes the instrument and opens it again when resumed.
    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }
    void requestDisconnect() { dropDevice_ = true; }
    // Closes the open device and opens it again at once, for an instrument
    // that stopped sending; the disconnection is reported as reopenAsked.
    void requestReopen() { reopenDevice_ = true; }
    bool reportConnectedWithoutDevice();
    // The open device streams (a sweep, power trace or access points came):
    // its next failure starts the reopen pauses over. Any thread.
    void noteStreamed() { streamedSinceOpen_ = true; }
    // Called from the disconnected callback: true when the device reported
    // gone left the list (not a drop asked for: a pause, a disconnect, the
    // link's stop), and the link then holds back the devices listed with
    // it until endReturnWait or until it takes a device (the one that
    // came back, or one plugged in meanwhile).
    bool awaitReturn();
    // The controller gave up waiting for the device that left: the others
    // may be taken again. Any thread.
    void endReturnWait() { returnAwaited_ = false; }

private:
    // A device whose open failed, and why: reported again only once it has
    // left the list (unplugged) or fails for another reason.
    struct RefusedDevice {
        int bus;
        int address;
        int error;
        bool operator==(const RefusedDevice&) const = default;
    };

    // Where a device sits and what it is: the device a reopen waits for.
    struct DevicePlace {
        int vendorId;
        int productId;
        int bus;
        int address;
        bool operator==(const DevicePlace&) const = default;
    };
    struct Reopen {
        DevicePlace place;
        std::chrono::steady_clock::time_point due;
        std::chrono::milliseconds delay;
    };

    struct PendingWrite {
        void* buffer;
        int length;
        int tag;
        bool ownsBuffer;
    };

    void ioThreadMain();
    void writeOldest(VarnelAccessoryDevice* device);
    void readOnce(VarnelAccessoryDevice* device);
    void scanForDevice();
    // Closes the open device and reports it gone; with the list that no
    // longer holds it, as a device that left the bus.
    void dropDevice(const std::vector<std::unique_ptr<VarnelAccessoryDevice>>* listedWithout = nullptr);
    // The devices listed as the open device left, reported gone: held back
    // while the controller waits for it.
    void reportLeftTheBus(const std::vector<std::unique_ptr<VarnelAccessoryDevice>>& listed,
                          VarnelAccessoryDevice* device);
    // Whether a return is awaited and the candidate was listed as the
    // device left.
    bool heldBack(const VarnelAccessoryDevice& candidate) const;
    // A failed read: the device closed, and opened again later when it is
    // still listed, else dropped as gone.
    void readFailed(int error);
    // Closes the open device to open it again after delay, reporting reason.
    void closeForReopen(int reason, std::chrono::milliseconds delay);
    // Whether the listed device may not be opened now: while a reopen is
    // pending, any other device, and the one it waits for until its time.
    bool reopenWaits(VarnelAccessoryDevice& candidate) const;
    static DevicePlace placeOf(const VarnelAccessoryDevice& device);
    void finish(const PendingWrite& write, int result);

    UsbDeviceContext* context_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> dropDevice_{false};
    std::atomic<bool> reopenDevice_{false};
    std::optional<Reopen> reopen_; // I/O thread only
    std::atomic<bool> streamedSinceOpen_{false};
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::unique_ptr<VarnelAccessoryDevice> device_;
    std::vector<RefusedDevice> refused_; // I/O thread only
    std::vector<DevicePlace> heldBack_;  // I/O thread only
    bool departing_ = false;             // I/O thread only: in the callback of a device that left
    std::atomic<bool> returnAwaited_{false};
    std::atomic<VarnelAccessoryDevice*> currentDevice_{nullptr};

    DeviceFilter deviceFilter_;
    Connected connected_;
    OpenFailed openFailed_;
    Disconnected disconnected_;
    DataReceived dataReceived_;
    WriteCompleted writeCompleted_;

    std::mutex queueMutex_;
    std::deque<PendingWrite> writeQueue_;
};
