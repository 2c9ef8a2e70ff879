#pragma once

#include "state/RunState.h"

#include <cstdint>
#include <optional>
#include <string>

// The images and title a toolbar button shows in the application's current
// state; the refresh loads them whenever it runs.
struct ButtonFace {
    const char* normal;
    const char* pressed;
    const char* titleKey; // "" for no title
};

enum class ToolbarButton { Spectrum, Trigger, Pause, Demo, Switch };

// A toolbar text by its key with the English text en.json holds for it.
struct ToolbarTitle {
    const char* key;
    const char* english;
};

// Every text the toolbar shows. The toolbar is how a person reaches the
// settings, the demo and the views, so it reads in English when the
// localisation file is missing or damaged (the launch says which), where a
// lookup would give the bare key.
inline constexpr ToolbarTitle toolbarTitles[] = {
    {"MENU_BAR_CAPTURE_BUTTON", "Capture"},   {"MENU_BAR_CURSORS_BUTTON", "Cursors"},
    {"MENU_BAR_DEMO_BUTTON", "Demo"},         {"MENU_BAR_LIVE_TEXT", "LIVE"},
    {"MENU_BAR_MEASURE_BUTTON", "Measure"},   {"MENU_BAR_PAUSE_BUTTON", "Pause"},
    {"MENU_BAR_PLAY_BUTTON", "Run"},          {"MENU_BAR_POWER_BUTTON", "Power"},
    {"MENU_BAR_SETTINGS_BUTTON", "Settings"}, {"MENU_BAR_SINGLE_BUTTON", "Single"},
    {"MENU_BAR_SPECTRUM_BUTTON", "Spectrum"}, {"MENU_BAR_SWITCH_BUTTON", "Switch"},
    {"MENU_BAR_TRIGGER_BUTTON", "Trigger"},
};

// The localised text of a toolbar key, else its English text; the key
// itself for one not in toolbarTitles.
std::string toolbarTitle(const char* key);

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
