/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and tests UTF-8 for well-formedness. UTF-8 and
 * UTF-16 sources each have one shared decoding loop, and a store function passed in writes each
 * decoded value in the target form; UTF-32 sources have loops of their own. The conversion loops
 * work on local cursors and write them back at the end, whatever the result. A character that
 * stops a conversion is not consumed and leaves nothing in the output, so the caller can resume at
 * it.
 */
#include "base/ConvertUTF.h"

#include <cstring>

namespace kite {

namespace {

using Result = UTFConversionResult;

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxLegalUtf32 = 0x10FFFF;
constexpr UTF32 kHighSurrogateStart = 0xD800;
constexpr UTF32 kHighSurrogateEnd = 0xDBFF;
constexpr UTF32 kLowSurrogateStart = 0xDC00;
constexpr UTF32 kLowSurrogateEnd = 0xDFFF;
constexpr int kHalfShift = 10;
constexpr UTF32 kHalfBase = 0x10000;
constexpr UTF32 kHalfMask = 0x3FF;

// Trailing bytes that follow each lead byte. 0xF8-0xFF announce the five- and
// six-byte forms of old UTF-8, which the well-formedness test then refuses.
constexpr auto kTrailingBytes = [] {
    struct Table {
        unsigned char v[256];
    } t{};
    for (int i = 0; i < 256; ++i) {
        // 0x80-0xBF get 0 like ASCII, so a stray trailing byte passes for a one-byte character
        // here and is refused later by its value. 0xE2 gets 2: a three-byte character.
        t.v[i] = i < 0xC0 ? 0 : i < 0xE0 ? 1 : i < 0xF0 ? 2 : i < 0xF8 ? 3 : i < 0xFC ? 4 : 5;
    }
    return t;
}();

// Subtracted after summing the bytes of a sequence: removes the marker bits
// that each byte contributed.
constexpr UTF32 kOffsetsFromUtf8[6] = {0x00000000, 0x00003080, 0x000E2080, 0x03C82080, 0xFA082080, 0x82082080};

constexpr UTF8 kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

bool isSurrogate(UTF32 ch)
{
    return ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd;
}

// Reads one character of well-formed length from *source; leaves the cursor after it.
UTF32 readUtf8(const UTF8*& source, int extraBytes)
{
    // The bytes are summed with their marker bits still in, and one subtraction removes these. For
    // C3 A9 the sum is (0xC3 << 6) + 0xA9 = 0x3169, and less 0x3080 that is 0xE9. The bytes are
    // read without a bound, so the caller checks the length first.
    UTF32 ch = 0;
    for (int i = 0; i <= extraBytes; ++i) {
        if (i > 0) {
            ch <<= 6;
        }
        ch += *source++;
    }
    return ch - kOffsetsFromUtf8[extraBytes];
}

// One, two and three bytes carry 7, 11 and 16 bits of the value, hence the limits. Values above
// 0x10FFFF also answer 4.
int utf8LengthOf(UTF32 ch)
{
    if (ch < 0x80) {
        return 1;
    }
    if (ch < 0x800) {
        return 2;
    }
    if (ch < 0x10000) {
        return 3;
    }
    return 4;
}

// Writes `ch` as `length` bytes, most significant first.
void writeUtf8(UTF8*& target, UTF32 ch, int length)
{
    target += length;
    UTF8* p = target;
    // Filled from the back, since the low six bits belong to the last byte. The masks set bit 7
    // and clear bit 6, which makes a trailing byte. U+20AC with length 3 gives AC, then 82, and
    // the 2 left over joins the mark 0xE0 as E2.
    for (int i = length; i > 1; --i) {
        *--p = static_cast<UTF8>((ch | 0x80) & 0xBF);
        ch >>= 6;
    }
    *--p = static_cast<UTF8>(ch | kFirstByteMark[length]);
}

// What writing one decoded value did.
enum class Store {
    Written,        // the value is in the output
    WrittenIllegal, // a replacement is in the output; the input was illegal
    Full,           // no room: stop before the character
    Refused,        // strict refusal: stop before the character
};

// Decodes UTF-8 into either wider form; `store` decides how values that do
// not fit one unit are written.
template <typename Unit, typename StoreFn>
Result decodeUtf8(const UTF8** sourceStart, const UTF8* sourceEnd, Unit** targetStart, Unit* targetEnd, StoreFn store)
{
    Result result = Result::OK;
    const UTF8* source = *sourceStart;
    Unit* target = *targetStart;
    while (source < sourceEnd) {
        int extraBytes = kTrailingBytes.v[*source];
        // Tested before any trailing byte is read, so nothing past sourceEnd is touched. With only
        // E2 82 left, 2 >= 2 reports the input as exhausted and the cursor stays on E2.
        if (extraBytes >= sourceEnd - source) {
            result = Result::SOURCE_EXHAUSTED;
            break;
        }
        if (!isWellFormedUtf8Sequence(source, extraBytes + 1)) {
            result = Result::SOURCE_ILLEGAL;
            break;
        }
        // readUtf8 moves source past the character, so the lead is kept to step back to when store
        // writes nothing.
        const UTF8* lead = source;
        Store step = store(readUtf8(source, extraBytes), target, targetEnd);
        if (step == Store::Full || step == Store::Refused) {
            source = lead;
            result = step == Store::Full ? Result::TARGET_EXHAUSTED : Result::SOURCE_ILLEGAL;
            break;
        }
        if (step == Store::WrittenIllegal) {
            result = Result::SOURCE_ILLEGAL;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Decodes UTF-16 pairs into code points; `store` writes one code point or
// reports that the output is full.
template <typename Unit, typename Store>
Result decodeUtf16(const UTF16** sourceStart, const UTF16* sourceEnd, Unit** targetStart, Unit* targetEnd,
                   UTFConversionFlags flags, Store store)
{
    // Within this template Store names the type of the callable, which answers with a bool, and
    // not the enum above.
    Result result = Result::OK;
    const UTF16* source = *sourceStart;
    Unit* target = *targetStart;
    while (source < sourceEnd) {
        const UTF16* start = source;
        UTF32 ch = *source++;
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd) {
            // A high half at the very end may have its partner in the next chunk, so it is left
            // unread under either flag.
            if (source >= sourceEnd) {
                source = start;
                result = Result::SOURCE_EXHAUSTED;
                break;
            }
            // Only peeked at: in lenient mode a unit that is no low half stays in the input and is
            // read on its own in the next round.
            UTF32 ch2 = *source;
            if (ch2 >= kLowSurrogateStart && ch2 <= kLowSurrogateEnd) {
                // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - kHighSurrogateStart) << kHalfShift) + (ch2 - kLowSurrogateStart) + kHalfBase;
                ++source;
            } else if (flags == UTFConversionFlags::STRICT) {
                source = start;
                result = Result::SOURCE_ILLEGAL;
                break;
            }
        } else if (flags == UTFConversionFlags::STRICT && ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd) {
            source = start;
            result = Result::SOURCE_ILLEGAL;
            break;
        }
        // An unpaired half gets here only in lenient mode, unchanged. On a full output the cursor
        // goes back over both halves of a pair, so a resumed call reads it whole.
        if (!store(ch, target, targetEnd)) {
            source = start;
            result = Result::TARGET_EXHAUSTED;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool storeUtf32(UTF32 ch, UTF32*& target, UTF32* targetEnd)
{
    if (target >= targetEnd) {
        return false;
    }
    *target++ = ch;
    return true;
}

bool storeUtf8(UTF32 ch, UTF8*& target, UTF8* targetEnd)
{
    int length = utf8LengthOf(ch);
    if (length > targetEnd - target) {
        return false;
    }
    writeUtf8(target, ch, length);
    return true;
}

} // namespace

// The length must be the one announced by the lead byte, and that many bytes must be readable;
// neither is checked here.
bool isWellFormedUtf8Sequence(const UTF8* source, int length)
{
    if (length < 1 || length > 4) {
        return false;
    }
    for (int i = 2; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF) {
            return false;
        }
    }
    UTF8 lead = source[0];
    if (length >= 2) {
        UTF8 a = source[1];
        if (a < 0x80 || a > 0xBF) {
            return false;
        }
        // These four leads narrow the second byte. E0 9F BF would be 0x7FF and F0 8F BF BF would
        // be 0xFFFF, both overlong; ED A0 80 would be the surrogate 0xD800 and F4 90 80 80 would
        // be 0x110000.
        switch (lead) {
        case 0xE0:
            if (a < 0xA0) {
                return false;
            }
            break;
        case 0xED:
            if (a > 0x9F) {
                return false;
            }
            break;
        case 0xF0:
            if (a < 0x90) {
                return false;
            }
            break;
        case 0xF4:
            if (a > 0x8F) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    // 0x80-0xBF are trailing bytes without a lead; C0 and C1 could only spell values below 0x80,
    // which fit one byte.
    if (lead >= 0x80 && lead < 0xC2) {
        return false;
    }
    return lead <= 0xF4;
}

bool isWellFormedUtf8At(const UTF8* source, const UTF8* sourceEnd)
{
    int length = kTrailingBytes.v[*source] + 1;
    if (length > sourceEnd - source) {
        return false;
    }
    return isWellFormedUtf8Sequence(source, length);
}

bool isWellFormedUtf8Range(const UTF8** source, const UTF8* sourceEnd)
{
    // The test for inequality is enough because each step was checked to fit, so the cursor lands
    // on sourceEnd and cannot jump over it.
    while (*source != sourceEnd) {
        if (!isWellFormedUtf8At(*source, sourceEnd)) {
            return false;
        }
        *source += kTrailingBytes.v[**source] + 1;
    }
    return true;
}

int utf8SequenceLength(UTF8 lead)
{
    return kTrailingBytes.v[lead] + 1;
}

int utf8CharacterCount(const UTF8* utf8)
{
    const UTF8* end = utf8 + std::strlen(reinterpret_cast<const char*>(utf8));
    int count = 0;
    while (utf8 < end) {
        // One bad character makes the whole answer 0, not the count so far. The bytes 61 C3 A9 E2
        // 82 AC step by 1, 2 and 3 and count 3.
        if (!isWellFormedUtf8At(utf8, end)) {
            return 0;
        }
        utf8 += kTrailingBytes.v[*utf8] + 1;
        ++count;
    }
    return count;
}

UTFConversionResult convertUtf8ToUtf16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                       UTF16* targetEnd, UTFConversionFlags flags)
{
    const bool strict = flags == UTFConversionFlags::STRICT;
    auto store = [strict](UTF32 ch, UTF16*& out, UTF16* outEnd) {
        if (ch <= kMaxBmp || ch > kMaxLegalUtf32) {
            if (out >= outEnd) {
                return Store::Full;
            }
            if (isSurrogate(ch) || ch > kMaxLegalUtf32) {
                if (strict) {
                    return Store::Refused;
                }
                ch = kReplacementChar;
            }
            *out++ = static_cast<UTF16>(ch);
            return Store::Written;
        }
        if (outEnd - out < 2) {
            return Store::Full;
        }
        // 0x1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give DE00.
        ch -= kHalfBase;
        *out++ = static_cast<UTF16>((ch >> kHalfShift) + kHighSurrogateStart);
        *out++ = static_cast<UTF16>((ch & kHalfMask) + kLowSurrogateStart);
        return Store::Written;
    };
    return decodeUtf8(sourceStart, sourceEnd, targetStart, targetEnd, store);
}

UTFConversionResult convertUtf8ToUtf32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                       UTF32* targetEnd, UTFConversionFlags flags)
{
    const bool strict = flags == UTFConversionFlags::STRICT;
    auto store = [strict](UTF32 ch, UTF32*& out, UTF32* outEnd) {
        if (out >= outEnd) {
            return Store::Full;
        }
        if (isSurrogate(ch)) {
            if (strict) {
                return Store::Refused;
            }
            ch = kReplacementChar;
        }
        if (ch > kMaxLegalUtf32) {
            *out++ = kReplacementChar;
            return Store::WrittenIllegal;
        }
        *out++ = ch;
        return Store::Written;
    };
    return decodeUtf8(sourceStart, sourceEnd, targetStart, targetEnd, store);
}

UTFConversionResult convertUtf16ToUtf8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                       UTF8* targetEnd, UTFConversionFlags flags)
{
    // In lenient mode an unpaired half comes out as three bytes, D800 as ED A0 80, which
    // isWellFormedUtf8Sequence refuses.
    return decodeUtf16(sourceStart, sourceEnd, targetStart, targetEnd, flags, storeUtf8);
}

UTFConversionResult convertUtf16ToUtf32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                        UTF32* targetEnd, UTFConversionFlags flags)
{
    return decodeUtf16(sourceStart, sourceEnd, targetStart, targetEnd, flags, storeUtf32);
}

UTFConversionResult convertUtf32ToUtf8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                       UTF8* targetEnd, UTFConversionFlags flags)
{
    Result result = Result::OK;
    const UTF32* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 ch = *source;
        if (flags == UTFConversionFlags::STRICT && isSurrogate(ch)) {
            result = Result::SOURCE_ILLEGAL;
            break;
        }
        bool legal = ch <= kMaxLegalUtf32;
        if (!legal) {
            ch = kReplacementChar;
        }
        int length = utf8LengthOf(ch);
        if (length > targetEnd - target) {
            result = Result::TARGET_EXHAUSTED;
            break;
        }
        writeUtf8(target, ch, length);
        ++source;
        // The conversion goes on after a replacement and reports it at the end, unless a later
        // stop sets another result.
        if (!legal) {
            result = Result::SOURCE_ILLEGAL;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UTFConversionResult convertUtf32ToUtf16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                        UTF16* targetEnd, UTFConversionFlags flags)
{
    const bool strict = flags == UTFConversionFlags::STRICT;
    Result result = Result::OK;
    const UTF32* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        // One free unit is assured from here on, so only the pair below needs a test of its own.
        if (target >= targetEnd) {
            result = Result::TARGET_EXHAUSTED;
            break;
        }
        UTF32 ch = *source;
        if (ch <= kMaxBmp) {
            if (isSurrogate(ch)) {
                if (strict) {
                    result = Result::SOURCE_ILLEGAL;
                    break;
                }
                ch = kReplacementChar;
            }
            *target++ = static_cast<UTF16>(ch);
        } else if (ch > kMaxLegalUtf32) {
            if (strict) {
                result = Result::SOURCE_ILLEGAL;
            } else {
                *target++ = static_cast<UTF16>(kReplacementChar);
            }
        } else {
            if (targetEnd - target < 2) {
                result = Result::TARGET_EXHAUSTED;
                break;
            }
            ch -= kHalfBase;
            *target++ = static_cast<UTF16>((ch >> kHalfShift) + kHighSurrogateStart);
            *target++ = static_cast<UTF16>((ch & kHalfMask) + kLowSurrogateStart);
        }
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace kite
