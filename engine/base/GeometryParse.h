#pragma once

#include <string>
#include <vector>

#include "base/Rect.h"
#include "base/Size.h"
#include "base/Vec2.h"

namespace kite {

// The brace notation of property lists: {x,y}, {w,h} and {{x,y},{w,h}}.
// Malformed text gives the zero value.
Vec2 parseVec2(const std::string& text);
Size parseSize(const std::string& text);
Rect parseRect(const std::string& text);

// Splits {a,b} into its two parts; false (and parts cleared) unless the text
// holds exactly two non-empty parts.
bool splitBracedPair(const std::string& content, std::vector<std::string>& parts);

} // namespace kite
