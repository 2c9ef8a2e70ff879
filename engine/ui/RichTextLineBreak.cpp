#include "ui/RichTextLineBreak.h"

#include "base/StringUtils.h"

#include <algorithm>

namespace kite::ui::linebreak {

bool isWordCharacter(const std::string& character)
{
    if (character.size() != 1) {
        return false;
    }
    const char c = character[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

size_t estimateCut(float space, float textWidth, size_t count, float fontSize)
{
    float estimate = 0.0f;
    if (textWidth > 0.0f) {
        estimate = space / textWidth * static_cast<float>(count);
    } else if (fontSize > 0.0f) {
        estimate = space / fontSize;
    }
    if (!(estimate > 0.0f)) {
        return 0;
    }
    return estimate >= static_cast<float>(count) ? count : static_cast<size_t>(estimate);
}

size_t cutPerCharacter(const Characters& chars, size_t estimate, float space, bool fresh, const Measure& measure)
{
    const size_t count = chars.size();
    size_t cut = std::min(estimate, count);
    const float width = measure(cut);
    if (width > space) {
        // Shrink until it fits; nothing fits when even one character is too wide.
        while (cut > 0) {
            --cut;
            if (measure(cut) <= space) {
                break;
            }
        }
    } else if (width < space) {
        // Grow while there is room; a character that fills the row exactly counts.
        while (cut < count) {
            const float grown = measure(cut + 1);
            if (grown <= space) {
                ++cut;
            }
            if (grown >= space) {
                break;
            }
        }
    }
    if (cut < 1) {
        return fresh ? 1 : 0;
    }
    return cut;
}

namespace {

// The first position at or after `from` that is not a word character.
size_t endOfWord(const Characters& chars, size_t from)
{
    while (from < chars.size() && isWordCharacter(chars[from])) {
        ++from;
    }
    return from;
}

} // namespace

size_t cutPerWord(const Characters& chars, size_t estimate, float space, bool fresh, const Measure& measure)
{
    const size_t count = chars.size();
    if (std::all_of(chars.begin(), chars.end(), isWordCharacter)) {
        return fresh ? count : 0;
    }
    // Extend the estimate to the end of the word after it; the break
    // character there starts the next row.
    size_t cut = estimate + 1 < count ? endOfWord(chars, estimate + 1) : count;
    const float width = measure(cut);
    if (width > space) {
        // Back off word by word; the row then ends with the break character.
        size_t last = cut;
        while (cut > 0) {
            last = cut;
            size_t k = cut - 1;
            while (k > 0 && isWordCharacter(chars[k - 1])) {
                --k;
            }
            if (k == 0) {
                return fresh ? last : 0;
            }
            cut = k;
            if (measure(cut) <= space) {
                return cut;
            }
        }
        return fresh ? last : 0;
    }
    if (width < space) {
        size_t prev = cut;
        while (true) {
            cut = prev + 1 < count ? endOfWord(chars, prev + 1) : count;
            const float grown = measure(cut);
            if (grown >= space) {
                return grown > space ? prev : cut;
            }
            if (cut == count) {
                return cut;
            }
            prev = cut;
        }
    }
    return cut;
}

Characters splitCharacters(const std::string& text)
{
    Characters chars;
    const StringUtils::UTF8CharList list(text);
    if (list.length() == 0 && !text.empty()) {
        for (char byte : text) {
            chars.emplace_back(1, byte);
        }
        return chars;
    }
    chars.reserve(list.length());
    for (const StringUtils::UTF8Char& character : list.chars()) {
        chars.push_back(character._char);
    }
    return chars;
}

std::string joinCharacters(const Characters& chars, size_t count)
{
    std::string text;
    const size_t end = std::min(count, chars.size());
    for (size_t i = 0; i < end; ++i) {
        text += chars[i];
    }
    return text;
}

} // namespace kite::ui::linebreak
