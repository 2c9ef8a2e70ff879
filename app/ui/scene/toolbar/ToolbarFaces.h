#pragma once

#include "state/RunState.h"

#include <cstdint>
#include <optional>

// The images and title a toolbar button shows in the application's current
// state; the refresh loads them whenever it runs.
struct ButtonFace {
    const char* normal;
    const char* pressed;
    const char* titleKey; // "" for no title
};

enum class ToolbarButton { Spectrum, Trigger, Pause, Demo, Switch };

struct ToolbarMode {
    bool spectrumView = true; // false: the power view
    bool capturePanelOpen = false;
    RunState runState = RunState::running;
    bool wide = false;
    bool connected = false;
    bool settingsToggle = false;
};

// None where the button keeps its face (the Pause button at an unknown run
// state).
std::optional<ButtonFace> toolbarFace(ToolbarButton button, const ToolbarMode& mode);

// True where the button shows no image of its own and no title (the
// Trigger button in the spectrum view).
bool hasBlankFace(ToolbarButton button, const ToolbarMode& mode);

// The Switch button turns into Capture while the capture panel is open in
// the spectrum view; the left group then gives way to the time bar.
bool toolbarCaptureState(const ToolbarMode& mode);
