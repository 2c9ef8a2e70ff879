#pragma once

#include "services/AnalyticsRecord.h"
#include "services/TcpSocket.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class AppState;
class SettingsStore;

// What a usage record says about the application and the machine, and
// where the records are kept and sent. Start-up fills it once.
struct AnalyticsEnvironment {
    AppState* state = nullptr;
    SettingsStore* store = nullptr;
    std::string appVersion;
    std::string osVersion;
    std::string languageCode;
    std::string countryCode;
    std::string deviceModel;
};

// While an instrument is connected, counts once a minute how the
// application is used and once an hour sends the counts as a usage record
// to the analytics host. The host is the setting "analyticsHost"; while it
// is empty nothing is sent and no socket is opened, and the records stay
// queued (at most maxQueuedRecords, the newest kept) in the settings store.
class Analytics {
public:
    static constexpr const char* hostKey = "analyticsHost";
    static constexpr int defaultPort = 13335;
    static constexpr size_t maxQueuedRecords = 168; // a week of hourly records

    static Analytics* getInstance();

    Analytics();
    // Stops the sender thread and waits for it.
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    void configure(const AnalyticsEnvironment& environment);

    // Takes the stored queue out of the settings store, clears the counters
    // and starts the sender thread; with sendNow its first pass counts a
    // tick and sends. False when already running, not configured, or the
    // thread cannot be made. Waits for a thread that is still stopping.
    bool start(bool sendNow);
    // Asks the sender thread to stop and returns at once: the disconnect
    // callback runs on the USB I/O thread, which must not wait for a send.
    // The thread puts the queue back into the settings store as it ends.
    void stop();
    // stop, then waits until the thread has ended.
    void stopAndWait();
    bool isRunning() const { return running; }

    // Queues a record of the counts so far (the counters keep counting).
    void queueUsagePacket();
    size_t queuedCount();

    // Fills a slot with a record built now: its length (616), or -1 for a
    // null slot. Reads the application state without its locks.
    int buildUsageRecord(uint8_t* slot);
    // One minute's counting.
    void countUsageTick();

    void setTickPeriod(uint32_t milliseconds) { tickPeriodMs = milliseconds; }
    uint32_t getTickPeriod() const { return tickPeriodMs; }
    void setSendPeriod(uint32_t milliseconds) { sendPeriodMs = milliseconds; }
    uint32_t getSendPeriod() const { return sendPeriodMs; }
    void setPort(int port) { this->port = port; }
    void setConnectTimeoutMs(int milliseconds) { socket.setTimeoutMs(milliseconds); }

private:
    void senderThreadMain();
    // Builds a record, queues it and sends the queue, front first.
    void sendQueue();
    // Appends under queueMutex, dropping the oldest beyond the cap.
    void appendLocked(const AnalyticsRecord& record);

    AnalyticsEnvironment environment;
    std::deque<AnalyticsRecord> queue;
    std::mutex queueMutex;
    uint64_t nextSerial = 1;
    std::atomic<bool> sendNow{false};
    std::atomic<uint32_t> tickPeriodMs{60000};
    std::atomic<uint32_t> sendPeriodMs{3600000};
    // On the monotonic clock.
    int64_t startTime = 0;
    int64_t lastTickTime = 0;
    int64_t lastSendTime = 0;
    std::string host;
    int port = defaultPort;
    TcpSocket socket;
    std::thread thread;
    std::mutex lifecycleMutex; // serialises start, stop and the destructor
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};
