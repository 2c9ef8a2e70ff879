#pragma once

// Where a rich text's run of characters is cut to fit the free width of a
// row. Widths come from a measure of the first n characters (the layout
// sets a label's text and reads its width), so the searches know nothing
// of fonts; positions count UTF-8 characters, never bytes.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kite::ui::linebreak {

// One std::string per UTF-8 character.
using Characters = std::vector<std::string>;
// The width of the first `count` characters.
using Measure = std::function<float(size_t count)>;

// A..Z, a..z and 0..9; everything else (spaces, punctuation, any
// multi-byte character) is a place to break.
bool isWordCharacter(const std::string& character);

// The first guess at how many characters fit: the free space's share of
// the whole text's width, or, for text without width, free space over the
// font size. Kept within 0..count; no guess (0) for a font size of 0 or
// less.
size_t estimateCut(float space, float textWidth, size_t count, float fontSize);

// How many leading characters go on the row. `fresh` says the row holds
// nothing yet: there at least one character (per character) or one word
// (per word) is placed even when it overflows; elsewhere 0 sends the
// whole remainder to the next row.
size_t cutPerCharacter(const Characters& chars, size_t estimate, float space, bool fresh, const Measure& measure);
size_t cutPerWord(const Characters& chars, size_t estimate, float space, bool fresh, const Measure& measure);

// The characters split from a UTF-8 text; ill-formed text gives one
// character per byte so nothing is lost.
Characters splitCharacters(const std::string& text);
std::string joinCharacters(const Characters& chars, size_t count);

} // namespace kite::ui::linebreak
