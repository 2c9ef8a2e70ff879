/*
 * Runs one piece of work at a time on its own thread and delivers the result from poll, on the
 * thread that calls it. The worker's last store is ended_; poll waits for that, joins, and calls
 * the finish. abandon, also used by the destructor, cancels and joins without calling it.
 */
#include "ui/menus/CaptureWork.h"

#include <system_error>
#include <utility>

CaptureWork::~CaptureWork()
{
    abandon();
}

bool CaptureWork::start(Kind kind, Work work, Finish finish)
{
    if (busy_ || !work) {
        return false;
    }
    control_ = std::make_unique<HistoryWorkControl>();
    ended_ = false;
    succeeded_ = false;
    // The worker holds a plain pointer, so control_ may be reset only after the join.
    HistoryWorkControl* control = control_.get();
    try {
        thread_ = std::thread([this, control, work = std::move(work)] {
            succeeded_ = work(*control);
            ended_ = true;
        });
    } catch (const std::system_error&) {
        control_.reset();
        return false;
    }
    // Set only once the thread exists: a failed start leaves the object idle and never calls
    // finish.
    kind_ = kind;
    finish_ = std::move(finish);
    busy_ = true;
    return true;
}

double CaptureWork::share() const
{
    return busy_ && control_ ? control_->share() : 0.0;
}

void CaptureWork::cancel()
{
    if (busy_ && control_) {
        control_->cancelled = true;
    }
}

bool CaptureWork::cancelRequested() const
{
    return busy_ && control_ && control_->cancelled;
}

bool CaptureWork::poll()
{
    if (!busy_ || !ended_) {
        return false;
    }
    thread_.join();
    // A cancel that came after the work completed changes nothing.
    const bool succeeded = succeeded_;
    const bool cancelled = !succeeded && control_->cancelled;
    // Moved to a local because a finish that calls start overwrites finish_.
    Finish finish = std::move(finish_);
    finish_ = nullptr;
    control_.reset();
    // Free before the finish runs: a finish may start the next work (the
    // open that follows a trimmed save).
    busy_ = false;
    if (finish) {
        finish(succeeded, cancelled);
    }
    return true;
}

void CaptureWork::abandon()
{
    if (!busy_) {
        return;
    }
    control_->cancelled = true;
    thread_.join();
    control_.reset();
    finish_ = nullptr;
    busy_ = false;
}
