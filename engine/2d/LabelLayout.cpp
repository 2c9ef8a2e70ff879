// The label's layout: glyphs into the atlas, lines and letter positions,
// clipping and the overflow modes, one quad per visible letter in its page's
// atlas, the letter sprites handed out, and the underline.
#include "2d/DrawNode.h"
#include "2d/Font.h"
#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "2d/LabelLetter.h"
#include "2d/SpriteBatchNode.h"
#include "base/RefHolding.h"
#include "base/StringUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <cfloat>
#include <cmath>

namespace kite {

namespace {

// Looks a glyph up in two steps, so that layout can go on with whatever box is known. A null atlas
// or a character absent from the map gives a default definition.
FontLetterDefinition definitionOf(const FontAtlas* atlas, char32_t ch)
{
    FontLetterDefinition def;
    if (atlas && !atlas->getLetterDefinitionForChar(ch, def)) {
        // Known but invalid definitions still carry their box.
        const auto& all = atlas->getLetterDefinitions();
        const auto found = all.find(ch);
        def = found != all.end() ? found->second : FontLetterDefinition();
    }
    return def;
}

// The colour the glyphs come out in, which the lines take: TrueType and
// system-font glyphs are drawn in the text colour tinted by the node's,
// bitmap-font glyphs in the node's colour alone.
Color4F lineColourOf(const Label& label)
{
    Color4F colour(label.getDisplayedColor(), 1.0f);
    const Label::LabelType type = label.getLabelType();
    if (type == Label::LabelType::TTF || type == Label::LabelType::STRING_TEXTURE) {
        colour.r *= label.getTextColorF().r;
        colour.g *= label.getTextColorF().g;
        colour.b *= label.getTextColorF().b;
    }
    return colour;
}

} // namespace

// The scale of a letter sprite. TrueType labels and bitmap fonts with a positive size take
// _bmfontScale; the others take 1, or 0 when _bmFontSize is within FLT_EPSILON of zero, which
// makes their letters vanish.
float Label::letterScale() const
{
    if ((_currentLabelType == LabelType::BMFONT && _bmFontSize > 0.0f) || _currentLabelType == LabelType::TTF) {
        return _bmfontScale;
    }
    return std::fabs(_bmFontSize) < FLT_EPSILON ? 0.0f : 1.0f;
}

// Rebuilds what the label shows: a bitmap sprite when there is no font atlas, glyph quads through
// alignText when there is one. When alignText returns false the dirty flag is left alone, because
// the shrinking it started can run a nested updateContent that settles the flag itself.
void Label::updateContent()
{
    // Going over to a system font takes the glyph path down first, with the nodes and commands
    // that use the atlas released before the atlas.
    if (_systemFontDirty) {
        if (_fontAtlas) {
            releaseBatchNodes();
            clearBatchCommands();
            releaseAndClear(_reusedLetter);
            releaseFontAtlas();
        }
        _systemFontDirty = false;
    }
    // The functions that make these sprites overwrite the pointers with newly retained ones, so
    // the old sprites have to be released here.
    releaseAndClear(_textSprite);
    releaseAndClear(_shadowNode);

    bool updateFinished = true;
    if (!_fontAtlas) {
        const FontDefinition fontDef = getFontDefinition();
        createSpriteForSystemFont(fontDef);
        if (_shadowEnabled) {
            createShadowSpriteForSystemFont(fontDef);
        }
    } else {
        _utf32Text = StringUtils::UTF8ToUTF32Lenient(_utf8Text);
        computeHorizontalKernings(_utf32Text);
        updateFinished = alignText();
    }
    // The lines follow the layout, since they are drawn from the line widths, offsets and content
    // size it has just set.
    updateLines();
    if (updateFinished) {
        _contentDirty = false;
    }
}

void Label::updateLines()
{
    if (!_underlineNode) {
        return;
    }
    _underlineNode->clear();
    if (_textSprite) {
        // The bitmap is shown at the label's size in points.
        const Size size = Node::getContentSize();
        // The thickness is a sixth of the height: 4 for a label 24 high.
        _underlineNode->setLineWidth(size.height / 6.0f);
        const float y = _strikethroughEnabled ? size.height / 2.0f : 0.0f;
        _underlineNode->drawLine(Vec2(0.0f, y), Vec2(size.width, y), lineColourOf(*this));
        return;
    }
    if (_numberOfLines <= 0) {
        return;
    }
    // The lines of text share the height in equal bands, and y counts up from the bottom. With 3
    // lines in a height of 60 a band is 20: the first line's underline lies at 40, the last one's
    // at 0, and striking through adds 10 to each.
    const float lineBand = _textDesiredHeight / static_cast<float>(_numberOfLines);
    _underlineNode->setLineWidth(lineBand / 6.0f);
    const Color4F color = lineColourOf(*this);
    const size_t lines = std::min(static_cast<size_t>(_numberOfLines), _linesWidth.size());
    for (size_t i = 0; i < lines && i < _linesOffsetX.size(); ++i) {
        float y = static_cast<float>(_numberOfLines - 1 - static_cast<int>(i)) * lineBand;
        if (_strikethroughEnabled) {
            y += lineBand / 2.0f;
        }
        _underlineNode->drawLine(Vec2(_linesOffsetX[i], y), Vec2(_linesOffsetX[i] + _linesWidth[i], y), color);
    }
}

// The label owns the kerning array, so the old one is freed before the pointer is replaced. It
// stays null when there is no font or the font returns no array, and the result says which.
bool Label::computeHorizontalKernings(const std::u32string& text)
{
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    if (!_fontAtlas || !_fontAtlas->getFont()) {
        return false;
    }
    int letters = 0;
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF32(text, letters);
    return _horizontalKernings != nullptr;
}

// Lays the text out from glyphs to quads. It returns false when a letter sticks out sideways under
// SHRINK; the layout is then left to the smaller font size that shrinkLabelToContentSize looks
// for.
bool Label::alignText()
{
    if (!_fontAtlas || _utf32Text.empty()) {
        Node::setContentSize(Size::ZERO);
        return true;
    }
    // This has to precede the page loop, which makes a batch node for each atlas page that has
    // none yet.
    _fontAtlas->prepareLetterDefinitions(_utf32Text);

    for (size_t page = _batchNodes.size(); page < _fontAtlas->getPageCount(); ++page) {
        Texture2D* texture = _fontAtlas->getTexture(static_cast<int>(page));
        SpriteBatchNode* batchNode = texture ? SpriteBatchNode::createWithTexture(texture) : nullptr;
        if (!batchNode) {
            // Stopping here, rather than skipping the page, keeps a batch node's index equal to
            // its page number; textureID is used as that index elsewhere.
            break;
        }
        _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
        _blendFunc = batchNode->getBlendFunc();
        batchNode->setAnchorPoint(Vec2(0.0f, 1.0f));
        batchNode->setPosition(Vec2::ZERO);
        _batchNodes.pushBack(batchNode);
    }
    if (_batchNodes.empty()) {
        return true;
    }
    // With a single page the letters all land in one atlas, so room for one quad per letter is
    // reserved at once.
    if (_batchNodes.size() == 1) {
        _batchNodes.at(0)->reserveCapacity(static_cast<int64_t>(_utf32Text.length()));
    }
    if (_reusedLetter) {
        _reusedLetter->setBatchNode(_batchNodes.at(0));
    }

    // Measures of the previous layout must not leak into this one; the wrapping below gathers them
    // anew.
    _lengthOfString = 0;
    _textDesiredHeight = 0.0f;
    _linesWidth.clear();
    if (_maxLineWidth > 0.0f && !_lineBreakWithoutSpaces) {
        multilineTextWrapByWord();
    } else {
        multilineTextWrapByChar();
    }
    computeAlignmentOffset();

    // Height can be judged from the wrapped lines alone, so it is settled before any quad is
    // written. Width is found out letter by letter in updateQuads.
    if (_overflow == Overflow::SHRINK && getRenderingFontSize() > 0.0f && isVerticalClamp()) {
        shrinkLabelToContentSize([this] { return isVerticalClamp(); });
    }
    if (!updateQuads()) {
        if (_overflow == Overflow::SHRINK) {
            shrinkLabelToContentSize([this] { return isHorizontalClamp(); });
        }
        return false;
    }
    // The handed-out letters must take their new atlas indices before updateColor, which has each
    // of them write its colour at its index.
    updateLabelLetters();
    updateColor();
    return true;
}

// Tells whether a letter's centre lies outside the content width; a centre exactly on an edge is
// inside. With wrapping on, the line itself must also be too wide: at a width of 100, a centre at
// 104 counts in a line of 120 but not in one of 90.
bool Label::isHorizontalClamped(float letterPositionX, int lineIndex) const
{
    const float width = Node::getContentSize().width;
    const bool outside = letterPositionX > width || letterPositionX < 0.0f;
    if (!_enableWrap) {
        return outside;
    }
    return outside && static_cast<size_t>(lineIndex) < _linesWidth.size() &&
           _linesWidth[static_cast<size_t>(lineIndex)] > width;
}

bool Label::isVerticalClamp() const
{
    return _textDesiredHeight > Node::getContentSize().height;
}

// The sideways test of updateQuads without writing anything, so that shrinkLabelToContentSize can
// repeat it for each trial size.
bool Label::isHorizontalClamp() const
{
    for (int i = 0; i < _lengthOfString && static_cast<size_t>(i) < _lettersInfo.size(); ++i) {
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(i)];
        if (!info.valid) {
            continue;
        }
        const FontLetterDefinition def = definitionOf(_fontAtlas, info.utf32Char);
        // The centre is the left edge plus half the scaled width plus the line's offset: 10 + 20 /
        // 2 * 0.5 + 5 = 20.
        const float x =
            info.positionX + def.width / 2.0f * _bmfontScale + _linesOffsetX[static_cast<size_t>(info.lineIndex)];
        if (_labelWidth > 0.0f && isHorizontalClamped(x, info.lineIndex)) {
            return true;
        }
    }
    return false;
}

