// Device threads poll the running scene and post work to the main thread
// while the main thread runs frames and switches the scene in.
#include "DirectorStage.h"

#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kite;
using namespace kite::test;
using namespace std::chrono_literals;

// The running scene is null until the first main loop switches it in, so the device thread has to
// keep asking. Both loops give up after 60 s, which turns a lost switch or a lost post into a
// failure and not a hang.
TEST(DirectorThreads, AnotherThreadSeesTheSceneSwitchedInAndPostsBack)
{
    DirectorGuard guard;
    Director* director = Director::getInstance();
    std::atomic<Scene*> seen{nullptr};
    std::atomic<int> delivered{0};

    std::thread device([&] {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!seen.load() && std::chrono::steady_clock::now() < deadline) {
            if (Scene* scene = director->getRunningScene()) {
                // Storing the scene ends the loop, so the work is posted once and the count must
                // be exactly 1.
                seen.store(scene);
                director->getScheduler()->postToMainThread([&] { ++delivered; });
            }
            std::this_thread::sleep_for(100us);
        }
    });

    Scene* scene = Scene::create();
    director->runWithScene(scene);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (delivered.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        director->mainLoop();
        std::this_thread::sleep_for(1ms);
    }
    // The thread uses locals of this test by reference, so it must be finished before they go.
    device.join();
    EXPECT_EQ(seen.load(), scene);
    EXPECT_EQ(delivered.load(), 1);
}
