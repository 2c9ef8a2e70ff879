/*
 * Converts text between UTF-8 and UTF-16, with whole code points as the step between them, and
 * moves through UTF-16 by character. Decoding gives up on the whole text at a malformed sequence,
 * while encoding replaces an unpaired surrogate and goes on. The boundary functions treat a
 * surrogate pair as one step, and the character count is built on them.
 */
#include "appkit/UnicodeText.h"

#include <algorithm>

namespace appkit {

namespace {

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code's size picks one to four bytes: the first carries the length mark and the top bits,
// each following one six more bits. U+20AC takes three: E2 82 AC.
void appendUTF8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

bool decodeUTF8(const std::string& text, std::u32string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits tell the sequence length; a continuation byte in this place
        // matches none of them and gives 0.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size()) {
            out.clear();
            return false;
        }
        // The mask drops the length mark and keeps the lead's own bits: 0x1F for two bytes, 0x0F
        // for three, 0x07 for four.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                out.clear();
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(code);
        i += length;
    }
    return true;
}

std::u16string utf16FromUTF8(const std::string& text)
{
    std::u32string codes;
    std::u16string out;
    if (!decodeUTF8(text, codes)) {
        return out;
    }
    for (char32_t code : codes) {
        if (code >= 0x10000 && code <= 0x10FFFF) {
            // The 20 bits left after the subtraction are split in halves of ten. U+1F600 becomes
            // 0xF600, whose halves 0x3D and 0x200 give D83D DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            // A four-byte sequence can hold values above U+10FFFF, which UTF-16 cannot express, so
            // they become U+FFFD.
            out.push_back(code > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string utf8FromUTF16(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUTF8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            // The low half was used with the high one; without this step it would be read again as
            // unpaired.
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUTF8(0xFFFD, out);
        } else {
            appendUTF8(unit, out);
        }
    }
    return out;
}

size_t previousCharacterBoundary(const std::u16string& text, size_t index)
{
    if (index == 0 || text.empty()) {
        return 0;
    }
    // An index past the end counts as the end. For a letter followed by a pair, index 3 steps to
    // 2, finds the low half there and moves on to 1.
    index = std::min(index, text.size()) - 1;
    if (index > 0 && isLowSurrogate(text[index]) && isHighSurrogate(text[index - 1])) {
        --index;
    }
    return index;
}

size_t nextCharacterBoundary(const std::u16string& text, size_t index)
{
    if (index >= text.size()) {
        return text.size();
    }
    // An unpaired high surrogate, or an index already on a low half, advances by one unit, so a
    // loop over the text still ends.
    if (isHighSurrogate(text[index]) && index + 1 < text.size() && isLowSurrogate(text[index + 1])) {
        return index + 2;
    }
    return index + 1;
}

size_t characterCount(const std::u16string& text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i = nextCharacterBoundary(text, i)) {
        ++count;
    }
    return count;
}

bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isDirectionControl(char32_t c)
{
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::u16string withoutControlCharacters(const std::u16string& text, bool keepLineBreaksAndTabs)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t unit : text) {
        // Every control and direction character is a single unit below the
        // surrogates.
        if (isDirectionControl(unit) ||
            (isControlCharacter(unit) && !(keepLineBreaksAndTabs && (unit == u'\n' || unit == u'\t')))) {
            continue;
        }
        kept.push_back(unit);
    }
    return kept;
}

} // namespace appkit
