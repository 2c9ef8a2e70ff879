#include "history/HistoryDatabase.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "console/Log.h"
#include "history/HistoryCheckpointer.h"
#include "history/HistoryDatabaseConnection.h"
#include "history/HistoryFileRemoval.h"
#include "history/HistoryWorkControl.h"
#include "platform/NewFile.h"
#include "records/StateLock.h"

struct HistoryDatabase::State {
    // Set only while the connections exist, so isOpen can read it alone.
    std::atomic<bool> open{false};
    // Lock order: lifecycle, then writeMutex, then readMutex, then
    // statusMutex. Opening and closing take the first three.
    mutable std::mutex lifecycle; // create, open, close and exports
    mutable std::mutex writeMutex;
    mutable std::mutex readMutex;
    std::unique_ptr<HistoryDatabaseConnection> writer; // under writeMutex
    std::unique_ptr<HistoryDatabaseConnection> reader; // under readMutex
    std::unique_ptr<HistoryCheckpointer> checkpointer; // the live file's
    // The writer's knowledge of the file's time order, shared by the reader.
    HistoryEventOrder order;
    std::string path;                                          // changed under all three, read under any
    std::string openError;                                     // under lifecycle
    HistoryOpenProblem openProblem = HistoryOpenProblem::none; // under lifecycle
    HistoryFileAccess access = HistoryFileAccess::update;      // under lifecycle
    // Unset: the application state's records, looked up when a file is
    // opened (the handle itself is built inside the application state).
    std::optional<HistorySources> sources;

    mutable std::mutex statusMutex;
    HistoryStatusObserver observer;
    // Read without the lock by writers that succeed, to skip the report.
    std::atomic<bool> writeFailing{false};
    std::chrono::steady_clock::time_point lastReport;

    HistorySources resolvedSources() const { return sources ? *sources : historySourcesOfAppState(); }
    // Create (fresh) or open, with the lifecycle, write and read locks held.
    bool connect(const std::string& file, bool fresh, HistoryFileAccess fileAccess, const HistoryWorkControl* control);
    void disconnect();
    void reportWrite(int status, const std::string& message, const std::string& file);
};

