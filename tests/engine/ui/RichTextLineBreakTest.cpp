/*
 * Tests the line-break functions on their own, without fonts or widgets, with a Ruler in place of
 * a real label's width. Text is split into characters, estimateCut guesses how many fit, and
 * cutPerCharacter or cutPerWord corrects that guess by measuring leading parts of the text. The
 * result is a number of characters for the current row; 0 means that the row takes nothing.
 */
#include "ui/RichTextLineBreak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite::test {

namespace {

using namespace ui::linebreak;

// Widths of 10 points per character, or per-character widths given.
struct Ruler {
    // With no list given, the characters all count as 10 points.
    explicit Ruler(std::vector<float> widths = {}) : widths(std::move(widths)) {}

    // The returned function keeps a pointer to this Ruler, so the Ruler must outlive it.
    Measure measure()
    {
        return [this](size_t count) {
            ++measured;
            float width = 0.0f;
            for (size_t i = 0; i < count; ++i) {
                // A list may be shorter than the text: characters past its end count as 10.
                width += i < widths.size() ? widths[i] : 10.0f;
            }
            return width;
        };
    }

    std::vector<float> widths;
    // Number of widths asked for, so that a test can put a limit on it.
    int measured = 0;
};

TEST(RichTextLineBreakTest, TheEstimateStaysWithinTheCharactersAndNeedsAFontSizeWithoutWidth)
{
    struct Case {
        float space, textWidth;
        size_t count;
        float fontSize;
        size_t estimate;
    };
    // With a width the guess is count x space / width, cut down: 11 x 65 / 110 = 6.5 gives 6, and
    // 10 x 900 / 100 = 90 is kept to 10. Without one it is space / font size: 500 / 20 = 25 is
    // kept to 5, and 30 / 20 gives 1. A font size of zero or below must not be divided by, so the
    // guess is 0.
    const std::vector<Case> cases = {
        {65, 110, 11, 12, 6},                      // proportional, truncated
        {85, 120, 12, 12, 8}, {-30, 20, 2, 12, 0}, // a negative free width after a too-wide node
        {500, 0, 5, 20, 5},                        // no width: space over font size, kept to the count
        {30, 0, 5, 20, 1},    {30, 0, 5, 0, 0},    // no width and no font size: no estimate
        {30, 0, 5, -4, 0},    {900, 100, 10, 12, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(estimateCut(c.space, c.textWidth, c.count, c.fontSize), c.estimate)
            << c.space << " / " << c.textWidth << " of " << c.count;
    }
}

TEST(RichTextLineBreakTest, WordCharactersAreAsciiLettersAndDigitsOnly)
{
    for (const char* word : {"a", "Z", "0", "9"}) {
        EXPECT_TRUE(isWordCharacter(word)) << word;
    }
    // Accented and Chinese letters count as breaks, so text in such scripts may be cut between its
    // characters. The empty string is no word character either.
    for (const char* breaks : {" ", "-", "_", "\t", "\xC3\xA9", "\xE4\xB8\xAD", ""}) {
        EXPECT_FALSE(isWordCharacter(breaks)) << breaks;
    }
}

TEST(RichTextLineBreakTest, PerCharacterCutsShrinkAndGrowFromTheEstimate)
{
    const Characters chars = splitCharacters("abcdefgh");
    struct Case {
        const char* what;
        size_t estimate;
        float space;
        bool fresh;
        size_t cut;
    };
    // From 7 the cut shrinks to 4, as 50 is more than 45; from 1 it grows to 4. A width equal to
    // the space still fits. On a used row 0 is a valid answer, but a fresh row takes at least one
    // character, or the caller would open new rows without end.
    const std::vector<Case> cases = {
        {"too many guessed: shrink", 7, 45, false, 4},
        {"too few guessed: grow", 1, 45, false, 4},
        {"a character that fills the row exactly counts", 1, 50, false, 5},
        {"exact at the estimate", 3, 30, false, 3},
        {"an estimate past the end is kept to the count", 40, 500, false, 8},
        {"nothing fits on a used row", 3, 5, false, 0},
        {"one character on a fresh row even if too wide", 3, 5, true, 1},
        {"a negative free width", 0, -30, false, 0},
    };
    for (const Case& c : cases) {
        Ruler ruler;
        EXPECT_EQ(cutPerCharacter(chars, c.estimate, c.space, c.fresh, ruler.measure()), c.cut) << c.what;
    }
}

TEST(RichTextLineBreakTest, PerWordCutsExtendToAWordEndThenMoveByWholeWords)
{
    struct Case {
        const char* what;
        std::string text;
        size_t estimate;
        float space;
        bool fresh;
        std::vector<float> widths;
        size_t cut;
    };
    // Shrinking stops just after a space, growing at a word's end. At 5 points a character 'ab cd
    // ef' is 40 wide and the whole text 55, so 48 gives 8, not 9 with the space; in 38 only 'ab
    // cd' fits, which gives 5.
    const std::vector<Case> cases = {
        {"shrunk to just after a space", "hello world", 6, 65, true, {}, 6},
        {"the trailing space makes 'hi world ' too wide", "hi world foo", 8, 85, true, {}, 3},
        {"one word on a fresh row is placed whole", "abcdefgh", 2, 30, true, {}, 8},
        {"one word on a used row moves on", "abcdefgh", 2, 30, false, {}, 0},
        {"no break before the estimate: the first word stays on a fresh row", "abcdef gh", 2, 30, true, {}, 6},
        {"no break before the estimate: everything moves from a used row", "abcdef gh", 2, 30, false, {}, 0},
        // Narrow letters: the estimate of 2 reaches only 'ab c', so it grows
        // by words, stopping before the word that overflows.
        {"grown by words", "ab cd ef gh", 2, 48, true, std::vector<float>(11, 5), 8},
        {"growth stops before a word that overflows", "ab cd ef gh", 2, 38, true, std::vector<float>(11, 5), 5},
        {"grown to a word that fills the row exactly", "ab cd ef gh", 2, 40, true, std::vector<float>(11, 5), 8},
        {"grown to the end", "ab cd", 0, 40, true, {5, 5, 5, 5, 5}, 5},
    };
    for (const Case& c : cases) {
        Ruler ruler(c.widths);
        EXPECT_EQ(cutPerWord(splitCharacters(c.text), c.estimate, c.space, c.fresh, ruler.measure()), c.cut) << c.what;
        // The longest text has 12 characters. The limit catches a search that measures far more
        // often than its steps need, since measuring real text is costly.
        EXPECT_LT(ruler.measured, 20) << c.what;
    }
}

TEST(RichTextLineBreakTest, CharactersSplitByUtf8AndIllFormedBytesStayBytes)
{
    EXPECT_EQ(splitCharacters("a\xC3\xA9\xE4\xB8\xAD"), (Characters{"a", "\xC3\xA9", "\xE4\xB8\xAD"}));
    // The byte FF cannot occur in well-formed UTF-8. It becomes an entry of its own, so joining
    // the parts gives the text back unchanged.
    EXPECT_EQ(splitCharacters("a\xFF"), (Characters{"a", "\xFF"}));
    EXPECT_TRUE(splitCharacters("").empty());
    EXPECT_EQ(joinCharacters({"a", "\xC3\xA9", "b"}, 2), "a\xC3\xA9");
    // A count beyond the end takes what is there.
    EXPECT_EQ(joinCharacters({"a"}, 9), "a");
}

} // namespace

} // namespace kite::test
