// The label's text formatter: breaks the UTF-32 text of an atlas label into
// lines by words or by characters, records where every letter goes and
// computes the offsets of the two alignments.
#include "2d/FontAtlas.h"
#include "2d/FontFNT.h"
#include "2d/Label.h"
#include "base/Director.h"
#include "base/StringUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

namespace kite {

namespace {

constexpr char32_t kNewline = 10;
constexpr char32_t kCarriageReturn = 13;
constexpr char32_t kBackspace = 8;
constexpr char32_t kNoBreakSpace = 160;

// These are the no-break space, figure space, narrow no-break space and word joiner, given by
// their decimal Unicode values.
bool joinsWords(char32_t ch)
{
    return ch == 160 || ch == 8199 || ch == 8239 || ch == 8288;
}

// Japanese line rules: no line begins with a closing bracket, a stop or
// comma, a middle dot, a prolonged sound mark, an iteration mark or a small
// kana; no line ends with an opening bracket.
constexpr std::u32string_view kNoLineStart =
    U")]},.:;!?\u2026\u3001\u3002\u3005\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u3019\u301B\u301C"
    U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096\u309D\u309E"
    U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FB\u30FC\u30FD\u30FE"
    U"\u31F0\u31F1\u31F2\u31F3\u31F4\u31F5\u31F6\u31F7\u31F8\u31F9\u31FA\u31FB\u31FC\u31FD\u31FE\u31FF"
    U"\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF5E\uFF61\uFF63\uFF64\uFF65"
    U"\uFF67\uFF68\uFF69\uFF6A\uFF6B\uFF6C\uFF6D\uFF6E\uFF6F\uFF70";
constexpr std::u32string_view kNoLineEnd =
    U"([{\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\uFF08\uFF3B\uFF5B\uFF62";

bool mayNotStartLine(char32_t ch)
{
    return kNoLineStart.find(ch) != std::u32string_view::npos;
}

bool mayNotEndLine(char32_t ch)
{
    return kNoLineEnd.find(ch) != std::u32string_view::npos;
}

// A line may break between the two characters of a word-wrapped text:
// around a space and around any CJK character, unless a joining space
// holds them together.
bool breaksBetweenWords(char32_t before, char32_t after)
{
    // The joining characters are ruled out first, so one of them never opens a break by itself,
    // even where isUnicodeSpace would count it as a space.
    const auto breaksAround = [](char32_t ch) {
        return !joinsWords(ch) && (StringUtils::isUnicodeSpace(ch) || StringUtils::isCJKCodePoint(ch));
    };
    return breaksAround(before) || breaksAround(after);
}

} // namespace

// Every place counts as a break here, so a token is normally one letter. It grows only where the
// line rules forbid the cut: in "b)" the bracket may not start a line, so both letters come back
// as a token of 2.
int Label::getFirstCharLen(const std::u32string& text, int startIndex, int textLen) const
{
    return keptTogetherLength(text, startIndex, textLen, [](char32_t, char32_t) { return true; });
}

int Label::getFirstWordLen(const std::u32string& text, int startIndex, int textLen) const
{
    return keptTogetherLength(text, startIndex, textLen, breaksBetweenWords);
}

// The letters from startIndex up to the first place the text may break:
// where `breaks` allows it and the line rules do too, before a line feed,
// and at the latest before the letter that would outgrow a line on its own
// (at least one letter). Such a cut goes back to the last place inside
// where the line rules allow one.
int Label::keptTogetherLength(const std::u32string& text, int startIndex, int textLen,
                              bool (*breaks)(char32_t, char32_t)) const
{
    // This is the only way to get 0. From any start inside the text the result is at least 1,
    // which multilineTextWrap relies on to move forward.
    if (textLen <= startIndex) {
        return 0;
    }
    const float scale = _bmfontScale;
    const float contentScale = Director::getInstance()->getContentScaleFactor();
    int length = 0;
    int ruledCut = 0;
    int nextLetterX = 0;
    for (int index = startIndex; index < textLen; ++index) {
        const char32_t ch = text[static_cast<size_t>(index)];
        if (ch == kNewline) {
            break;
        }
        if (index > startIndex) {
            const char32_t before = text[static_cast<size_t>(index - 1)];
            // Next to a space the line rules are waived, so a bracket or stop that follows a space
            // does not hold the text together.
            const bool spaced = StringUtils::isUnicodeSpace(before) || StringUtils::isUnicodeSpace(ch);
            const bool ruled = !spaced && (mayNotStartLine(ch) || mayNotEndLine(before));
            if (breaks(before, ch) && !ruled) {
                break;
            }
            if (!ruled) {
                // At this point length equals index - startIndex, so ruledCut is the token length
                // that would end just before ch. It stays 0 until an allowed cut has been seen.
                // With getFirstCharLen it never helps, because the loop has already ended at the
                // first allowed place.
                ruledCut = length;
            }
        }
        FontLetterDefinition def;
        // A character without a definition ends the token before it. If it is the first one, the
        // final max turns 0 into 1, and multilineTextWrap then records it as a placeholder.
        if (!getFontLetterDef(ch, def)) {
            break;
        }
        if (_maxLineWidth > 0.0f) {
            const float letterX = (def.offsetX * scale + static_cast<float>(nextLetterX)) / contentScale;
            if (letterX + def.width * scale > _maxLineWidth) {
                // Suppose "ab)" is one word and the bracket no longer fits. At b ruledCut became
                // 1, and the bracket left it there, so the token is "a" and "b)" moves on
                // together. Without an allowed cut the token ends before the letter that
                // overflows, and a first letter wider than the line still counts as 1.
                return std::max(ruledCut > 0 ? ruledCut : length, 1);
            }
        }
        nextLetterX = static_cast<int>(static_cast<float>(def.xAdvance) * scale + _additionalKerning +
                                       static_cast<float>(nextLetterX));
        ++length;
    }
    return std::max(length, 1);
}

bool Label::getFontLetterDef(char32_t character, FontLetterDefinition& letterDef) const
{
    // The no-break space is looked up as a plain space, so it is measured and advanced like one
    // even if the font has no entry for it. Without an atlas the result is false.
    return _fontAtlas &&
           _fontAtlas->getLetterDefinitionForChar(character == kNoBreakSpace ? U' ' : character, letterDef);
}

// The factor turns font units into the size to lay out. A bitmap font of original size 32 shown at
// size 24 with a content scale of 2 gives 24 * 2 / 32 = 1.5; a TTF glyph density of 2 gives 0.5. A
// bitmap label whose font is not a FontFNT or reports size 0 falls through to 1, which also avoids
// a division by zero.
void Label::updateBMFontScale()
{
    auto* font = _fontAtlas ? dynamic_cast<FontFNT*>(_fontAtlas->getFont()) : nullptr;
    if (_currentLabelType == LabelType::BMFONT && font && font->getOriginalFontSize() != 0) {
        _bmfontScale = _bmFontSize * Director::getInstance()->getContentScaleFactor() /
                       static_cast<float>(font->getOriginalFontSize());
    } else if (_currentLabelType == LabelType::TTF) {
        _bmfontScale = 1.0f / _glyphDensity;
    } else {
        _bmfontScale = 1.0f;
    }
}

// Entries are indexed by position in the text, not by visible letter. The vector grows on demand
// and is never shrunk here. Recording an index again overwrites it, which the wrapping loop needs
// when it places a token a second time.
void Label::recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    info.lineIndex = lineIndex;
    info.utf32Char = utf32Char;
    FontLetterDefinition def;
    // The order of the tests matters: def is read only after the lookup has succeeded.
    info.valid = _fontAtlas && _fontAtlas->getLetterDefinitionForChar(utf32Char, def) && def.validDefinition;
    info.positionX = point.x;
    info.positionY = point.y;
    info.atlasIndex = -1;
}

