#pragma once

#include "2d/Action.h"
#include "2d/TimingActions.h"
#include "base/Vector.h"

#include <cstdarg>
#include <vector>

namespace kite::detail {

// The list forms of Sequence and Spawn: one action is paired with an empty
// ExtraAction, more are folded from the left, ((a, b), c), ...
template <typename T>
T* foldActions(const std::vector<FiniteTimeAction*>& actions)
{
    if (actions.empty()) {
        return nullptr;
    }
    if (actions.size() == 1) {
        return T::createWithTwoActions(actions[0], ExtraAction::create());
    }
    T* folded = T::createWithTwoActions(actions[0], actions[1]);
    for (size_t i = 2; i < actions.size() && folded; ++i) {
        folded = T::createWithTwoActions(folded, actions[i]);
    }
    return folded;
}

// Collects a null-terminated argument list that starts with first.
inline std::vector<FiniteTimeAction*> collectActions(FiniteTimeAction* first, va_list rest)
{
    std::vector<FiniteTimeAction*> actions;
    for (FiniteTimeAction* action = first; action; action = va_arg(rest, FiniteTimeAction*)) {
        actions.push_back(action);
    }
    return actions;
}

inline std::vector<FiniteTimeAction*> collectActions(const Vector<FiniteTimeAction*>& list)
{
    return {list.begin(), list.end()};
}

} // namespace kite::detail
