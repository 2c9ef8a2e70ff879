#pragma once

#include "base/Ref.h"

#include <atomic>

namespace kite {

class EventDispatcher;
class Scene;
class Scheduler;

// The engine's central singleton. Every subsystem reaches the engine's
// per-frame services through getInstance. Created on the main thread before
// any other thread uses it; other threads only read it to reach the
// scheduler and post work to the main thread.
class Director : public Ref {
public:
    // Created and initialised on first use; null only when allocation fails.
    static Director* getInstance();

    Scheduler* getScheduler() const { return _scheduler; }
    // Replaces the scheduler (retains the new one before releasing the old).
    void setScheduler(Scheduler* scheduler);

    // The one event dispatcher, handed to every node.
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // The scene being drawn, null before the first scene runs. Device
    // threads poll it to know the interface is up, so it is atomic.
    Scene* getRunningScene() const { return _runningScene.load(std::memory_order_acquire); }

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

protected:
    Director() = default;
    // Reached when the last reference goes: releases the services, destroys
    // the object factory and the script-engine holder and forgets the
    // singleton, so the next getInstance builds a new director.
    ~Director() override;

private:
    bool init();

    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    std::atomic<Scene*> _runningScene{nullptr};
};

} // namespace kite
