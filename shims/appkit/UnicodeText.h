#pragma once

// Conversions between the UTF-8 the engine hands over and the UTF-16 that
// native strings count their length in.

#include <cstddef>
#include <string>

namespace appkit {

// False (and out cleared) for ill-formed UTF-8.
bool decodeUTF8(const std::string& text, std::u32string& out);
// Ill-formed UTF-8 gives an empty string.
std::u16string utf16FromUTF8(const std::string& text);
// An unpaired surrogate becomes U+FFFD.
std::string utf8FromUTF16(const std::u16string& text);

// The index of the character boundary before or after index, keeping the
// two halves of a surrogate pair together.
size_t previousCharacterBoundary(const std::u16string& text, size_t index);
size_t nextCharacterBoundary(const std::u16string& text, size_t index);
// Whole characters (a surrogate pair counts once).
size_t characterCount(const std::u16string& text);

// The control characters (C0, DEL, C1) a line of text cannot show.
bool isControlCharacter(char32_t c);
// The invisible marks and overrides that reorder the text around them
// (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069): a name holding
// one reads differently in a file manager from the way it was typed.
bool isDirectionControl(char32_t c);
// The text without its control characters and direction controls, keeping
// line breaks and tabs when asked (a text view shows them; a one-line field
// does not).
std::u16string withoutControlCharacters(const std::u16string& text, bool keepLineBreaksAndTabs);

} // namespace appkit
