/*
 * Runs an AccessoryCommunication over scripted instruments and turns its callbacks into an ordered
 * text log that a test can wait on and compare. The constructor builds the USB context over the
 * scripted backend, hands its address to the link and registers the callbacks. These append to the
 * log, the received bytes and the timestamps under one mutex, which the reading methods also take,
 * so a test thread can look while callbacks still arrive. The waiting methods poll that state
 * rather than being signalled.
 */
#pragma once

#include "UsbScriptedInstrument.h"

#include "usb/AccessoryCommunication.h"
#include "usb/UsbDeviceIds.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// The real I/O thread over scripted instruments, recording every callback as
// one line: "filter 7", "connected 7", "openFailed 7 -6", "disconnected 7",
// "data 3", "write 5 0".
struct LinkHarness {
    explicit LinkHarness(std::vector<std::shared_ptr<ScriptedInstrument>> attached)
        : instruments(std::move(attached)), listings(std::make_shared<std::atomic<int>>(0)),
          context(std::make_unique<ScriptedBackend>(instruments, listings)), link(&context)
    {
        // A null device is logged as product -1, so a failed open without a device would read
        // "openFailed -1 -6".
        auto product = [](VarnelAccessoryDevice* device) {
            return std::to_string(device ? device->getProductId() : -1);
        };
        link.setConnectionCallbacks(
            [this, product](AccessoryCommunication*, VarnelAccessoryDevice* device) {
                // Logged before the id check, so rejected devices leave a "filter" line too.
                record("filter " + product(device));
                return isInstrumentUsbId(device->getVendorId(), device->getProductId());
            },
            [this, product](AccessoryCommunication*, VarnelAccessoryDevice* device) {
                // Locks directly instead of calling record(), which would take the same
                // non-recursive mutex again. Holding it across both pushes keeps connectedAt[i]
                // the time of the i-th "connected" line.
                std::lock_guard<std::mutex> lock(mutex);
                events.push_back("connected " + product(device));
                connectedAt.push_back(std::chrono::steady_clock::now());
            },
            [this, product](AccessoryCommunication*, VarnelAccessoryDevice* device, int error) {
                record("openFailed " + product(device) + " " + std::to_string(error));
            },
            [this, product](AccessoryCommunication*, VarnelAccessoryDevice* device, int reason) {
                std::lock_guard<std::mutex> lock(mutex);
                events.push_back("disconnected " + product(device));
                disconnectReasons.push_back(reason);
                disconnectedAt.push_back(std::chrono::steady_clock::now());
            });
        link.setDataCallbacks(
            [this](AccessoryCommunication*, VarnelAccessoryDevice*, unsigned char* data, unsigned length) {
                std::lock_guard<std::mutex> lock(mutex);
                // Chunks are joined here; only the "data" lines keep their boundaries. Chunks of 3
                // and 5 bytes give 8 bytes in received and the lines "data 3" and "data 5".
                received.insert(received.end(), data, data + length);
                events.push_back("data " + std::to_string(length));
            },
            [this](AccessoryCommunication*, VarnelAccessoryDevice*, int tag, int result) {
                record("write " + std::to_string(tag) + " " + std::to_string(result));
            });
    }

    void record(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(line);
    }

    // Runs f under the harness's lock, for a look at what was recorded.
    template <typename F>
    auto with(F f)
    {
        // f must read the fields directly: calling log(), count() or another locking method from
        // it would deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        return f();
    }

    std::vector<std::string> log()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    // The first lines recorded, at most n.
    std::vector<std::string> firstEvents(size_t n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return {events.begin(), events.begin() + std::min(n, events.size())};
    }

    std::vector<unsigned char> bytes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    int count(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count(events.begin(), events.end(), line));
    }

    // Waits for the condition, up to a minute: only a state that never
    // comes takes that long.
    bool waitFor(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition runs without the mutex held, so it may call count() or with(); one that
        // reads recorded fields directly has to go through with().
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool waitForEvent(const std::string& line, int times = 1)
    {
        // Counts from the start of the log, not from this call: waiting for a second "connected 7"
        // needs times = 2, as 1 is already met.
        return waitFor([&] { return count(line) >= times; });
    }

    std::vector<std::shared_ptr<ScriptedInstrument>> instruments;
    std::shared_ptr<std::atomic<int>> listings;
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<unsigned char> received;
    // When each connection and disconnection was reported, and why each
    // disconnection was.
    std::vector<std::chrono::steady_clock::time_point> connectedAt;
    std::vector<std::chrono::steady_clock::time_point> disconnectedAt;
    std::vector<int> disconnectReasons;
    // Declared before link and after the recorded state: members are destroyed in reverse, so link
    // goes first, while the context and everything its callbacks write to still exist.
    UsbDeviceContext context;
    AccessoryCommunication link;
};

inline std::shared_ptr<ScriptedInstrument> instrumentWithProduct(int product)
{
    auto instrument = std::make_shared<ScriptedInstrument>();
    instrument->descriptor.productId = product;
    return instrument;
}

// A malloc'ed copy of the bytes, for writes the link owns.
inline void* ownedBytes(std::vector<unsigned char> bytes)
{
    void* buffer = std::malloc(bytes.size());
    std::memcpy(buffer, bytes.data(), bytes.size());
    return buffer;
}
