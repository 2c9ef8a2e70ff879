/*
 * Counts and cuts UTF-8 text by lead bytes alone, and turns raw network names into displayable
 * text. Counting and cutting stop at the first NUL and don't validate sequences; the display path
 * works on pointer and length, and validates each character.
 */
#include "records/Utf8.h"

#include "base/ConvertUTF.h"

#include <algorithm>

namespace {

// Length of the character a byte starts, 0 for a byte that starts none.
size_t characterLength(unsigned char byte)
{
    if (byte < 0x80)
        return 1;
    if ((byte & 0xE0) == 0xC0)
        return 2;
    if ((byte & 0xF0) == 0xE0)
        return 3;
    if ((byte & 0xF8) == 0xF0)
        return 4;
    // Continuation bytes 0x80-0xBF and 0xF8-0xFF.
    return 0;
}

size_t lengthBeforeNul(const std::string& text)
{
    const size_t nul = text.find('\0');
    return nul == std::string::npos ? text.size() : nul;
}

} // namespace

size_t utf8Length(const std::string& text)
{
    const size_t end = lengthBeforeNul(text);
    size_t count = 0;
    for (size_t i = 0; i < end; ++i)
        count += characterLength(static_cast<unsigned char>(text[i])) != 0;
    return count;
}

std::string utf8Substring(const std::string& text, size_t first, size_t count)
{
    if (text.empty() || count == 0)
        return {};
    const size_t limit = lengthBeforeNul(text);
    size_t start = std::string::npos;
    size_t end = 0;
    size_t character = 0;
    for (size_t i = 0; i < limit; ++i) {
        const size_t length = characterLength(static_cast<unsigned char>(text[i]));
        if (length == 0)
            continue;
        if (character == first)
            start = i;
        // With "a", C3 A9, "b", first 1 and count 1, the lead byte at 1 sets start 1 and end 3; at
        // "b" count is 0 and the loop stops, before the unsigned count could wrap.
        if (character >= first) {
            if (count == 0)
                break;
            --count;
            end = i + length;
        }
        ++character;
    }
    if (start == std::string::npos)
        return {};
    // A lead byte at the very end claims bytes that aren't there: "a", C3 gives end 3, cut to 2.
    end = std::min(end, text.size());
    return text.substr(start, end - start);
}

namespace {

constexpr const char* replacementCharacter = "\xEF\xBF\xBD";

// Call only after the well-formed check, as a length of 2 reads c[1].
bool isControl(const uint8_t* c, int length)
{
    if (length == 1)
        return c[0] < 0x20 || c[0] == 0x7F;
    // C1 controls U+0080 ... U+009F.
    return length == 2 && c[0] == 0xC2 && c[1] < 0xA0;
}

} // namespace

std::string displayableSsid(const uint8_t* bytes, size_t length)
{
    std::string text;
    const uint8_t* end = bytes + length;
    for (const uint8_t* c = bytes; c < end;) {
        const int n = kite::utf8SequenceLength(*c);
        if (n <= 4 && kite::isWellFormedUtf8At(c, end) && !isControl(c, n)) {
            text.append(reinterpret_cast<const char*>(c), static_cast<size_t>(n));
            c += n;
        } else {
            text += replacementCharacter;
            // Advances one byte, not n, so the following byte gets its own chance to start a
            // character. A C1 control such as C2 85 therefore yields two replacement characters.
            ++c;
        }
    }
    return text;
}

bool isHiddenSsid(const uint8_t* bytes, size_t length)
{
    // all_of is true for an empty range, which covers length 0.
    return std::all_of(bytes, bytes + length, [](uint8_t byte) { return byte == 0; });
}
