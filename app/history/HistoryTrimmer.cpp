#include "history/HistoryTrimmer.h"

#include <algorithm>
#include <system_error>

#include "console/Log.h"
#include "history/HistoryDatabase.h"
#include "records/RecordingClock.h"
#include "records/Time.h"

HistoryTrimmer::HistoryTrimmer(HistoryDatabase& history, Timing timing, std::function<bool()> held)
    : history_(history), timing_(timing), held_(std::move(held)),
      floor_(std::make_shared<SharedStampFloor>(timing.spanMs))
{}

HistoryTrimmer::~HistoryTrimmer() { stop(); }

bool HistoryTrimmer::look(int64_t wallMs, int64_t monotonicMs)
{
    int64_t bound = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        floor_->observe(wallMs, monotonicMs);
        if (trimmedOnce_ && monotonicMs < lastTrimMs_ + timing_.intervalMs)
            return false;
        // A closed file or a capture replaying does not use up the minute:
        // the trim runs as soon as the live history records again.
        if ((held_ && held_()) || !history_.isOpen())
            return false;
        bound = floor_->lowestRecentStamp() - timing_.marginMs;
        trimmedOnce_ = true;
        lastTrimMs_ = monotonicMs;
    }
    std::lock_guard<std::mutex> trimming(trimMutex_);
    const uint64_t deleted = history_.deleteEventsInSteps(bound, timing_.idsPerStep, &control_);
    std::lock_guard<std::mutex> lock(mutex_);
    lastBound_ = bound;
    lastDeleted_ = deleted;
    return true;
}

bool HistoryTrimmer::start()
{
    if (thread_.joinable())
        return true;
    stopping_ = false;
    control_.cancelled = false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        kite::logError("History: cannot start the trim thread (%s); the live history is not trimmed", error.what());
        return false;
    }
    return true;
}

void HistoryTrimmer::stop()
{
    stopping_ = true;
    control_.cancelled = true;
    if (thread_.joinable())
        thread_.join();
}

void HistoryTrimmer::run()
{
    // Relative sleeps in short parts rather than a wait until a time of the
    // steady clock: a clock made to run fast (a long run under libfaketime)
    // puts such a deadline hours ahead of the kernel's, and the thread would
    // never look again. A stop is seen within a part.
    constexpr auto part = std::chrono::milliseconds(20);
    while (!stopping_) {
        look(recordingTimeMillis(), monotonicMillis());
        for (auto slept = std::chrono::milliseconds(0); slept < timing_.lookPeriod && !stopping_; slept += part)
            std::this_thread::sleep_for(std::min(part, timing_.lookPeriod));
    }
}

int64_t HistoryTrimmer::lastBound() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastBound_;
}

uint64_t HistoryTrimmer::lastDeleted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastDeleted_;
}
