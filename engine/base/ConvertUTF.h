#pragma once

// Low-level conversions between the UTF-8, UTF-16 and UTF-32 encoding forms.
// Each routine converts from *sourceStart up to sourceEnd into *targetStart up
// to targetEnd; on return both cursors stand after the last unit consumed and
// written, so a caller can resume or report where the input went wrong.

#include <cstdint>

namespace kite {

using UTF8 = unsigned char;
using UTF16 = char16_t;
using UTF32 = char32_t;

enum class UTFConversionResult {
    OK = 0,               // all input converted
    SOURCE_EXHAUSTED = 1, // the input ends inside a character
    TARGET_EXHAUSTED = 2, // the output buffer is full
    SOURCE_ILLEGAL = 3,   // an ill-formed sequence or a value that is no Unicode scalar value
};

enum class UTFConversionFlags {
    STRICT = 0,
    LENIENT = 1,
};

UTFConversionResult convertUtf8ToUtf16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                       UTF16* targetEnd, UTFConversionFlags flags);
UTFConversionResult convertUtf8ToUtf32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                       UTF32* targetEnd, UTFConversionFlags flags);
UTFConversionResult convertUtf16ToUtf8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                       UTF8* targetEnd, UTFConversionFlags flags);
UTFConversionResult convertUtf16ToUtf32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                        UTF32* targetEnd, UTFConversionFlags flags);
UTFConversionResult convertUtf32ToUtf8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                       UTF8* targetEnd, UTFConversionFlags flags);
UTFConversionResult convertUtf32ToUtf16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                        UTF16* targetEnd, UTFConversionFlags flags);

// True when the `length` bytes (1 to 4) form one well-formed UTF-8 character:
// no overlong form, no encoded surrogate, nothing above U+10FFFF.
bool isWellFormedUtf8Sequence(const UTF8* source, int length);

// True when the character starting at `source` fits before `sourceEnd` and is well formed.
bool isWellFormedUtf8At(const UTF8* source, const UTF8* sourceEnd);

// Walks the whole range; false at the first short or ill-formed character,
// with the cursor left on it.
bool isWellFormedUtf8Range(const UTF8** source, const UTF8* sourceEnd);

// The number of bytes of the character that `lead` starts (1 to 6, by the lead byte alone).
int utf8SequenceLength(UTF8 lead);

// Characters of a NUL-terminated UTF-8 text; 0 when it is empty or not well formed.
int utf8CharacterCount(const UTF8* utf8);

} // namespace kite