// Writes one quad per visible letter into its page's atlas. A false result leaves the quads
// written so far in place and means that a smaller font should be tried.
bool Label::updateQuads()
{
    // Indices are handed out by appending, so each atlas has to start empty.
    for (SpriteBatchNode* batchNode : _batchNodes) {
        batchNode->getTextureAtlas()->removeAllQuads();
    }
    const float contentWidth = Node::getContentSize().width;
    for (int i = 0; i < _lengthOfString && static_cast<size_t>(i) < _lettersInfo.size(); ++i) {
        LetterInfo& info = _lettersInfo[static_cast<size_t>(i)];
        if (!info.valid) {
            continue;
        }
        const FontLetterDefinition def = definitionOf(_fontAtlas, info.utf32Char);
        _reusedRect = Rect(def.U, def.V, def.width, def.height);
        float py = info.positionY + _letterOffsetY;
        if (_labelHeight > 0.0f) {
            // The clipped lengths are the label's; the rectangle is the atlas's.
            if (py > _tailoredTopY) {
                const float clipTop = py - _tailoredTopY;
                _reusedRect.origin.y += toAtlasUnits(clipTop);
                _reusedRect.size.height -= toAtlasUnits(clipTop);
                py -= clipTop;
            }
            // The bottom is tested with the top already clipped, and the height is replaced by
            // what remains above the limit: a letter 20 high at 12 over a limit of 0 keeps 12. One
            // that starts below the limit gets height 0.
            if (py - def.height * _bmfontScale < _tailoredBottomY) {
                _reusedRect.size.height = py < _tailoredBottomY ? 0.0f : toAtlasUnits(py - _tailoredBottomY);
            }
        }
        const float lineOffsetX = _linesOffsetX[static_cast<size_t>(info.lineIndex)];
        if (_labelWidth > 0.0f) {
            const float centerX = def.width * 0.5f * _bmfontScale + info.positionX + lineOffsetX;
            if (isHorizontalClamped(centerX, info.lineIndex)) {
                if (_overflow == Overflow::CLAMP) {
                    // A zero width makes the condition further down skip the letter, so it gets no
                    // quad.
                    _reusedRect.size.width = 0.0f;
                } else if (_overflow == Overflow::SHRINK) {
                    // Shrinking is asked for while the glyph is narrower than the content: 20 in
                    // 30 returns false. A glyph of 20 in a content width of 10 is dropped instead.
                    if (contentWidth > def.width * _bmfontScale) {
                        return false;
                    }
                    _reusedRect.size.width = 0.0f;
                }
            }
        }
        if (_reusedRect.size.width > 0.0f && _reusedRect.size.height > 0.0f && _reusedLetter &&
            static_cast<size_t>(def.textureID) < static_cast<size_t>(_batchNodes.size())) {
            _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
            _reusedLetter->setPosition(info.positionX + lineOffsetX, py);
            _reusedLetter->setScale(letterScale());
            SpriteBatchNode* batchNode = _batchNodes.at(static_cast<int64_t>(def.textureID));
            const int64_t index = batchNode->getTextureAtlas()->getTotalQuads();
            // The place in the page's atlas is noted so that getLetter and updateLabelLetters can
            // tie a sprite to this quad.
            info.atlasIndex = static_cast<int>(index);
            batchNode->insertQuadFromSprite(_reusedLetter, index);
        }
    }
    return true;
}

