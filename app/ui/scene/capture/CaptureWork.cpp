#include "ui/scene/capture/CaptureWork.h"

#include "console/Log.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <utility>

namespace {

// The log's words for each kind of work, in Kind order.
constexpr const char* kindNames[] = {"save", "open"};

// A save or an open is work the person waits for while the window goes on
// drawing. As a batch thread it never preempts a thread when it wakes, while
// the window's threads, waking to draw a frame, preempt it as any other; at
// its creator's niceness it keeps a fair share of a busy core. Ten steps of
// niceness below the window, a save on two cores got a tenth of a core
// against each busy thread, the window's own renderer and any other
// program's, and took 2-2.6 times the shell's copy of the same file.
void yieldToTheWindow()
{
    const sched_param parameters{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
}

const char* outcomeName(bool succeeded, bool cancelled)
{
    return succeeded ? "done" : cancelled ? "cancelled" : "failed";
}

} // namespace

CaptureWork::~CaptureWork() { abandon(); }

bool CaptureWork::start(Kind kind, Work work, Finish finish, std::string subject)
{
    if (busy_ || !work) {
        return false;
    }
    control_ = std::make_unique<HistoryWorkControl>();
    ended_ = false;
    succeeded_ = false;
    HistoryWorkControl* control = control_.get();
    try {
        thread_ = std::thread([this, control, work = std::move(work)] {
            yieldToTheWindow();
            succeeded_ = work(*control);
            ended_ = true;
        });
    } catch (const std::system_error&) {
        control_.reset();
        return false;
    }
    kind_ = kind;
    subject_ = std::move(subject);
    started_ = std::chrono::steady_clock::now();
    finish_ = std::move(finish);
    busy_ = true;
    return true;
}

double CaptureWork::share() const { return busy_ && control_ ? control_->share() : 0.0; }

void CaptureWork::cancel()
{
    if (busy_ && control_) {
        control_->cancelled = true;
    }
}

bool CaptureWork::cancelRequested() const { return busy_ && control_ && control_->cancelled; }

bool CaptureWork::poll()
{
    if (!busy_ || !ended_) {
        return false;
    }
    thread_.join();
    // A cancel that came after the work completed changes nothing.
    const bool succeeded = succeeded_;
    const bool cancelled = !succeeded && control_->cancelled;
    // How long a save or an open of a large file takes is worth knowing
    // when a person finds it slow.
    kite::log("Capture %s %s after %.2f s", kindNames[static_cast<int>(kind_)], outcomeName(succeeded, cancelled),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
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

bool CaptureWork::abandonAfterSave(std::chrono::milliseconds saveWait)
{
    if (!busy_ || kind_ != Kind::saving || control_->cancelled) {
        abandon();
        return true;
    }
    const auto giveUp = std::chrono::steady_clock::now() + saveWait;
    while (!ended_ && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool saved = ended_ && succeeded_;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (saved) {
        kite::log("Capture save asked for before the close done after %.2f s", seconds);
    } else if (ended_) {
        kite::logError("Capture save asked for before the close failed after %.2f s", seconds);
    } else {
        kite::logError("Capture save asked for before the close still ran after %.2f s: cancelled, nothing saved",
                       seconds);
    }
    abandon();
    return saved;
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
