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

// The first screenshot path of now in folder (which ends with "/") that no
// file has and no shot in flight holds, held until released, so that a
// second shot names another file before the first is written; none when
// the folder is missing or every name is taken. Main thread.
std::optional<std::string> reserveScreenshotPath(const std::string& folder, std::time_t now);
void releaseScreenshotPath(const std::string& path);

// Has the engine write the next drawn frame at a reserved path, as every
// file saved for a person is written: under a temporary name in the folder,
// for its owner only, moved to the name without replacing anything there.
// False when nothing was scheduled; otherwise done, when given, hears on
// the main thread whether the file was written.
bool captureScreenshot(const std::string& folder, std::time_t now, std::function<void(bool)> done = {});

// The menus hidden and the toolbar slid aside, 0.25 s later (and at least
// two frames drawn so) the capture into the data folder, 0.25 s after it is
// written everything back: actions of the scene, which complete whether or
// not the menu stays open. A call while the scene's sequence runs adds one
// more shot to it, taken after the one before is written and before the
// menus come back, so that every picture is of the window without them.
void runScreenshotSequence(kite::Node* scene);
