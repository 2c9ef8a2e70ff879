#include "ui/dialogs/FittedTitle.h"

#include "records/Utf8.h"
#include "ui/dialogs/MenuRows.h"

namespace {

constexpr const char* ellipsis = "...";

// The title's start and end around its own "...", or its halves.
struct TitleEnds {
    std::string head;
    std::string tail;
};

TitleEnds endsOf(const std::string& title)
{
    if (const size_t dots = title.find(ellipsis); dots != std::string::npos)
        return {title.substr(0, dots), title.substr(dots + 3)};
    const size_t half = utf8Length(title) / 2;
    return {utf8Substring(title, 0, half), utf8Substring(title, half, std::string::npos)};
}

// The ends without dropped characters, taken from the longer side first.
std::string withoutCharacters(const TitleEnds& ends, size_t dropped)
{
    const size_t headLength = utf8Length(ends.head);
    const size_t tailLength = utf8Length(ends.tail);
    size_t head = headLength;
    size_t tail = tailLength;
    const size_t keep = head + tail > dropped ? head + tail - dropped : 0;
    while (head + tail > keep)
        (head > tail ? head : tail) -= 1;
    return utf8Substring(ends.head, 0, head) + ellipsis + utf8Substring(ends.tail, tailLength - tail, tail);
}

// A label exactly as wide as its text wraps its last letter away.
bool fits(const std::string& title, float width, float fontSize) { return menuLabelWidth(title, fontSize) < width; }

} // namespace

std::string titleFittingWidth(const std::string& title, float width, float fontSize)
{
    if (fits(title, width, fontSize))
        return title;
    const TitleEnds ends = endsOf(title);
    // The fewest dropped characters that fit: the width only shrinks as
    // more are dropped.
    size_t low = 0;
    size_t high = utf8Length(ends.head) + utf8Length(ends.tail);
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (fits(withoutCharacters(ends, middle), width, fontSize))
            high = middle;
        else
            low = middle + 1;
    }
    return withoutCharacters(ends, low);
}