// Ties the sprites handed out by getLetter to the new layout. Those whose index is past the new
// text are removed from the label, the others get their letter's new page, quad, position and
// scale.
void Label::updateLabelLetters()
{
    for (auto it = _letters.begin(); it != _letters.end();) {
        const int index = it->first;
        Sprite* letter = it->second;
        if (index >= _lengthOfString || static_cast<size_t>(index) >= _lettersInfo.size()) {
            // The iterator moves on before the child is removed, so the loop does not step through
            // an erased entry.
            it = _letters.erase(it);
            Node::removeChild(letter, true);
            continue;
        }
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        if (!info.valid) {
            // Without an atlas a LabelLetter writes no quad, so it cannot overwrite one that now
            // belongs to another letter.
            letter->setTextureAtlas(nullptr);
        } else {
            const FontLetterDefinition def = definitionOf(_fontAtlas, info.utf32Char);
            if (static_cast<size_t>(def.textureID) < static_cast<size_t>(_batchNodes.size())) {
                SpriteBatchNode* batchNode = _batchNodes.at(static_cast<int64_t>(def.textureID));
                letter->setTextureAtlas(batchNode->getTextureAtlas());
                letter->setTexture(_fontAtlas->getTexture(def.textureID));
            }
            if (def.width > 0.0f && def.height > 0.0f) {
                const Rect rect(def.U, def.V, def.width, def.height);
                letter->setTextureRect(rect, false, rect.size);
                letter->setAtlasIndex(static_cast<uint32_t>(info.atlasIndex));
            } else {
                letter->setTextureAtlas(nullptr);
            }
            // The layout gives a letter's top left corner and the sprite is placed by its centre.
            // A glyph 20 by 30 at scale 0.5 moves 5 to the right and 7.5 down.
            letter->setPosition(info.positionX + def.width * _bmfontScale / 2.0f +
                                    _linesOffsetX[static_cast<size_t>(info.lineIndex)],
                                info.positionY - def.height * _bmfontScale / 2.0f + _letterOffsetY);
        }
        letter->setScale(letterScale());
        ++it;
    }
}

