/*
 * Gives the connection thread its clocks, pause and scene check from the recording clock, the
 * monotonic clock, the standard library's sleep and the director, and passes history reloads to a
 * callback.
 */
#include "controller/ConnectionEnvironment.h"

#include "base/Director.h"
#include "records/RecordingClock.h"
#include "records/Time.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {

class SystemConnectionEnvironment : public ConnectionEnvironment {
public:
    explicit SystemConnectionEnvironment(std::function<void()> reloadHistory) : reloadHistory(std::move(reloadHistory))
    {}
    int64_t wallClockNow() override { return recordingTimeMillis(); }
    int64_t monotonicNow() override { return monotonicMillis(); }
    void sleepMs(int64_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    bool isSceneRunning() override { return kite::Director::getInstance()->getRunningScene() != nullptr; }
    void requestHistoryReload() override
    {
        // Calling an empty std::function throws std::bad_function_call, and the factory's default
        // argument is an empty one.
        if (reloadHistory)
            reloadHistory();
    }

private:
    std::function<void()> reloadHistory;
};

} // namespace

std::shared_ptr<ConnectionEnvironment> systemConnectionEnvironment(std::function<void()> reloadHistory)
{
    return std::make_shared<SystemConnectionEnvironment>(std::move(reloadHistory));
}
