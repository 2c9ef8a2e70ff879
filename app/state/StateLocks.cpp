/*
 * Locks the chosen mutexes on construction and unlocks them on destruction, using the same stored
 * bit mask for both.
 */
#include "state/StateLocks.h"

#include "base/Director.h"
#include "records/StateLock.h"

StateLocks::StateLocks(AppState& state, unsigned which, Views views) : state_(state), which_(which), views_(views)
{
    if (which_ & trace)
        lockMutexPolling(state_.traceMutex);
    if (which_ & accessPoint)
        lockMutexPolling(state_.accessPointMutex);
    if (which_ & power)
        lockMutexPolling(state_.powerMutex);
}

StateLocks::~StateLocks()
{
    if (which_ & power)
        state_.powerMutex.unlock();
    if (which_ & accessPoint)
        state_.accessPointMutex.unlock();
    if (which_ & trace)
        state_.traceMutex.unlock();
    // Comes after the unlocking, so the frame is requested with none of these mutexes still held
    // by this object.
    if (views_ == Views::changed)
        kite::Director::setNeedsDraw();
}