// Makes the sprite for a letter on first request, adds it as a child and returns the same one
// afterwards. The result is null for system-font labels, for an index outside the text and for a
// letter without a quad index.
Sprite* Label::getLetter(int letterIndex)
{
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE) {
        return nullptr;
    }
    // A pending change can alter the letters and their quads, so the layout is brought up to date
    // before the index is checked.
    if (_contentDirty) {
        updateContent();
    }
    if (_textSprite || letterIndex < 0 || letterIndex >= _lengthOfString ||
        static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        return nullptr;
    }
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    if (!info.valid || info.atlasIndex < 0) {
        return nullptr;
    }
    if (const auto found = _letters.find(letterIndex); found != _letters.end() && found->second) {
        return found->second;
    }
    const FontLetterDefinition def = definitionOf(_fontAtlas, info.utf32Char);
    const Rect rect(def.U, def.V, def.width, def.height);
    LabelLetter* letter = nullptr;
    // A glyph without area has nothing to show; its sprite gets neither texture nor atlas, but
    // still exists for the caller.
    if (rect.size.width <= 0.0f || rect.size.height <= 0.0f) {
        letter = LabelLetter::create();
    } else {
        updateBMFontScale();
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(def.textureID), rect);
        if (letter && static_cast<size_t>(def.textureID) < static_cast<size_t>(_batchNodes.size())) {
            letter->setTextureAtlas(_batchNodes.at(static_cast<int64_t>(def.textureID))->getTextureAtlas());
            letter->setAtlasIndex(static_cast<uint32_t>(info.atlasIndex));
        }
        if (letter) {
            letter->setPosition(info.positionX + rect.size.width * _bmfontScale * 0.5f +
                                    _linesOffsetX[static_cast<size_t>(info.lineIndex)],
                                info.positionY - rect.size.height * _bmfontScale * 0.5f + _letterOffsetY);
            letter->setOpacity(getOpacity());
            letter->updateDisplayedColor(getDisplayedColor());
        }
    }
    if (!letter) {
        return nullptr;
    }
    letter->setScale(letterScale());
    Node::addChild(letter, 0);
    _letters[letterIndex] = letter;
    return letter;
}

