#pragma once

// Text helpers used throughout the engine: printf-style formatting, strict
// conversions between UTF-8, UTF-16 and UTF-32, the character classes that
// drive word wrapping, and a list of UTF-8 characters for editing text.

#include <cstddef>
#include <string>
#include <vector>

namespace kite::StringUtils {

// Formats like printf. A result that would exceed kFormatLimit bytes (or that
// vsnprintf cannot produce at all) gives an empty string.
constexpr size_t kFormatLimit = 4 * 1024 * 1024;
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Each conversion is strict: ill-formed input gives false and leaves `out`
// as it was. Empty input clears `out` and gives true.
bool UTF8ToUTF16(const std::string& in, std::u16string& out);
bool UTF8ToUTF32(const std::string& in, std::u32string& out);
bool UTF16ToUTF8(const std::u16string& in, std::string& out);
bool UTF16ToUTF32(const std::u16string& in, std::u32string& out);
bool UTF32ToUTF8(const std::u32string& in, std::string& out);
bool UTF32ToUTF16(const std::u32string& in, std::u16string& out);
// Never fails: each ill-formed sequence becomes one U+FFFD.
std::u32string UTF8ToUTF32Lenient(const std::string& in);

bool isUnicodeSpace(char32_t ch);
bool isNonBreakingSpace(char32_t ch);
bool isCJKCodePoint(char32_t ch);

// Removes the trailing run of white space (by isUnicodeSpace).
void trimTrailingSpaces(std::vector<char16_t>& str);
void trimTrailingSpaces(std::vector<char32_t>& str);

// Index of the last unit that differs from `ch`, or -1.
int lastIndexNotEqual(const std::vector<char16_t>& str, char16_t ch);

std::vector<char16_t> toChar16Vector(const std::u16string& utf16);

// Characters in well-formed UTF-8 text; 0 for empty or ill-formed text.
int countUTF8Characters(const std::string& utf8);

struct UTF8Char {
    std::string _char; // the 1 to 4 bytes of one character
};

// A UTF-8 text as a list of characters, for inserting and erasing by
// character position. Ill-formed text gives an empty list.
class UTF8CharList {
public:
    UTF8CharList() = default;
    explicit UTF8CharList(const std::string& text) { assign(text); }

    void assign(const std::string& text);
    size_t length() const { return _chars.size(); }

    std::string toString() const { return toString(0, _chars.size()); }
    std::string toString(size_t pos) const { return toString(pos, _chars.size()); }
    std::string toString(size_t pos, size_t count) const;

    // False (and no change) when `pos` is not a character position.
    bool eraseChar(size_t pos);
    // Inserts before `pos`; `pos` equal to the length appends. False (and no
    // change) past the end.
    bool insert(size_t pos, const std::string& text);
    bool insert(size_t pos, const UTF8CharList& other);

    const std::vector<UTF8Char>& chars() const { return _chars; }

private:
    std::vector<UTF8Char> _chars;
};

} // namespace kite::StringUtils
