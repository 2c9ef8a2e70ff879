#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace kite {
class Node;
}

// The settings menu's screenshot: the window saved as a PNG file in the data
// folder, `Tobrelin_<yyyymmdd>_<hhmmss>.png` by the local time, and
// "_2", "_3", ... before ".png" when a shot of the same second is there, so
// that no file is ever replaced.

// `Tobrelin_<stamp>.png` for the local time of now.
std::string screenshotFileName(std::time_t now);

// Creates the first free screenshot file of now in folder (which ends with
// "/"), empty and readable by its owner only (the writer keeps the mode), so
// that a second shot names another file before the first is written; its
// path, or none when no file could be made.
std::optional<std::string> reserveScreenshotPath(const std::string& folder, std::time_t now);

// Reserves a file and has the engine write the next drawn frame into it; a
// capture that fails or that the engine drops takes its empty file away.
// False when nothing was scheduled; otherwise done, when given, hears on
// the main thread whether the file was written.
bool captureScreenshot(const std::string& folder, std::time_t now, std::function<void(bool)> done = {});

// The menus hidden and the toolbar slid aside, 0.25 s later (and at least
// two frames drawn so) the capture into the data folder, 0.25 s after that
// everything back: actions of the scene, which complete whether or not the
// menu stays open.
void runScreenshotSequence(kite::Node* scene);
