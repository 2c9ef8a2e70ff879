/*
 * Gives GoogleTest the text for an outcome in a failed comparison; it finds PrintTo by
 * argument-dependent lookup, so the function must stay in the enum's own namespace.
 */
#pragma once

#include "history/CrashedHistory.h"

#include <ostream>

// A failure names the outcome ("Unreadable") instead of printing its bytes.
inline void PrintTo(CrashedHistory::Outcome outcome, std::ostream* out)
{
    // Every case returns, so only a value with no case here gets past the switch and prints as its
    // number, such as "Outcome 9" for 9.
    switch (outcome) {
    case CrashedHistory::Outcome::NothingToKeep:
        *out << "NothingToKeep";
        return;
    case CrashedHistory::Outcome::Kept:
        *out << "Kept";
        return;
    case CrashedHistory::Outcome::Failed:
        *out << "Failed";
        return;
    case CrashedHistory::Outcome::Unchangeable:
        *out << "Unchangeable";
        return;
    case CrashedHistory::Outcome::Unreadable:
        *out << "Unreadable";
        return;
    }
    *out << "Outcome " << static_cast<int>(outcome);
}
