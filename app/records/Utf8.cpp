#include "records/Utf8.h"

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
    end = std::min(end, text.size());
    return text.substr(start, end - start);
}