namespace {

// Holds a handle's mutex for one operation, taken by polling like every
// shared lock of the application.
class Held {
public:
    explicit Held(std::mutex& mutex) : mutex_(mutex) { lockMutexPolling(mutex_); }
    ~Held() { mutex_.unlock(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    std::mutex& mutex_;
};

// A status that says the file could not be written; a misuse (a write
// without data) says nothing about the file.
bool writeFailed(int status) { return status != SQLITE_OK && status != SQLITE_MISUSE; }

} // namespace

void HistoryDatabase::State::disconnect()
{
    open = false;
    // The checkpointer first and the writer last: the last connection to
    // close checkpoints the log into the file and removes it.
    checkpointer.reset();
    reader.reset();
    writer.reset();
    path.clear();
    order.forget();
    // A failure belongs to the file it was met on: the next file's first
    // failure is said again, and its first write is no recovery.
    Held held(statusMutex);
    writeFailing = false;
}

void HistoryDatabase::State::reportWrite(int status, const std::string& message, const std::string& file)
{
    Held held(statusMutex);
    const auto now = std::chrono::steady_clock::now();
    if (!writeFailed(status)) {
        if (writeFailing.exchange(false)) {
            kite::log("History: writing to %s works again", file.c_str());
            if (observer) {
                observer(HistoryWriteStatus{});
            }
        }
        return;
    }
    if (!writeFailing.exchange(true)) {
        kite::logError("History: writing to %s fails: %s", file.c_str(), message.c_str());
    } else if (now - lastReport < std::chrono::milliseconds(failureReminderMs)) {
        return;
    }
    lastReport = now;
    if (observer) {
        observer(HistoryWriteStatus{true, message, status});
    }
}

HistoryDatabase::HistoryDatabase() : state_(std::make_unique<State>()) {}

HistoryDatabase::HistoryDatabase(HistorySources sources) : state_(std::make_unique<State>())
{
    state_->sources = sources;
}

HistoryDatabase::~HistoryDatabase() = default;

bool HistoryDatabase::isOpen() const { return state_->open.load(); }

std::string HistoryDatabase::path() const
{
    // Under a mutex: a copy racing with open or close would read a string
    // being rewritten.
    Held held(state_->readMutex);
    return state_->path;
}

std::string HistoryDatabase::lastOpenError() const
{
    Held held(state_->lifecycle);
    return state_->openError;
}

HistoryOpenProblem HistoryDatabase::lastOpenProblem() const
{
    Held held(state_->lifecycle);
    return state_->openProblem;
}

void HistoryDatabase::setStatusObserver(HistoryStatusObserver observer)
{
    Held held(state_->statusMutex);
    state_->observer = std::move(observer);
}

bool HistoryDatabase::create(const std::string& path)
{
    return connect(path, true, HistoryFileAccess::update, nullptr);
}

bool HistoryDatabase::open(const std::string& path, HistoryFileAccess access, const HistoryWorkControl* control)
{
    return connect(path, false, access, control);
}

bool HistoryDatabase::connect(const std::string& path, bool fresh, HistoryFileAccess access,
                              const HistoryWorkControl* control)
{
    if (isOpen()) {
        return false;
    }
    Held lifecycle(state_->lifecycle);
    Held writing(state_->writeMutex);
    Held reading(state_->readMutex);
    return state_->connect(path, fresh, access, control);
}

bool HistoryDatabase::State::connect(const std::string& file, bool fresh, HistoryFileAccess fileAccess,
                                     const HistoryWorkControl* control)
{
    if (writer || reader) {
        return false;
    }
    path.clear();
    if (fresh) {
        removeHistoryFile(file);
    }
    const HistorySources sources = resolvedSources();
    // A replayed capture is only read: it gets the reader alone, so that
    // the file is opened, and its pages checked, once.
    const bool writable = fileAccess == HistoryFileAccess::update;
    if (writable) {
        writer = std::make_unique<HistoryDatabaseConnection>(sources);
        writer->shareEventOrder(&order);
    }
    reader = std::make_unique<HistoryDatabaseConnection>(sources);
    reader->shareEventOrder(&order);
    // The first connection made runs the checks of a file from disk.
    HistoryDatabaseConnection& first = writable ? *writer : *reader;
    bool connected = fresh ? first.openNew(file) : first.openExisting(file, fileAccess, control);
    openError = first.lastError();
    openProblem = first.openProblem();
    if (connected && writable) {
        connected = reader->openExisting(file, fileAccess, control);
        openError = reader->lastError();
        openProblem = reader->openProblem();
    }
    if (connected && !fresh) {
        first.checkEventOrder();
        connected = !(control && control->cancelled);
        if (!connected) {
            openError = "the open was cancelled";
            openProblem = HistoryOpenProblem::unreadable;
        }
    }
    if (writer) {
        writer->watch(nullptr);
    }
    reader->watch(nullptr);
    if (!connected) {
        disconnect();
        return false;
    }
    if (writable) {
        try {
            checkpointer = std::make_unique<HistoryCheckpointer>(file);
        } catch (const std::system_error& error) {
            kite::logWarning("History: cannot start the checkpoint thread (%s); the writer checkpoints itself",
                             error.what());
        }
        if (checkpointer && checkpointer->ready()) {
            writer->setCommitHook(&HistoryCheckpointer::onCommit, checkpointer.get());
        }
    }
    path = file;
    access = fileAccess;
    open = true;
    return true;
}

void HistoryDatabase::close()
{
    Held lifecycle(state_->lifecycle);
    Held writing(state_->writeMutex);
    Held reading(state_->readMutex);
    state_->disconnect();
}

bool HistoryDatabase::exportRange(const std::string& destinationPath, int64_t fromMs, int64_t toMs,
                                  HistoryWorkControl* control)
{
    if (destinationPath.empty()) {
        return false;
    }
    // Only the lifecycle lock: the file stays open and keeps its path while
    // the export reads it, and writers and readers go on.
    Held held(state_->lifecycle);
    if (!state_->open) {
        return false;
    }
    HistoryDatabaseConnection destination(HistorySources{});
    return destination.exportFrom(state_->path, state_->access, destinationPath, fromMs, toMs, state_->order.load(),
                                  control);
}

HistoryFileMove HistoryDatabase::moveAndStartAgain(const std::string& destinationPath)
{
    State& s = *state_;
    std::string file;
    std::string newFileError;
    {
        Held lifecycle(s.lifecycle);
        if (!s.open || s.access != HistoryFileAccess::update || destinationPath.empty()) {
            errno = EINVAL;
            return HistoryFileMove::refused;
        }
        file = s.path;
        if (const int refusal = historyMoveRefusal(file, destinationPath); refusal != 0) {
            errno = refusal;
            return HistoryFileMove::refused;
        }
        Held writing(s.writeMutex);
        // The bulk of the log is copied while the readers go on; what they
        // held back meanwhile is folded in below.
        s.checkpointer.reset();
        s.writer->checkpointLog();
        Held reading(s.readMutex);
        s.reader.reset();
        s.writer->leaveWriteAheadLog();
        // The handle stays open throughout: a device thread's write waits
        // for the write lock and lands in the file that follows, never
        // dropped for a handle found closed.
        s.writer.reset();
        // A log left beside the file belongs to another program's connection,
        // which would go on using it under the old name.
        int error = historyCompanionsExist(file) ? EBUSY : 0;
        if (error == 0 && !kite::moveWithoutReplacing(file, destinationPath)) {
            error = errno;
        }
        if (error != 0) {
            // Opened again as it was: the writes go on after its events.
            if (s.connect(file, false, HistoryFileAccess::update, nullptr)) {
                s.writer->useWriteAheadLog();
            } else {
                kite::logError("History: %s cannot be opened again after it was not moved: %s", file.c_str(),
                               s.openError.c_str());
            }
            errno = error;
            return HistoryFileMove::refused;
        }
        if (s.connect(file, true, HistoryFileAccess::update, nullptr)) {
            return HistoryFileMove::moved;
        }
        newFileError = s.openError;
    }
    s.reportWrite(SQLITE_CANTOPEN, newFileError, file);
    return HistoryFileMove::movedWithoutNewFile;
}

template <typename Write>
void HistoryDatabase::write(Write write, bool successIsRecovery)
{
    int status = SQLITE_MISUSE;
    std::string message;
    std::string file;
    {
        Held held(state_->writeMutex);
        if (!state_->writer) {
            return;
        }
        status = write(*state_->writer);
        if (writeFailed(status)) {
            message = state_->writer->lastError();
            if (message.empty()) {
                message = sqlite3_errstr(status);
            }
            file = state_->path;
        }
    }
    if (writeFailed(status) || (successIsRecovery && state_->writeFailing)) {
        state_->reportWrite(status, message, file.empty() ? path() : file);
    }
}

void HistoryDatabase::reset()
{
    write([](HistoryDatabaseConnection& c) { return c.reset(); });
}

void HistoryDatabase::insertHardwareInfo()
{
    write([](HistoryDatabaseConnection& c) { return c.insertHardwareInfo(); });
}

void HistoryDatabase::insertAppState(bool logEvent)
{
    write([logEvent](HistoryDatabaseConnection& c) { return c.insertAppState(logEvent); });
}

void HistoryDatabase::insertClearEvent()
{
    write([](HistoryDatabaseConnection& c) { return c.insertClearEvent(); });
}

void HistoryDatabase::insertSpectrumEvent(const float* levels, int count, int bandCode)
{
    if (count < 0) {
        return;
    }
    write([&](HistoryDatabaseConnection& c) {
        return c.insertSpectrumEvent(levels, static_cast<unsigned>(count), static_cast<uint8_t>(bandCode));
    });
}

void HistoryDatabase::insertPowerEvent(const float* samples, int count, int flag)
{
    if (count < 0) {
        return;
    }
    write(
        [&](HistoryDatabaseConnection& c) { return c.insertPowerEvent(samples, static_cast<unsigned>(count), flag); });
}

void HistoryDatabase::insertAccessPointEvent(const std::vector<AccessPoint*>& accessPoints)
{
    write([&](HistoryDatabaseConnection& c) { return c.insertAccessPointEvent(accessPoints); });
}

void HistoryDatabase::deleteEvents(int64_t fromMs, int64_t toMs)
{
    write([&](HistoryDatabaseConnection& c) { return c.deleteEventsBetween(fromMs, toMs); });
}

uint64_t HistoryDatabase::deleteEventsInSteps(int64_t toMs, int64_t idsPerStep, const HistoryWorkControl* control)
{
    std::vector<HistoryIdRange> ranges;
    {
        Held held(state_->writeMutex);
        if (!state_->writer || idsPerStep <= 0) {
            return 0;
        }
        ranges = state_->writer->idRangesBetween(0, toMs);
    }
    uint64_t deleted = 0;
    uint64_t folded = 0;
    for (const HistoryIdRange& range : ranges) {
        for (int64_t first = range.first; first <= range.last && isOpen() && !(control && control->cancelled);) {
            const int64_t last = range.last - first < idsPerStep ? range.last : first + idsPerStep - 1;
            // A delete frees pages rather than taking them: its success says
            // nothing of a full disk's recovery.
            write(
                [&](HistoryDatabaseConnection& c) {
                    return c.deleteEventsWithin({first, last}, 0, toMs, deleted);
                },
                false);
            // The pages a delete frees are written to the log: folded in as
            // the delete goes, the log never grows to the size of it all.
            if (deleted - folded >= largeDeleteEvents) {
                foldLog();
                folded = deleted;
            }
            if (last == range.last) {
                break;
            }
            first = last + 1;
            // Long enough for a writer polling for the lock to take it: one
            // that is let go and taken again at once would starve it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    write(
        [](HistoryDatabaseConnection& c) {
            c.forgetBreaksBelowOldest();
            return SQLITE_OK;
        },
        false);
    if (deleted >= largeDeleteEvents && deleted > folded) {
        foldLog();
    }
    return deleted;
}

void HistoryDatabase::foldLog()
{
    write(
        [this](HistoryDatabaseConnection& c) {
            // Under the write lock: the writers wait while the checkpoint
            // takes the file's write lock from another connection.
            return state_->checkpointer ? state_->checkpointer->fold() : c.foldLog();
        },
        false);
}

int64_t HistoryDatabase::latestTimestamp()
{
    if (!isOpen()) {
        return -1;
    }
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->latestTimestamp() : -1;
}

int64_t HistoryDatabase::earliestTimestamp()
{
    if (!isOpen()) {
        return -1;
    }
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->earliestTimestamp() : -1;
}

HardwareInfoRow HistoryDatabase::readHardwareInfo(int64_t id)
{
    if (!isOpen()) {
        return {};
    }
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->readHardwareInfo(id) : HardwareInfoRow{};
}

AppStateRow HistoryDatabase::readAppState(int64_t id)
{
    if (!isOpen()) {
        return {};
    }
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->readAppState(id) : AppStateRow{};
}

std::vector<HistoryEvent> HistoryDatabase::readEventsBetween(int64_t fromMs, int64_t toMs, bool withData)
{
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->readEventsBetween(fromMs, toMs, withData) : std::vector<HistoryEvent>{};
}

bool HistoryDatabase::holdsRecordedEventsBetween(int64_t fromMs, int64_t toMs)
{
    Held held(state_->readMutex);
    return state_->reader && state_->reader->holdsRecordedEventsBetween(fromMs, toMs);
}

void HistoryDatabase::visitEventsBetween(int64_t fromMs, int64_t toMs,
                                         const std::function<void(const HistoryEvent&)>& visit)
{
    // In parts of a few thousand ids, each under the read lock on its own:
    // a window of a million events would otherwise hold the lock, and any
    // other reader of the file, for most of a second.
    constexpr int64_t idsPerPart = 16384;
    std::vector<HistoryIdRange> ranges;
    {
        Held held(state_->readMutex);
        if (!state_->reader) {
            return;
        }
        ranges = state_->reader->idRangesBetween(fromMs, toMs);
    }
    for (const HistoryIdRange& range : ranges) {
        for (int64_t first = range.first; first <= range.last;) {
            const int64_t last = range.last - first < idsPerPart ? range.last : first + idsPerPart - 1;
            {
                Held held(state_->readMutex);
                if (!state_->reader) {
                    return;
                }
                state_->reader->visitEventsWithin({first, last}, fromMs, toMs, visit);
            }
            if (last == range.last) {
                break;
            }
            first = last + 1;
        }
    }
}

std::vector<HistoryEvent> HistoryDatabase::readEventsWithIds(const std::vector<int64_t>& ids)
{
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->readEventsWithIds(ids) : std::vector<HistoryEvent>{};
}

uint64_t HistoryDatabase::unreadableEvents()
{
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->unreadableEvents() : 0;
}

bool HistoryDatabase::takeUnreadableEventsNotice()
{
    Held held(state_->readMutex);
    return state_->reader && state_->reader->takeUnreadableNotice();
}

std::vector<HistoryEvent> HistoryDatabase::readAllEvents(bool withData)
{
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->readAllEvents(withData) : std::vector<HistoryEvent>{};
}

void HistoryDatabase::decodeAccessPointEvent(std::vector<AccessPoint*>& out, const HistoryEvent& event)
{
    HistoryDatabaseConnection::decodeAccessPointEvent(out, event);
}

bool HistoryDatabase::eventsInOrder()
{
    Held held(state_->readMutex);
    return state_->reader && state_->reader->eventsInOrder();
}

uint64_t HistoryDatabase::readSteps()
{
    Held held(state_->readMutex);
    return state_->reader ? state_->reader->stepsRun() : 0;
}

int HistoryDatabase::checkpoints() const
{
    Held held(state_->writeMutex);
    return state_->checkpointer ? state_->checkpointer->checkpoints() : 0;
}