// Looks for the largest size, in steps of 1 below the current one, at which lambda no longer
// reports clamping. Trials scale the atlas's letter definitions and wrap the text again without
// drawing glyphs; the size found is then applied for real. From 20, a text that fits at 17 is
// tried at scales 0.95, 0.9 and 0.85.
void Label::shrinkLabelToContentSize(const std::function<bool()>& lambda)
{
    if (_currentLabelType == LabelType::CHARMAP || !_fontAtlas) {
        return;
    }
    const float fontSize = getRenderingFontSize();
    const float lineHeight = _lineHeight;
    const auto saved = _fontAtlas->getLetterDefinitions();
    auto working = saved;
    const bool clamped = lambda();
    int i = 0;
    if (clamped) {
        for (i = 1;; ++i) {
            const float trial = fontSize - static_cast<float>(i);
            if (trial <= 0.0f) {
                break;
            }
            const float scale = trial / fontSize;
            // Each trial starts from the unscaled definitions, as the scale is relative to the
            // original size and must not build up.
            _fontAtlas->setLetterDefinitions(working);
            _fontAtlas->scaleFontLetterDefinition(scale);
            setAtlasLineHeight(lineHeight * scale);
            _linesWidth.clear();
            if (_maxLineWidth > 0.0f && !_lineBreakWithoutSpaces) {
                multilineTextWrapByWord();
            } else {
                multilineTextWrapByChar();
            }
            computeAlignmentOffset();
            working = saved;
            if (!lambda()) {
                break;
            }
        }
    }
    // Line height and definitions go back to their true values before the real change of size. A
    // text that was not clamped keeps its size.
    setAtlasLineHeight(lineHeight);
    _fontAtlas->setLetterDefinitions(saved);
    if (clamped && fontSize - static_cast<float>(i) >= 0.0f) {
        scaleFontSizeDown(fontSize - static_cast<float>(i));
    }
}

// Sets the size in the way the label type needs; a character map has no size to set. The result is
// false only for a bitmap font asked for 0, which tells scaleFontSizeDown not to lay out at once.
bool Label::applyFontSize(float fontSize)
{
    switch (_currentLabelType) {
    case LabelType::TTF: {
        TTFConfig config = _fontConfig;
        config.fontSize = fontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::BMFONT: {
        // A bitmap font cannot be drawn at size 0.
        const bool zero = std::fabs(fontSize) < FLT_EPSILON;
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, zero ? 0.1f : fontSize);
        markContentDirty();
        return !zero;
    }
    case LabelType::STRING_TEXTURE:
        setSystemFontSize(fontSize);
        break;
    case LabelType::CHARMAP:
        break;
    }
    return true;
}

void Label::scaleFontSizeDown(float fontSize)
{
    if (applyFontSize(fontSize)) {
        updateContent();
    }
}

void Label::restoreFontSize()
{
    applyFontSize(_requestedFontSize);
}

// Goes back to the requested size once the rendered one is at least 1 below it: 17 against 20
// does, 19.5 does not. The layout that follows can shrink the text again.
void Label::rescaleToRequestedFontSize()
{
    if (_requestedFontSize - getRenderingFontSize() >= 1.0f) {
        scaleFontSizeDown(_requestedFontSize);
    }
}

} // namespace kite
