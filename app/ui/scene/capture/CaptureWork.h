#pragma once

#include "history/HistoryWorkControl.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The one save or open of a capture that runs at a time, on a thread of its
// own at a lower priority, so that the window goes on drawing and answering
// while a day's file is written or checked. Started, polled and ended on the main thread; the
// work itself runs on the work's thread and reaches the main thread only
// through its control (progress, cancel) and its result.
class CaptureWork {
public:
    enum class Kind { saving, opening };
    // Runs on the work's thread: true when it succeeded.
    using Work = std::function<bool(HistoryWorkControl& control)>;
    // Runs on the main thread once the work has ended: whether it
    // succeeded, and whether it was cancelled.
    using Finish = std::function<void(bool succeeded, bool cancelled)>;

    CaptureWork() = default;
    // Cancels a running work and waits for its thread; its finish never runs.
    ~CaptureWork();
    CaptureWork(const CaptureWork&) = delete;
    CaptureWork& operator=(const CaptureWork&) = delete;

    // Starts work on a new thread; false, with nothing started, while an
    // earlier work is running or not yet finished, or when no thread can be
    // made. subject names the capture saved or opened, for what the program
    // says of the work when it cannot wait for it.
    bool start(Kind kind, Work work, Finish finish, std::string subject = {});
    // From a start until its finish has run.
    bool busy() const { return busy_; }
    Kind kind() const { return kind_; }
    // The capture the running work is for, as start was given it.
    const std::string& subject() const { return subject_; }
    // The running work's share done, 0 to 1.
    double share() const;
    // Asks the running work to stop at its next step; its finish then runs
    // with cancelled true.
    void cancel();
    bool cancelRequested() const;
    // When the work's thread has ended, joins it, logs how long it took and
    // runs the finish; true when it did.
    bool poll();
    // Cancels a running work and waits for its thread, without its finish:
    // for the program's exit.
    void abandon();
    // The same at a close, after waiting up to saveWait for a running save
    // that no one cancelled: a person who asked for a save and then closed
    // the window gets the file. A save still running then is cancelled,
    // leaving nothing, and the log says which it was. True when no save
    // asked for was lost.
    bool abandonAfterSave(std::chrono::milliseconds saveWait);

private:
    std::thread thread_;
    std::unique_ptr<HistoryWorkControl> control_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> succeeded_{false};
    bool busy_ = false;
    Kind kind_ = Kind::saving;
    std::string subject_;
    std::chrono::steady_clock::time_point started_;
    Finish finish_;
};
