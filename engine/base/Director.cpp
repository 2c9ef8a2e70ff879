#include "base/Director.h"

#include "base/EventDispatcher.h"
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
    _eventDispatcher = new (std::nothrow) EventDispatcher;
    return _scheduler != nullptr && _eventDispatcher != nullptr;
}

Director::~Director()
{
    if (_scheduler) {
        _scheduler->release();
    }
    if (_eventDispatcher) {
        _eventDispatcher->release();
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
