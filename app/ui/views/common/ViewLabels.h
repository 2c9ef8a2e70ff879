#pragma once

#include <string>

namespace kite {
class Label;
}

// The fonts of the views' texts.
inline constexpr const char* regularFontFile = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
inline constexpr const char* boldFontFile = "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf";

// A TrueType label with no box, aligned left and top; autoreleased, null
// when the font cannot be loaded.
kite::Label* createViewLabel(const std::string& text, float fontSize, const char* fontFile = regularFontFile);
