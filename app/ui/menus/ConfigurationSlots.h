#pragma once

#include <cstdint>

class AppState;
class MainScene;
class SettingsStore;

// The settings menu's configuration rows: the settings back to their
// defaults, or loaded from or saved to the stored slots 1-3. Each replaces
// or stores the settings and empties every trace and the access-point list
// under all three state locks. A reset or load in the spectrum display then
// returns to live data at nowMs and has the scene resend the settings (with
// an access-point scan unless the view is the waterfall), or restart the
// connection when no instrument is connected and the demo choice changed;
// in the power display nothing more happens. Saving sends nothing. The scene
// may be null (nothing to reach). Main thread.
void resetConfiguration(AppState& state, MainScene* scene, int64_t nowMs);
void loadConfiguration(AppState& state, SettingsStore& store, int slot, MainScene* scene, int64_t nowMs);
void saveConfiguration(AppState& state, SettingsStore& store, int slot);
