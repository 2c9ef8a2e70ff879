#pragma once

#include "usb/UsbDeviceContext.h"
#include "usb/VarnelAccessoryDevice.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The USB link: one thread that finds an instrument, opens it, writes the
// queued commands and reads whatever the instrument sends. It knows nothing
// of the protocol and reports everything through callbacks, all of which run
// on the I/O thread. A device that cannot be opened is tried again at every
// scan and reported once for each time it is plugged in.
class AccessoryCommunication {
public:
    using DeviceFilter = std::function<bool(AccessoryCommunication*, VarnelAccessoryDevice*)>;
    using Connected = std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*)>;
    using OpenFailed = std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*, int)>;
    using Disconnected = std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*, int)>;
    using DataReceived =
        std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*, unsigned char* data, unsigned length)>;
    // result 0: written; -1: failed or discarded.
    using WriteCompleted = std::function<void(AccessoryCommunication*, VarnelAccessoryDevice*, int tag, int result)>;

    static constexpr int kReadBufferSize = 20000;
    static constexpr unsigned kReadTimeoutMs = 300;
    static constexpr unsigned kWriteTimeoutMs = 1000;

    explicit AccessoryCommunication(UsbDeviceContext* context = UsbDeviceContext::getInstance());
    ~AccessoryCommunication();
    AccessoryCommunication(const AccessoryCommunication&) = delete;
    AccessoryCommunication& operator=(const AccessoryCommunication&) = delete;

    // Set before start; an empty callback is not called.
    void setConnectionCallbacks(DeviceFilter filter, Connected connected, OpenFailed openFailed,
                                Disconnected disconnected);
    void setDataCallbacks(DataReceived dataReceived, WriteCompleted writeCompleted);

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
    bool reportConnectedWithoutDevice();

private:
    // A device whose open failed, and why: reported again only once it has
    // left the list (unplugged) or fails for another reason.
    struct RefusedDevice {
        int bus;
        int address;
        int error;
        bool operator==(const RefusedDevice&) const = default;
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
    void dropDevice();
    void finish(const PendingWrite& write, int result);

    UsbDeviceContext* context_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> dropDevice_{false};
    std::unique_ptr<VarnelAccessoryDevice> device_;
    std::vector<RefusedDevice> refused_; // I/O thread only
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
