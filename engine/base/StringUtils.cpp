/*
 * Turns printf arguments into strings, converts between the Unicode encodings, sorts code points
 * into classes by range tables, and edits UTF-8 text by character. The six strict converters share
 * one template, which writes to a working string and hands it over only on success; the lenient
 * one goes sequence by sequence so that it can replace bad input. The character list checks its
 * text before splitting it, and its editing methods then work on whole characters.
 */
#include "base/StringUtils.h"

#include <cstdarg>
#include <cstdio>

#include "base/ConvertUTF.h"
#include "console/Log.h"

namespace kite::StringUtils {

namespace {

constexpr size_t kFirstFormatLength = 512;

// Works on a copy of the argument list because vsnprintf uses up the list it is given, and
// formatList may call this several times with the same `args`.
int formatInto(std::string& buffer, const char* fmt, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // The extra 1 is the string's own terminator slot, so a buffer of 512 holds a result of
    // exactly 512 characters.
    int r = std::vsnprintf(buffer.data(), buffer.size() + 1, fmt, copy);
    va_end(copy);
    return r;
}

// Formats into 512 bytes first and trusts the returned length after that. A 600-byte result makes
// the first call return 600, so the buffer is set to 600 and filled by a second call; a short
// result needs only the final resize.
std::string formatList(const char* fmt, va_list args)
{
    std::string buffer(kFirstFormatLength, '\0');
    int r = formatInto(buffer, fmt, args);
    // A negative result may mean a short buffer on some C libraries: grow by
    // half each time, but never past the limit, since a conversion error
    // gives a negative result whatever the length.
    while (r < 0) {
        size_t grown = buffer.size() * 3 / 2;
        if (grown > kFormatLimit) {
            kite::logError("StringUtils::format: cannot format \"%s\"", fmt);
            return {};
        }
        buffer.assign(grown, '\0');
        r = formatInto(buffer, fmt, args);
    }
    auto length = static_cast<size_t>(r);
    // Checked before the second pass, so an oversized result is never allocated.
    if (length > kFormatLimit) {
        kite::logError("StringUtils::format: result of %zu bytes exceeds the limit of %zu", length, kFormatLimit);
        return {};
    }
    if (length > buffer.size()) {
        buffer.assign(length, '\0');
        formatInto(buffer, fmt, args);
    }
    buffer.resize(length);
    return buffer;
}

// Runs one of the low-level routines over the whole input into a working
// string of `reserve` units per input unit.
template <typename In, typename Out, typename InUnit, typename OutUnit>
bool convert(const In& in, Out& out, size_t reserve,
             UTFConversionResult (*routine)(const InUnit**, const InUnit*, OutUnit**, OutUnit*, UTFConversionFlags))
{
    if (in.empty()) {
        out.clear();
        return true;
    }
    // `reserve` must cover the worst case, or valid input would fail for lack of room: a UTF-32
    // unit can need 4 UTF-8 bytes or 2 UTF-16 units, while a UTF-8 byte never yields more than one
    // unit of either wider form.
    Out working(in.size() * reserve, 0);
    auto* source = reinterpret_cast<const InUnit*>(in.data());
    auto* target = reinterpret_cast<OutUnit*>(working.data());
    auto* targetStart = target;
    if (routine(&source, source + in.size(), &target, target + working.size(), UTFConversionFlags::STRICT) !=
        UTFConversionResult::OK) {
        return false;
    }
    // The routine has moved `target` past the last unit written; the distance from the start is
    // the real length.
    working.resize(static_cast<size_t>(target - targetStart));
    out = std::move(working);
    return true;
}

// Looks at single units, which also works for UTF-16: no range in kUnicodeSpaces covers a
// surrogate, so a pair at the end stops the trimming and is never split.
template <typename Unit>
void trimTrailing(std::vector<Unit>& str)
{
    size_t end = str.size();
    while (end > 0 && isUnicodeSpace(static_cast<char32_t>(str[end - 1]))) {
        --end;
    }
    str.erase(str.begin() + static_cast<std::ptrdiff_t>(end), str.end());
}

// Both ends belong to the range.
struct Range {
    char32_t first, last;
};

template <size_t N>
bool inRanges(const Range (&ranges)[N], char32_t ch)
{
    for (const Range& r : ranges) {
        if (ch >= r.first && ch <= r.last) {
            return true;
        }
    }
    return false;
}

constexpr Range kUnicodeSpaces[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// All but U+2060 are in kUnicodeSpaces as well, so code that breaks lines at white space has to
// ask isNonBreakingSpace too, and trimming removes trailing no-break spaces.
constexpr Range kNonBreakingSpaces[] = {
    {0x00A0, 0x00A0},
    {0x2007, 0x2007},
    {0x202F, 0x202F},
    {0x2060, 0x2060},
};

// The last range lies above U+FFFF, so it matches only whole code points, never a single UTF-16
// unit.
constexpr Range kCJKRanges[] = {
    {0x2E80, 0x2FDF}, {0x2FF0, 0x31BF}, {0x31C0, 0x4DFF}, {0x4E00, 0x9FBF},
    {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0x1F004, 0x1F682},
};

} // namespace

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string result = formatList(fmt, args);
    va_end(args);
    return result;
}

bool UTF8ToUTF16(const std::string& in, std::u16string& out)
{
    return convert(in, out, 2, convertUtf8ToUtf16);
}
bool UTF8ToUTF32(const std::string& in, std::u32string& out)
{
    return convert(in, out, 1, convertUtf8ToUtf32);
}
bool UTF16ToUTF8(const std::u16string& in, std::string& out)
{
    return convert(in, out, 4, convertUtf16ToUtf8);
}
bool UTF16ToUTF32(const std::u16string& in, std::u32string& out)
{
    return convert(in, out, 1, convertUtf16ToUtf32);
}
bool UTF32ToUTF8(const std::u32string& in, std::string& out)
{
    return convert(in, out, 4, convertUtf32ToUtf8);
}
bool UTF32ToUTF16(const std::u32string& in, std::u16string& out)
{
    return convert(in, out, 2, convertUtf32ToUtf16);
}

std::u32string UTF8ToUTF32Lenient(const std::string& in)
{
    std::u32string out;
    // Every code point pushed uses up at least one byte, so the input size is an upper bound.
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const UTF8*>(in.data());
    const UTF8* const end = p + in.size();
    while (p < end) {
        if (isWellFormedUtf8At(p, end)) {
            UTF32 ch = 0;
            UTF32* target = &ch;
            // Advances `p` past the sequence through the pointer it is given; the room for one
            // code point is enough because the end passed is that of this sequence alone.
            convertUtf8ToUtf32(&p, p + utf8SequenceLength(*p), &target, target + 1, UTFConversionFlags::STRICT);
            out.push_back(ch);
            continue;
        }
        // The lead byte and the continuation bytes it claims make one
        // ill-formed sequence.
        const int claimed = utf8SequenceLength(*p);
        // Stepping over the lead byte unconditionally guarantees progress on any input.
        ++p;
        // Stops at the first byte that is not a continuation: E2 82 41 gives one U+FFFD for E2 82,
        // and 41 is then read as "A".
        for (int i = 1; i < claimed && p < end && (*p & 0xC0) == 0x80; ++i) {
            ++p;
        }
        out.push_back(U'\uFFFD');
    }
    return out;
}

bool isUnicodeSpace(char32_t ch)
{
    return inRanges(kUnicodeSpaces, ch);
}
bool isNonBreakingSpace(char32_t ch)
{
    return inRanges(kNonBreakingSpaces, ch);
}
bool isCJKCodePoint(char32_t ch)
{
    return inRanges(kCJKRanges, ch);
}

void trimTrailingSpaces(std::vector<char16_t>& str)
{
    trimTrailing(str);
}
void trimTrailingSpaces(std::vector<char32_t>& str)
{
    trimTrailing(str);
}

int lastIndexNotEqual(const std::vector<char16_t>& str, char16_t ch)
{
    // `i` is one past the index under test, so the unsigned counter can end at 0 without wrapping;
    // an empty vector goes straight to -1.
    for (size_t i = str.size(); i > 0; --i) {
        if (str[i - 1] != ch) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

std::vector<char16_t> toChar16Vector(const std::u16string& utf16)
{
    return {utf16.begin(), utf16.end()};
}

int countUTF8Characters(const std::string& utf8)
{
    // Only a pointer is passed, so counting ends at the first zero byte, even if the string goes
    // on after it.
    return utf8CharacterCount(reinterpret_cast<const UTF8*>(utf8.c_str()));
}

void UTF8CharList::assign(const std::string& text)
{
    _chars.clear();
    auto* p = reinterpret_cast<const UTF8*>(text.c_str());
    // A count of 0 covers both empty and ill-formed text. Past this check the lead bytes give true
    // lengths, so the loop below cannot step over the terminator.
    if (utf8CharacterCount(p) == 0) {
        return;
    }
    while (*p != 0) {
        int length = utf8SequenceLength(*p);
        _chars.push_back({std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(length))});
        p += length;
    }
}

std::string UTF8CharList::toString(size_t pos, size_t count) const
{
    std::string result;
    // Comparing `i - pos` with `count` avoids the overflow that `pos + count` could have; a start
    // past the end gives an empty string.
    for (size_t i = pos; i < _chars.size() && i - pos < count; ++i) {
        result += _chars[i]._char;
    }
    return result;
}

bool UTF8CharList::eraseChar(size_t pos)
{
    if (pos >= _chars.size()) {
        return false;
    }
    _chars.erase(_chars.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

bool UTF8CharList::insert(size_t pos, const std::string& text)
{
    // Ill-formed text becomes an empty list, so with a valid `pos` this inserts nothing and still
    // returns true.
    return insert(pos, UTF8CharList(text));
}

bool UTF8CharList::insert(size_t pos, const UTF8CharList& other)
{
    if (pos > _chars.size()) {
        return false;
    }
    // A vector may not insert a range of its own elements, so a list inserted into itself is
    // copied first; the copy is another object, so the call recurses only once.
    if (&other == this) {
        return insert(pos, UTF8CharList(*this));
    }
    _chars.insert(_chars.begin() + static_cast<std::ptrdiff_t>(pos), other._chars.begin(), other._chars.end());
    return true;
}

} // namespace kite::StringUtils
