#pragma once

#include <string>

// The title as a one-line menu label of the font size shows it within
// width: whole when it fits, else without characters from its middle, in
// place of which "..." stands. A title already shortened around a "..."
// loses characters on both sides of that one, so the start and the end
// (a file's extension, a network's BSSID) stay in sight.
std::string titleFittingWidth(const std::string& title, float width, float fontSize);
