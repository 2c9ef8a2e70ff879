#pragma once

#include <string>

// True when both paths name one existing file (through links or different
// spellings): a capture exported onto its own source would be emptied.
bool captureIsSameFile(const std::string& first, const std::string& second);
