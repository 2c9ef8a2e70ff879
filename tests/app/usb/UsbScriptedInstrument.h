#pragma once

#include "usb/UsbBackend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A scripted instrument behind the USB seam. The test decides what is
// attached, how opening goes and what each read gives; the instrument
// records what was written and how often halts were cleared. Safe to inspect
// from the test thread while the I/O thread runs.
struct ScriptedRead {
    int result = UsbSuccess;
    std::vector<unsigned char> bytes;
};

struct ScriptedInstrument {
    mutable std::mutex mutex;
    UsbDescriptor descriptor{0x26AE, 7, 1, 2, 3};
    int descriptorResult = UsbSuccess;
    UsbOpenResult openResult;
    std::deque<ScriptedRead> reads;
    std::deque<int> writeResults; // per transfer; empty: the whole buffer is written
    int failWrites = UsbSuccess;  // an error: every transfer out fails with it
    std::vector<unsigned char> written;
    bool attached = true;
    bool unplugged = false;
    // Where it sits on the bus; a device that comes back takes a new address.
    int bus = 1;
    int address = 5;
    int opens = 0;
    int closes = 0;
    int clearHalts = 0;
    int readCalls = 0;
    std::vector<unsigned char> inEndpoints;
    // Called with each chunk written, under the mutex, so that it can
    // queue the instrument's answer straight into reads.
    std::function<void(ScriptedInstrument&, const unsigned char* bytes, int length)> onWrite;

    void queueRead(int result, std::vector<unsigned char> bytes = {})
    {
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back({result, std::move(bytes)});
    }
    void unplug()
    {
        std::lock_guard<std::mutex> lock(mutex);
        unplugged = true;
        attached = false;
    }
    // Plugged in again, at the address the bus gives it.
    void plugBackAt(int newAddress)
    {
        std::lock_guard<std::mutex> lock(mutex);
        unplugged = false;
        attached = true;
        address = newAddress;
    }
    template <typename F>
    auto with(F f) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return f();
    }
};

class ScriptedHandle : public UsbHandle {
public:
    explicit ScriptedHandle(std::shared_ptr<ScriptedInstrument> instrument) : instrument_(std::move(instrument)) {}
    ~ScriptedHandle() override
    {
        std::lock_guard<std::mutex> lock(instrument_->mutex);
        ++instrument_->closes;
    }

    int stringDescriptor(int index, unsigned char* buffer, int length) override
    {
        int n = std::min(length, 4);
        std::memcpy(buffer, "SN01", n);
        return index > 0 ? n : UsbErrorIo;
    }

    int bulkTransfer(unsigned char endpoint, unsigned char* data, int length, int* transferred, unsigned) override
    {
        bool idle = false;
        int result = UsbSuccess;
        {
            std::lock_guard<std::mutex> lock(instrument_->mutex);
            ScriptedInstrument& s = *instrument_;
            if (s.unplugged) {
                return UsbErrorNoDevice;
            }
            if (endpoint & 0x80) {
                ++s.readCalls;
                s.inEndpoints.push_back(endpoint);
                if (s.reads.empty()) {
                    *transferred = 0;
                    idle = true;
                    result = UsbErrorTimeout;
                } else {
                    ScriptedRead r = std::move(s.reads.front());
                    s.reads.pop_front();
                    int n = std::min<int>(length, static_cast<int>(r.bytes.size()));
                    if (n > 0) {
                        std::memcpy(data, r.bytes.data(), n);
                    }
                    *transferred = n;
                    result = r.result;
                }
            } else {
                int n = length;
                if (s.failWrites != UsbSuccess) {
                    return s.failWrites;
                }
                if (!s.writeResults.empty()) {
                    n = s.writeResults.front();
                    s.writeResults.pop_front();
                }
                if (n < 0) {
                    return n;
                }
                n = std::min(n, length);
                s.written.insert(s.written.end(), data, data + n);
                if (s.onWrite) {
                    s.onWrite(s, data, n);
                }
                *transferred = n;
            }
        }
        // A real read blocks until its time-out; a short pause keeps the
        // scripted one from spinning.
        if (idle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }

    int clearHalt(unsigned char) override
    {
        std::lock_guard<std::mutex> lock(instrument_->mutex);
        ++instrument_->clearHalts;
        return UsbSuccess;
    }
    int setAltSetting(int, int) override { return UsbSuccess; }
    int releaseInterface(int) override { return UsbSuccess; }

private:
    std::shared_ptr<ScriptedInstrument> instrument_;
};

class ScriptedPort : public UsbPort {
public:
    // Where the instrument sat when it was listed: a device listed before
    // it left the bus keeps its old address, as libusb's does.
    explicit ScriptedPort(std::shared_ptr<ScriptedInstrument> instrument)
        : instrument_(std::move(instrument)), bus_(instrument_->with([&] { return instrument_->bus; })),
          address_(instrument_->with([&] { return instrument_->address; }))
    {}

    int descriptor(UsbDescriptor& out) override
    {
        std::lock_guard<std::mutex> lock(instrument_->mutex);
        out = instrument_->descriptor;
        return instrument_->descriptorResult;
    }
    int busNumber() override { return bus_; }
    int deviceAddress() override { return address_; }
    std::unique_ptr<UsbHandle> open(int, int, int, UsbOpenResult& result) override
    {
        std::lock_guard<std::mutex> lock(instrument_->mutex);
        ++instrument_->opens;
        result = instrument_->openResult;
        if (result.openResult != UsbSuccess) {
            return nullptr;
        }
        return std::make_unique<ScriptedHandle>(instrument_);
    }

private:
    std::shared_ptr<ScriptedInstrument> instrument_;
    int bus_;
    int address_;
};

// The attached instruments, in list order.
class ScriptedBackend : public UsbBackend {
public:
    explicit ScriptedBackend(std::vector<std::shared_ptr<ScriptedInstrument>> instruments,
                             std::shared_ptr<std::atomic<int>> listings = nullptr)
        : instruments_(std::move(instruments)), listings_(std::move(listings))
    {}

    int listDevices(std::vector<std::unique_ptr<UsbPort>>& out) override
    {
        if (listings_) {
            ++*listings_;
        }
        for (const auto& instrument : instruments_) {
            if (instrument->with([&] { return instrument->attached; })) {
                out.push_back(std::make_unique<ScriptedPort>(instrument));
            }
        }
        return static_cast<int>(out.size());
    }

private:
    std::vector<std::shared_ptr<ScriptedInstrument>> instruments_;
    std::shared_ptr<std::atomic<int>> listings_;
};
