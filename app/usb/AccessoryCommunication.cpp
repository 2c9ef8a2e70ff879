/*
 * Runs the link's I/O thread: without a device it scans and takes the first candidate that passes
 * the filter and opens; with one, a normal turn sends at most one queued write, then reads once.
 * Other threads steer it through atomic flags and the mutex-guarded queue. A failed read lists the
 * devices again to choose between a timed reopen, carried out by later scans, and a report that
 * the device left. stop joins the thread, so a callback running on that thread must not call it.
 */
#include "usb/AccessoryCommunication.h"

#include "records/StateLock.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

AccessoryCommunication::AccessoryCommunication(UsbDeviceContext* context) : context_(context) {}

AccessoryCommunication::~AccessoryCommunication()
{
    // The thread has to end first, as it uses the queue and the callbacks. Writes still queued are
    // then reported with -1 on the destroying thread.
    stop();
    clearWriteQueue(true);
}

void AccessoryCommunication::setConnectionCallbacks(DeviceFilter filter, Connected connected, OpenFailed openFailed,
                                                    Disconnected disconnected)
{
    deviceFilter_ = std::move(filter);
    connected_ = std::move(connected);
    openFailed_ = std::move(openFailed);
    disconnected_ = std::move(disconnected);
}

void AccessoryCommunication::setDataCallbacks(DataReceived dataReceived, WriteCompleted writeCompleted)
{
    dataReceived_ = std::move(dataReceived);
    writeCompleted_ = std::move(writeCompleted);
}

void AccessoryCommunication::start()
{
    // A thread that has ended but was not joined still counts as started, so stop must come before
    // another start.
    if (running_ || thread_.joinable()) {
        return;
    }
    stopRequested_ = false;
    try {
        // Set before the thread exists: set afterwards, it could overwrite the false that a
        // quickly ending ioThreadMain stores.
        running_ = true;
        thread_ = std::thread(&AccessoryCommunication::ioThreadMain, this);
    } catch (const std::system_error&) {
        running_ = false;
    }
}

