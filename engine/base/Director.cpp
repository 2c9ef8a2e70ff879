/*
 * Creates the director on first request, keeps its scheduler by reference counting, and on
 * destruction takes the object factory and the script-engine holder down with it.
 */
#include "base/Director.h"

#include "base/ObjectFactory.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"

#include <new>

namespace kite {

namespace {
Director* directorInstance = nullptr;
}

Director* Director::getInstance()
{
    if (!directorInstance) {
        // The nothrow form turns a failed allocation into null, so the pointer stays unset and the
        // next call tries again.
        directorInstance = new (std::nothrow) Director;
        if (directorInstance) {
            directorInstance->init();
        }
    }
    return directorInstance;
}

bool Director::init()
{
    _scheduler = new (std::nothrow) Scheduler;
    return _scheduler != nullptr;
}

Director::~Director()
{
    if (_scheduler) {
        _scheduler->release();
    }
    ObjectFactory::destroyInstance();
    ScriptEngineManager::destroyInstance();
    directorInstance = nullptr;
}

void Director::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler) {
        return;
    }
    if (scheduler) {
        scheduler->retain();
    }
    if (_scheduler) {
        _scheduler->release();
    }
    _scheduler = scheduler;
}

} // namespace kite
