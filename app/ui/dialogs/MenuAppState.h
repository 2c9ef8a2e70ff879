#pragma once

// The application state as the menus reach it: the one instance, the display
// class that sizes their rows, and the count of button presses.

#include "services/UsageCounters.h"
#include "state/AppState.h"

inline AppState& appState() { return *AppState::getInstance(); }

inline int deviceClass() { return appState().displayClass; }

inline void countPress() { usage::increment(appState(), usage::buttonPresses); }