void AccessoryCommunication::stop()
{
    stopRequested_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool AccessoryCommunication::queueWrite(void* buffer, int length, int tag, bool ownsBuffer)
{
    if (!buffer || length <= 0) {
        return false;
    }
    lockMutexPolling(queueMutex_);
    writeQueue_.push_back({buffer, length, tag, ownsBuffer});
    queueMutex_.unlock();
    return true;
}

// Callbacks run outside the queue mutex so that a callback may queue again.
void AccessoryCommunication::finish(const PendingWrite& write, int result)
{
    if (writeCompleted_) {
        writeCompleted_(this, currentDevice_, write.tag, result);
    }
    if (write.ownsBuffer) {
        std::free(write.buffer);
    }
}

void AccessoryCommunication::clearWriteQueue(bool notify)
{
    lockMutexPolling(queueMutex_);
    std::deque<PendingWrite> discarded;
    // Taking the whole queue in one swap keeps the lock short; a write queued by a callback below
    // lands in the fresh queue and is not discarded here.
    discarded.swap(writeQueue_);
    queueMutex_.unlock();
    for (const PendingWrite& write : discarded) {
        if (notify) {
            finish(write, -1);
        } else if (write.ownsBuffer) {
            std::free(write.buffer);
        }
    }
}

bool AccessoryCommunication::reportConnectedWithoutDevice()
{
    if (connected_) {
        connected_(this, nullptr);
    }
    return true;
}

void AccessoryCommunication::ioThreadMain()
{
    while (!stopRequested_) {
        if (device_) {
            // A drop or a pause wins over a reopen, and exchange clears each request as it is
            // taken, so one request acts once.
            if (dropDevice_.exchange(false) || paused_) {
                dropDevice();
            } else if (reopenDevice_.exchange(false)) {
                closeForReopen(reopenAsked, std::chrono::milliseconds(0));
            } else if (device_->isOpen()) {
                writeOldest(device_.get());
                readOnce(device_.get());
            }
        } else if (!paused_) {
            scanForDevice();
        }
        std::this_thread::sleep_for(device_ ? std::chrono::milliseconds(1) : std::chrono::milliseconds(100));
    }
    // A stop with a device open still reports its disconnection, before the thread ends.
    if (device_) {
        dropDevice();
    }
    running_ = false;
}

void AccessoryCommunication::writeOldest(VarnelAccessoryDevice* device)
{
    lockMutexPolling(queueMutex_);
    if (writeQueue_.empty()) {
        queueMutex_.unlock();
        return;
    }
    // Copied out and unlocked before the transfer, so that queueWrite need not wait while the
    // device is slow to take the data.
    PendingWrite write = writeQueue_.front();
    writeQueue_.pop_front();
    queueMutex_.unlock();

    const auto* bytes = static_cast<const unsigned char*>(write.buffer);
    int offset = 0;
    int result = 0;
    while (offset < write.length) {
        // A short write continues where it ended: of 10 bytes with 4 written, the next call starts
        // at offset 4 with 6 left. A count of 0 ends the loop as -1, or it could spin forever.
        int written = device->write(bytes + offset, write.length - offset, kWriteTimeoutMs);
        if (written <= 0) {
            result = written < 0 ? written : -1;
            break;
        }
        offset += written;
    }
    finish(write, result);
}

void AccessoryCommunication::readOnce(VarnelAccessoryDevice* device)
{
    unsigned char buffer[kReadBufferSize];
    int count = device->read(buffer, kReadBufferSize, kReadTimeoutMs);
    if (count < 0) {
        readFailed(count);
        return;
    }
    if (count > 0) {
        if (dataReceived_) {
            // The data lies in this call's stack buffer, so a receiver that needs it later must
            // copy it.
            dataReceived_(this, device, buffer, static_cast<unsigned>(count));
        }
    }
}

AccessoryCommunication::DevicePlace AccessoryCommunication::placeOf(const VarnelAccessoryDevice& device)
{
    return {device.getVendorId(), device.getProductId(), device.busNumber(), device.deviceAddress()};
}

void AccessoryCommunication::readFailed(int error)
{
    // libusb says NO_DEVICE for a device that reset itself as well as for
    // one unplugged: only the list tells them apart.
    const DevicePlace place = placeOf(*device_);
    std::vector<std::unique_ptr<VarnelAccessoryDevice>> devices;
    const int listed = context_ ? context_->enumerateDevices(devices) : -1;
    // The address is part of the place, so a device that came back under a new address counts as
    // gone, as does any device when the listing fails or is empty.
    const bool stillListed =
        listed > 0 && std::any_of(devices.begin(), devices.end(), [&](const auto& d) { return placeOf(*d) == place; });
    if (!stillListed) {
        reopen_.reset();
        dropDevice(&devices);
        return;
    }
    // Reads that fail again after a reopen wait longer each time, though
    // the handshake's replies came; a reopen that brought a stream starts
    // the pauses over.
    std::chrono::milliseconds delay = kFirstReopenDelay;
    // reopen_ outlives a successful open so that its delay can be read here. Failures without a
    // stream between them wait 1000, 2000, 4000, 8000 and then 8000 ms again.
    if (reopen_ && reopen_->place == place && !streamedSinceOpen_) {
        delay = std::min(reopen_->delay * 2, kLongestReopenDelay);
    }
    closeForReopen(error, delay);
}

void AccessoryCommunication::closeForReopen(int reason, std::chrono::milliseconds delay)
{
    const DevicePlace place = placeOf(*device_);
    // A requested reopen is due at once (delay 0) but stores 1000 ms; doubling a stored 0 would
    // never make a pause. If its first open fails, the next try waits 2000 ms.
    reopen_ = Reopen{place, clock_() + delay, std::max(delay, kFirstReopenDelay)};
    if (disconnected_) {
        // Reported while the device object still exists, since the callback receives it; it is
        // destroyed only afterwards.
        disconnected_(this, device_.get(), reason);
    }
    currentDevice_ = nullptr;
    device_.reset();
}

bool AccessoryCommunication::reopenWaits(VarnelAccessoryDevice& candidate) const
{
    if (!reopen_) {
        return false;
    }
    return placeOf(candidate) != reopen_->place || clock_() < reopen_->due;
}

bool AccessoryCommunication::heldBack(const VarnelAccessoryDevice& candidate) const
{
    return returnAwaited_ && std::find(heldBack_.begin(), heldBack_.end(), placeOf(candidate)) != heldBack_.end();
}

bool AccessoryCommunication::awaitReturn()
{
    // departing_ is set only around the callback in reportLeftTheBus, so a call made at another
    // time, or during a plain drop, gives false and changes nothing.
    if (!departing_) {
        return false;
    }
    returnAwaited_ = true;
    return true;
}

void AccessoryCommunication::reportLeftTheBus(const std::vector<std::unique_ptr<VarnelAccessoryDevice>>& listed,
                                              VarnelAccessoryDevice* device)
{
    // The device that left is not among them: back at any address, it is
    // taken again; so is one plugged in while the controller waits.
    heldBack_.clear();
    for (const auto& other : listed) {
        heldBack_.push_back(placeOf(*other));
    }
    // An earlier wait is ended before the callback, because the callback may start a new one
    // through awaitReturn; resetting it afterwards would undo that.
    returnAwaited_ = false;
    departing_ = true;
    if (disconnected_) {
        disconnected_(this, device, deviceGone);
    }
    departing_ = false;
}

void AccessoryCommunication::scanForDevice()
{
    std::vector<std::unique_ptr<VarnelAccessoryDevice>> devices;
    const int listed = context_ ? context_->enumerateDevices(devices) : -1;
    // An empty list returns early below, without reaching the assignment that replaces refused_,
    // so it is cleared here.
    if (listed == 0) {
        refused_.clear();
    }
    // A failed listing (-1) proves nothing about the device, so the reopen stays pending; an empty
    // list does mean it left.
    if (listed >= 0 && reopen_ &&
        std::none_of(devices.begin(), devices.end(), [&](const auto& d) { return placeOf(*d) == reopen_->place; })) {
        // The device being reopened was unplugged meanwhile.
        reopen_.reset();
        reportLeftTheBus(devices, nullptr);
    }
    if (listed <= 0 || !deviceFilter_) {
        return;
    }
    std::vector<RefusedDevice> stillRefused;
    for (std::unique_ptr<VarnelAccessoryDevice>& candidate : devices) {
        // The filter comes last, so it is not asked about a device that must wait anyway.
        if (reopenWaits(*candidate) || heldBack(*candidate) || !deviceFilter_(this, candidate.get())) {
            continue;
        }
        int result = candidate->open();
        if (result == 0) {
            returnAwaited_ = false;
            heldBack_.clear();
            streamedSinceOpen_ = false;
            device_ = std::move(candidate);
            // Set before the callback and before any write, as finish hands this pointer to
            // writeCompleted_.
            currentDevice_ = device_.get();
            if (connected_) {
                connected_(this, device_.get());
            }
            return;
        }
        // A device being reopened that will not open waits longer each
        // time, as one whose reads fail does.
        if (reopen_ && placeOf(*candidate) == reopen_->place) {
            reopen_->delay = std::min(reopen_->delay * 2, kLongestReopenDelay);
            reopen_->due = clock_() + reopen_->delay;
        }
        // Tried again at every scan (a udev rule installed meanwhile opens
        // it), reported once each time it is plugged in or its reason
        // changes.
        const RefusedDevice refused{candidate->busNumber(), candidate->deviceAddress(), result};
        stillRefused.push_back(refused);
        const bool known = std::find(refused_.begin(), refused_.end(), refused) != refused_.end();
        if (!known && openFailed_) {
            openFailed_(this, candidate.get(), result);
        }
    }
    // Replacing the list forgets devices that did not fail in this scan, so one unplugged and
    // plugged in again is reported anew.
    refused_ = std::move(stillRefused);
}

void AccessoryCommunication::dropDevice(const std::vector<std::unique_ptr<VarnelAccessoryDevice>>* listedWithout)
{
    // Only the branch with a list lets the callback await a return; both report deviceGone.
    if (listedWithout) {
        reportLeftTheBus(*listedWithout, device_.get());
    } else if (disconnected_) {
        disconnected_(this, device_.get(), deviceGone);
    }
    currentDevice_ = nullptr;
    device_.reset();
}
