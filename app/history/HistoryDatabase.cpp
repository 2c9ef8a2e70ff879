#include "history/HistoryDatabase.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>

#include "history/HistoryDatabaseConnection.h"
#include "records/StateLock.h"

struct HistoryDatabase::State {
    // Set only while a connection exists, so isOpen can read it alone.
    std::atomic<bool> open{false};
    std::unique_ptr<HistoryDatabaseConnection> connection;
    std::string path;
    mutable std::mutex mutex;
    // Unset: the application state's records, looked up when a file is
    // opened (the handle itself is built inside the application state).
    std::optional<HistorySources> sources;

    HistorySources resolvedSources() const { return sources ? *sources : historySourcesOfAppState(); }
};

namespace {

// Holds a handle's mutex for one operation, taken by polling like every
// shared lock of the application.
class Held {
public:
    explicit Held(std::mutex& mutex)
        : mutex_(mutex)
    {
        lockMutexPolling(mutex_);
    }
    ~Held() { mutex_.unlock(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    std::mutex& mutex_;
};

// A stale log or journal beside a removed file would be replayed into the
// new one.
void removeHistoryFile(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::remove((path + suffix).c_str());
    }
}

} // namespace

HistoryDatabase::HistoryDatabase()
    : state_(std::make_unique<State>())
{
}

HistoryDatabase::HistoryDatabase(HistorySources sources)
    : state_(std::make_unique<State>())
{
    state_->sources = sources;
}

HistoryDatabase::~HistoryDatabase() = default;

bool HistoryDatabase::isOpen() const
{
    return state_->open.load();
}

std::string HistoryDatabase::path() const
{
    // Under the mutex: a copy racing with open or close would read a string
    // being rewritten.
    Held held(state_->mutex);
    return state_->path;
}

bool HistoryDatabase::create(const std::string& path)
{
    return connect(path, true);
}

bool HistoryDatabase::open(const std::string& path)
{
    return connect(path, false);
}

bool HistoryDatabase::connect(const std::string& path, bool fresh)
{
    if (isOpen()) {
        return false;
    }
    Held held(state_->mutex);
    if (state_->connection) {
        return false;
    }
    state_->path.clear();
    if (fresh) {
        removeHistoryFile(path);
    }
    state_->connection = std::make_unique<HistoryDatabaseConnection>(state_->resolvedSources());
    const bool connected = fresh ? state_->connection->openNew(path) : state_->connection->openExisting(path);
    if (connected) {
        state_->path = path;
    } else {
        state_->connection.reset();
    }
    state_->open = connected;
    return connected;
}

void HistoryDatabase::close()
{
    Held held(state_->mutex);
    state_->open = false;
    state_->connection.reset();
    state_->path.clear();
}

bool HistoryDatabase::exportRange(const std::string& destinationPath, int64_t fromMs, int64_t toMs)
{
    if (destinationPath.empty()) {
        return false;
    }
    Held held(state_->mutex);
    if (!state_->connection) {
        return false;
    }
    HistoryDatabaseConnection destination(HistorySources{});
    return destination.exportFrom(state_->path, destinationPath, fromMs, toMs);
}

void HistoryDatabase::reset()
{
    Held held(state_->mutex);
    if (state_->connection) {
        state_->connection->reset();
    }
}

void HistoryDatabase::insertHardwareInfo()
{
    Held held(state_->mutex);
    if (state_->connection) {
        state_->connection->insertHardwareInfo();
    }
}

void HistoryDatabase::insertAppState(bool logEvent)
{
    Held held(state_->mutex);
    if (state_->connection) {
        state_->connection->insertAppState(logEvent);
    }
}

void HistoryDatabase::insertClearEvent()
{
    Held held(state_->mutex);
    if (state_->connection) {
        state_->connection->insertClearEvent();
    }
}

void HistoryDatabase::insertSpectrumEvent(const float* levels, int count, int bandCode)
{
    if (count < 0) {
        return;
    }
    Held held(state_->mutex);
    if (state_->connection) {
        state_->connection->insertSpectrumEvent(levels, static_cast<unsigned>(count), static_cast<uint8_t>(bandCode));
    }
}

void HistoryDatabase::insertPowerEvent(const float* samples, int count, int flag)
{
    if (count < 0) {
        return;
    }
    Held held(state_->mutex);
    if (state_->connection) {
        state_->connection->insertPowerEvent(samples, static_cast<unsigned>(count), flag);
    }
}

void HistoryDatabase::insertAccessPointEvent(const std::vector<AccessPoint*>& accessPoints)
{
    Held held(state_->mutex);
    if (state_->connection) {
        state_->connection->insertAccessPointEvent(accessPoints);
    }
}

void HistoryDatabase::deleteEvents(int64_t fromMs, int64_t toMs)
{
    Held held(state_->mutex);
    if (state_->connection) {
        state_->connection->deleteEventsBetween(fromMs, toMs);
    }
}

int64_t HistoryDatabase::latestTimestamp()
{
    if (!isOpen()) {
        return -1;
    }
    Held held(state_->mutex);
    return state_->connection ? state_->connection->latestTimestamp() : -1;
}

int64_t HistoryDatabase::earliestTimestamp()
{
    if (!isOpen()) {
        return -1;
    }
    Held held(state_->mutex);
    return state_->connection ? state_->connection->earliestTimestamp() : -1;
}

HardwareInfoRow HistoryDatabase::readHardwareInfo(int64_t id)
{
    if (!isOpen()) {
        return {};
    }
    Held held(state_->mutex);
    return state_->connection ? state_->connection->readHardwareInfo(id) : HardwareInfoRow{};
}

AppStateRow HistoryDatabase::readAppState(int64_t id)
{
    if (!isOpen()) {
        return {};
    }
    Held held(state_->mutex);
    return state_->connection ? state_->connection->readAppState(id) : AppStateRow{};
}

std::vector<HistoryEvent> HistoryDatabase::readEventsBetween(int64_t fromMs, int64_t toMs, bool withData)
{
    Held held(state_->mutex);
    return state_->connection ? state_->connection->readEventsBetween(fromMs, toMs, withData)
                              : std::vector<HistoryEvent>{};
}

std::vector<HistoryEvent> HistoryDatabase::readAllEvents(bool withData)
{
    Held held(state_->mutex);
    return state_->connection ? state_->connection->readAllEvents(withData) : std::vector<HistoryEvent>{};
}

void HistoryDatabase::decodeAccessPointEvent(std::vector<AccessPoint*>& out, const HistoryEvent& event)
{
    Held held(state_->mutex);
    HistoryDatabaseConnection::decodeAccessPointEvent(out, event);
}
