/*
 * Turns brace notation into vectors, sizes and rectangles. splitBracedPair does the checking for
 * one pair; parseRect first cuts its text into a point and a size and passes each through it.
 */
#include "base/GeometryParse.h"

#include "base/NumberParsing.h"

namespace kite {

namespace {

float parseFloat(const std::string& text)
{
    return static_cast<float>(utils::parseDouble(text.c_str()));
}

} // namespace

// Text outside the braces is ignored, so "a{1,2}b" still gives "1" and "2".
bool splitBracedPair(const std::string& content, std::vector<std::string>& parts)
{
    parts.clear();
    size_t open = content.find('{');
    size_t close = content.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    std::string inner = content.substr(open + 1, close - open - 1);
    // Catches nesting: in "{{1,2}" the first closing brace leaves "{1,2" as the inner text, which
    // is rejected.
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }

    size_t start = 0;
    for (size_t comma; (comma = inner.find(',', start)) != std::string::npos; start = comma + 1) {
        parts.push_back(inner.substr(start, comma - start));
    }
    parts.push_back(inner.substr(start));
    // "{1,2,3}" yields three parts and "{1,}" an empty second one; both fail.
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
        parts.clear();
        return false;
    }
    return true;
}

Vec2 parseVec2(const std::string& text)
{
    std::vector<std::string> parts;
    if (!splitBracedPair(text, parts)) {
        return Vec2::ZERO;
    }
    return Vec2(parseFloat(parts[0]), parseFloat(parts[1]));
}

Size parseSize(const std::string& text)
{
    std::vector<std::string> parts;
    if (!splitBracedPair(text, parts)) {
        return Size::ZERO;
    }
    return Size(parseFloat(parts[0]), parseFloat(parts[1]));
}

Rect parseRect(const std::string& text)
{
    size_t open = text.find('{');
    if (open == std::string::npos) {
        return Rect::ZERO;
    }
    size_t close = text.find('}');
    // Moves on to the third closing brace, the one that ends the whole rectangle. In
    // "{{1,2},{3,4}}" these stand at 5, 11 and 12.
    for (int i = 0; i < 2 && close != std::string::npos; ++i) {
        close = text.find('}', close + 1);
    }
    if (close == std::string::npos || close < open) {
        return Rect::ZERO;
    }

    // Drops the outer braces, leaving "{1,2},{3,4}" in that example.
    std::string content = text.substr(open + 1, close - open - 1);
    size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return Rect::ZERO;
    }
    // The search starts after the point's closing brace, so it finds the comma between the pairs
    // and not the one inside the point.
    size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return Rect::ZERO;
    }

    std::vector<std::string> point, size;
    // Either half failing gives the zero rectangle, never a partly filled one.
    if (!splitBracedPair(content.substr(0, comma), point) || !splitBracedPair(content.substr(comma + 1), size)) {
        return Rect::ZERO;
    }
    return Rect(parseFloat(point[0]), parseFloat(point[1]), parseFloat(size[0]), parseFloat(size[1]));
}

} // namespace kite