// Only the character and the valid flag are written. Line index, position and atlas index keep
// whatever they held, so check valid before using them.
void Label::recordPlaceholderInfo(int letterIndex, char32_t utf32Char)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    info.utf32Char = utf32Char;
    info.valid = false;
}

bool Label::multilineTextWrapByWord()
{
    // The third argument, though called length, is the end of the whole text and not a count from
    // start.
    return multilineTextWrap(
        [this](const std::u32string& text, int start, int length) { return getFirstWordLen(text, start, length); });
}

bool Label::multilineTextWrapByChar()
{
    return multilineTextWrap(
        [this](const std::u32string& text, int start, int length) { return getFirstCharLen(text, start, length); });
}

// Appends one width per line to _linesWidth without clearing it, so it must be empty on entry;
// otherwise the widths no longer match _numberOfLines. Pen positions are kept in scaled units and
// divided by the content scale when stored, with y starting at 0 and falling line by line.
bool Label::multilineTextWrap(const std::function<int(const std::u32string&, int, int)>& tokenLength)
{
    const int textLen = getStringLength();
    const float contentScale = Director::getInstance()->getContentScaleFactor();
    const float spacing = _lineSpacing * contentScale;
    // This has to come before the loop, since the token length functions read _bmfontScale too.
    updateBMFontScale();
    const float scale = _bmfontScale;
    const float lineStep = _lineHeight * scale + spacing;

    int lineIndex = 0;
    float nextLetterX = 0.0f;
    float nextLetterY = 0.0f;
    float longestLine = 0.0f;
    float letterRight = 0.0f;
    float nextWhitespaceWidth = 0.0f;
    bool nextChangeSize = true;
    float highestY = 0.0f;
    float lowestY = 0.0f;
    FontLetterDefinition letterDef;

    for (int index = 0; index < textLen;) {
        const char32_t ch = _utf32Text[static_cast<size_t>(index)];
        if (ch == kNewline) {
            // A line ended by a line feed keeps its trailing spaces in its width, unlike a wrapped
            // line. Two line feeds in a row add a line of width 0.
            _linesWidth.push_back(letterRight);
            letterRight = 0.0f;
            ++lineIndex;
            nextLetterX = 0.0f;
            nextLetterY -= lineStep;
            nextWhitespaceWidth = 0.0f;
            recordPlaceholderInfo(index, ch);
            ++index;
            continue;
        }

        const int tokenLen = tokenLength(_utf32Text, index, textLen);
        // The token is laid out on copies of the line's state. They are committed only when the
        // whole token has been placed, so a token that overflows leaves the line as it was.
        float tokenHighestY = highestY;
        float tokenLowestY = lowestY;
        float tokenRight = letterRight;
        float nextTokenX = nextLetterX;
        float whitespaceWidth = nextWhitespaceWidth;
        bool newLine = false;
        for (int tmp = 0; tmp < tokenLen; ++tmp) {
            const int letterIndex = index + tmp;
            const char32_t letter = _utf32Text[static_cast<size_t>(letterIndex)];
            if (letter == kCarriageReturn) {
                recordPlaceholderInfo(letterIndex, letter);
                continue;
            }
            if (letter == kBackspace) {
                // The letter after a backspace is drawn at the pen but does not move it, so the
                // letter after that lands on the same x. Such a letter also cannot trigger a wrap.
                // The flag lives outside the loop because the pair may fall into two tokens.
                nextChangeSize = false;
                recordPlaceholderInfo(letterIndex, letter);
                continue;
            }
            if (!getFontLetterDef(letter, letterDef)) {
                recordPlaceholderInfo(letterIndex, letter);
                continue;
            }

            const float letterX = (letterDef.offsetX * scale + nextTokenX) / contentScale;
            // The test uses the pen before the token, so a token at the start of a line is never
            // wrapped, however wide it is; otherwise the retry would repeat forever. Spaces may
            // run past the edge, which keeps them on the old line instead of opening the next one.
            if (_enableWrap && _maxLineWidth > 0.0f && nextLetterX > 0.0f &&
                letterX + letterDef.width * scale > _maxLineWidth && !StringUtils::isUnicodeSpace(letter) &&
                nextChangeSize) {
                // Trailing spaces are taken off: "ab " with advances of 10 at content scale 1 has
                // a right edge of 30 and 10 of whitespace, so 20 is stored.
                _linesWidth.push_back(letterRight - nextWhitespaceWidth);
                nextWhitespaceWidth = 0.0f;
                letterRight = 0.0f;
                ++lineIndex;
                nextLetterX = 0.0f;
                nextLetterY -= lineStep;
                newLine = true;
                break;
            }
            const Vec2 position(letterX, (nextLetterY - letterDef.offsetY * scale) / contentScale);
            recordLetterInfo(position, letter, letterIndex, lineIndex);

            if (nextChangeSize) {
                // The kerning between this letter and the next is stored under the next letter's
                // index, hence the + 1 and the guard for the last letter.
                const int kerning =
                    _horizontalKernings && letterIndex < textLen - 1 ? _horizontalKernings[letterIndex + 1] : 0;
                const float advance = static_cast<float>(letterDef.xAdvance) * scale + _additionalKerning +
                                      static_cast<float>(kerning) * scale;
                if (StringUtils::isUnicodeSpace(letter)) {
                    whitespaceWidth += advance / contentScale;
                } else {
                    // Only spaces at the end of the line count, so any other letter resets the
                    // sum.
                    whitespaceWidth = 0.0f;
                }
                nextTokenX += advance;
                tokenRight = nextTokenX / contentScale;
            }
            nextChangeSize = true;
            tokenHighestY = std::max(tokenHighestY, position.y);
            tokenLowestY = std::min(tokenLowestY, position.y - letterDef.height * scale);
        }
        if (newLine) {
            // The index has not moved, so the same token is measured and placed again at the start
            // of the new line.
            continue;
        }
        nextLetterX = nextTokenX;
        letterRight = tokenRight;
        nextWhitespaceWidth = whitespaceWidth;
        highestY = tokenHighestY;
        lowestY = tokenLowestY;
        index += tokenLen;
    }

    // With no line finished so far the text is a single line, and its trailing spaces stay in the
    // width. The last of several lines loses them. Empty text gives one line of width 0.
    if (_linesWidth.empty()) {
        _linesWidth.push_back(letterRight);
        longestLine = letterRight;
    } else {
        _linesWidth.push_back(letterRight - nextWhitespaceWidth);
        for (float width : _linesWidth) {
            longestLine = std::max(longestLine, width);
        }
    }

    _numberOfLines = lineIndex + 1;
    // Three lines of height 40 at scale 1, content scale 2 and spacing 4 need 3 * 40 / 2 + 2 * 4 =
    // 68. The spacing is not divided, because _lineSpacing is already in label units.
    _textDesiredHeight = static_cast<float>(_numberOfLines) * _lineHeight * scale / contentScale;
    if (_numberOfLines > 1) {
        _textDesiredHeight += static_cast<float>(_numberOfLines - 1) * _lineSpacing;
    }

    // A width or height of 0 or less means that side takes the measured size.
    Size contentSize(_labelWidth, _labelHeight);
    if (_labelWidth <= 0.0f) {
        contentSize.width = longestLine;
    }
    if (_labelHeight <= 0.0f) {
        contentSize.height = _textDesiredHeight;
    }
    Node::setContentSize(contentSize);

    // These bounds widen when glyphs stick out of the text block. With a content and text height
    // of 40, a highestY of 3 moves the top to 43 and a lowestY of -44 moves the bottom to -4.
    _tailoredTopY = contentSize.height;
    _tailoredBottomY = 0.0f;
    if (highestY > 0.0f) {
        _tailoredTopY = contentSize.height + highestY;
    }
    if (lowestY < -_textDesiredHeight) {
        _tailoredBottomY = _textDesiredHeight + lowestY;
    }
    return true;
}

