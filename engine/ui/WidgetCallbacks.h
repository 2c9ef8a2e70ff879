#pragma once

#include "base/Ref.h"

namespace kite::ui {

// Keeps a widget alive while its callbacks run: a callback may remove it
// from the scene and drop the last other reference.
class RetainedDuring {
public:
    explicit RetainedDuring(Ref* ref) : _ref(ref) { _ref->retain(); }
    ~RetainedDuring() { _ref->release(); }
    RetainedDuring(const RetainedDuring&) = delete;
    RetainedDuring& operator=(const RetainedDuring&) = delete;

private:
    Ref* _ref;
};

// Calls a copy, so a callback may replace the widget's own function object
// while it runs.
template <typename Callback, typename... Args>
void callCopy(const Callback& callback, Args... args)
{
    if (callback) {
        Callback copy = callback;
        copy(args...);
    }
}

} // namespace kite::ui
