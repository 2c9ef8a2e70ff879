#pragma once

#include "2d/Action.h"

namespace kite {

// Blinks the target a number of times: each blink is hidden for the first
// half of its slice of the duration and shown for the second. Stopping
// restores the visibility the target had at the start.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int blinks);
    bool initWithDuration(float duration, int blinks);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Blink* clone() const override;
    Blink* reverse() const override;

private:
    int _times = 0;
    bool _originalVisible = true;
};

} // namespace kite
