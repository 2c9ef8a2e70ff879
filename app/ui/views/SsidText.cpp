/*
 * Turns the raw bytes of a network's name and address into text, walking the name one sequence at
 * a time and giving the address a fixed format.
 */
#include "ui/views/SsidText.h"

#include "base/ConvertUTF.h"

#include <cstdio>

namespace {

constexpr const char* replacementCharacter = "\xEF\xBF\xBD";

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
        // isControl comes last because it reads c[1] of a two-byte sequence, which must first be
        // known to lie before end.
        if (n <= 4 && kite::isWellFormedUtf8At(c, end) && !isControl(c, n)) {
            text.append(reinterpret_cast<const char*>(c), static_cast<size_t>(n));
            c += n;
        } else {
            text += replacementCharacter;
            // Only one byte is skipped, so the walk resumes at the very next one: 41 FF 42 gives
            // A, U+FFFD, B.
            ++c;
        }
    }
    return text;
}

std::string bssidText(const std::array<uint8_t, 6>& bssid)
{
    // Six pairs of digits, five colons and the terminator: 12 + 5 + 1.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bssid[0], bssid[1], bssid[2], bssid[3],
                  bssid[4], bssid[5]);
    return text;
}