// Run this after multilineTextWrap, which sets the line widths, line count, text height and
// content size used here.
void Label::computeAlignmentOffset()
{
    _linesOffsetX.clear();
    const Size& size = Node::getContentSize();
    switch (_hAlignment) {
    case TextHAlignment::LEFT:
        _linesOffsetX.assign(static_cast<size_t>(_numberOfLines), 0.0f);
        break;
    case TextHAlignment::CENTER:
        for (float width : _linesWidth) {
            // In a label 100 wide, a line of 60 starts at 20 when centred and at 40 when
            // right-aligned. A line wider than the label gets a negative offset.
            _linesOffsetX.push_back((size.width - width) * 0.5f);
        }
        break;
    case TextHAlignment::RIGHT:
        for (float width : _linesWidth) {
            _linesOffsetX.push_back(size.width - width);
        }
        break;
    }
    // The offset is the height of the text block's top edge above the label's bottom. For a label
    // 100 high with 40 of text it is 100, 70 or 40 for top, centre and bottom.
    switch (_vAlignment) {
    case TextVAlignment::TOP:
        _letterOffsetY = size.height;
        break;
    case TextVAlignment::CENTER:
        _letterOffsetY = (size.height + _textDesiredHeight) * 0.5f;
        break;
    case TextVAlignment::BOTTOM:
        _letterOffsetY = _textDesiredHeight;
        break;
    }
}

} // namespace kite
