/*
 * Backs the connection code's view of time and of the running scene with the real clock, thread
 * sleep and Director.
 */
#include "device/ConnectionEnvironment.h"

#include "base/Director.h"
#include "core/Time.h"
#include "scene/MainScene.h"

#include <chrono>
#include <thread>

namespace {

class SystemConnectionEnvironment : public ConnectionEnvironment {
public:
    int64_t now() override { return currentTimeMillis(); }
    void sleepMs(int64_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    bool isSceneRunning() override { return kite::Director::getInstance()->getRunningScene() != nullptr; }
    void requestHistoryReload() override
    {
        // The cast gives null both when no scene runs and when another kind of scene does; the
        // request is then dropped, not queued.
        if (auto* scene = dynamic_cast<MainScene*>(kite::Director::getInstance()->getRunningScene()))
            scene->requestHistoryReload();
    }
};

} // namespace

std::shared_ptr<ConnectionEnvironment> systemConnectionEnvironment()
{
    return std::make_shared<SystemConnectionEnvironment>();
}
