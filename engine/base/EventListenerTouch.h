#pragma once

#include "base/EventListener.h"

#include <vector>

namespace kite {

class Touch;

// Hears each touch on its own; claims a touch when onTouchBegan accepts it
// and, when swallowing, keeps it from every listener below.
class EventListenerTouchOneByOne : public EventListener {
public:
    using TouchBeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();
    bool init();

    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    TouchBeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

    // The touches this listener claimed and has not yet seen end; compared
    // by pointer.
    std::vector<Touch*> claimedTouches;

private:
    bool _needSwallow = false;
};

// Hears the whole set of changed touches at once.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();
    bool init();

    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;
};

} // namespace kite
