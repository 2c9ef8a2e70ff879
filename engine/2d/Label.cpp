// The label's creation, font choice, properties, effect switches and its
// answer to glyph atlases that drop their pages.
#include "2d/Label.h"

#include "2d/DrawNode.h"
#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/LabelDensity.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "base/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/RefHolding.h"
#include "base/StringUtils.h"
#include "console/FirstMention.h"
#include "console/Log.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/backend/ProgramState.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace kite {

namespace {

constexpr int kPurgeListenerPriority = 1;
constexpr int kResetListenerPriority = 2;
// Handed to setRotationSkewX: italics lean the whole node and leave the glyphs as they are.
// Turning italics off, or a reset, sets the skew to 0 and so also discards a skew set by the
// caller.
constexpr float kItalicsSkew = 12.0f;
constexpr int kLineNodeZOrder = 100000;

Color4F toColor4F(const Color4B& color)
{
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

// Every label of a font meets its failure again (a view has dozens): one
// line for each font and failure in the run. A label that a failed font
// left without one asks again with no name: that was said with the font.
void sayFontFailure(const char* format, const std::string& fontFile)
{
    // The format is part of the key, so a missing file and a failed load of the same font are each
    // logged once. An empty name stops the test before anything is recorded.
    if (!fontFile.empty() && firstMention(std::string(format) + fontFile)) {
        logError(format, fontFile.c_str());
    }
}

} // namespace

// The shared body of the create functions. init receives a constructed label and returns false to
// give it up; the caller then gets null.
template <typename Init>
Label* Label::createLabel(TextHAlignment hAlignment, TextVAlignment vAlignment, Init init)
{
    Label* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label) {
        return nullptr;
    }
    if (!init(label)) {
        // Deleted directly because the label has not entered the autorelease pool yet. The
        // destructor also takes its listeners off the dispatcher.
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Has to come before the alignments are stored, since reset puts them back to LEFT and TOP.
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;

    _purgeListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
        purgeFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    _resetListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
        resetFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    if (EventDispatcher* dispatcher = getEventDispatcher()) {
        dispatcher->addEventListenerWithPriority(_purgeListener, kPurgeListenerPriority);
        dispatcher->addEventListenerWithPriority(_resetListener, kResetListenerPriority);
    }
    // The dispatcher holds the listeners; the label keeps them to remove.
    for (EventListenerCustom* listener : {_purgeListener, _resetListener}) {
        if (listener) {
            listener->retain();
        }
    }
}

Label::~Label()
{
    // Frees what the label owns beyond its children. Most of the helpers used here also serve
    // reset, and each leaves its pointer null or its container empty, so calling them on a label
    // that was reset earlier does no harm.
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    Label::removeAllChildrenWithCleanup(true);
    releaseAndClear(_reusedLetter);
    releaseBatchNodes();
    releaseFontAtlas();
    clearBatchCommands();
    // The callbacks capture this, so they must leave the dispatcher before the label is gone. The
    // loop goes over the addresses of the members so that releaseAndClear nulls the members and
    // not copies.
    for (EventListenerCustom** listener : {&_purgeListener, &_resetListener}) {
        if (*listener && getEventDispatcher()) {
            getEventDispatcher()->removeEventListener(*listener);
        }
        releaseAndClear(*listener);
    }
    releaseAndClear(_textSprite);
    releaseAndClear(_shadowNode);
    releaseAndClear(_programState);
}

Label* Label::create()
{
    return createNode<Label>();
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    // The initialiser cannot fail, so null comes back only when the label could not be allocated.
    return createLabel(hAlignment, vAlignment, [&](Label* label) {
        label->setSystemFontName(font);
        label->setSystemFontSize(fontSize);
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return createLabel(hAlignment, vAlignment, [&](Label* label) {
        return label->initWithTTF(text, fontFilePath, fontSize, dimensions, hAlignment, vAlignment);
    });
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    return createLabel(hAlignment, TextVAlignment::TOP,
                       [&](Label* label) { return label->initWithTTF(config, text, hAlignment, maxLineWidth); });
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               const TextHAlignment& hAlignment, int maxLineWidth, const Vec2& imageOffset)
{
    return createLabel(hAlignment, TextVAlignment::TOP, [&](Label* label) {
        // The text is set after the font has loaded: a failed load resets the label, which would
        // wipe the text again.
        if (!label->setBMFontFilePath(bmfontFilePath, imageOffset, 0.0f)) {
            return false;
        }
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    return createLabel(TextHAlignment::LEFT, TextVAlignment::TOP,
                       [&](Label* label) { return label->setCharMap(plistFile); });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return createLabel(TextHAlignment::LEFT, TextVAlignment::TOP,
                       [&](Label* label) { return label->setCharMap(texture, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return createLabel(TextHAlignment::LEFT, TextVAlignment::TOP, [&](Label* label) {
        return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

// A font that exists but cannot be loaded gives false too: handing out an
// empty label would hide the failure from the caller.
bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions, TextHAlignment, TextVAlignment)
{
    // Checked before setTTFConfig so that a missing file gets its own message and leaves the label
    // untouched; a font that fails to load resets it. The alignment parameters are unnamed because
    // the constructor has stored them already, so a direct call does not change the alignment.
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        sayFontFailure("Label: font file %s does not exist", fontFilePath);
        return false;
    }
    TTFConfig config;
    config.fontFilePath = fontFilePath;
    config.fontSize = fontSize;
    if (!setTTFConfig(config)) {
        return false;
    }
    setDimensions(dimensions.width, dimensions.height);
    setString(text);
    return true;
}

// Follows the same steps as the overload above, but limits the line width instead of setting
// dimensions. The limit takes effect only while the label has no fixed width, see setMaxLineWidth.
bool Label::initWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment, int maxLineWidth)
{
    if (!FileUtils::getInstance()->isFileExist(config.fontFilePath)) {
        sayFontFailure("Label: font file %s does not exist", config.fontFilePath);
        return false;
    }
    if (!setTTFConfig(config)) {
        return false;
    }
    setMaxLineWidth(static_cast<float>(maxLineWidth));
    setString(text);
    return true;
}

std::string Label::getDescription() const
{
    // The text is appended after formatting, so a percent sign in it is not read as a format
    // directive.
    return StringUtils::format("<Label | Tag = %d, Label = >", getTag()) + _utf8Text;
}

// Returns the label to an empty system-font label. The constructor uses it for the starting
// values, and the font setters use it when a font cannot be loaded, so a failed font change also
// loses text, alignment, colours, effects and children. The listeners stay registered.
void Label::reset()
{
    releaseAndClear(_textSprite);
    releaseAndClear(_shadowNode);
    Label::removeAllChildrenWithCleanup(true);
    releaseAndClear(_reusedLetter);
    releaseBatchNodes();
    clearBatchCommands();
    _lettersInfo.clear();
    // Comes after the letters, batch nodes and batch commands have been dropped, so the label's
    // atlas goes last.
    releaseFontAtlas();

    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    _contentDirty = false;
    _numberOfLines = 0;
    _lengthOfString = 0;
    _utf8Text.clear();
    _utf32Text.clear();
    _fontConfig = TTFConfig();
    _outlineSize = 0.0f;
    _bmFontPath.clear();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    _additionalKerning = 0.0f;
    _lineHeight = 0.0f;
    _lineSpacing = 0.0f;
    _maxLineWidth = 0.0f;
    _labelDimensions = Size::ZERO;
    _labelWidth = 0.0f;
    _labelHeight = 0.0f;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;
    _lineBreakWithoutSpaces = false;
    _effectColorF = Color4F::BLACK;
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    Node::setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _shadowDirty = false;
    _useDistanceField = false;
    _useA8Shader = false;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _insideBounds = true;
    _isOpacityModifyRGB = false;
    _enableWrap = true;
    _bmFontSize = -1.0f;
    _bmfontScale = 1.0f;
    _glyphDensity = 1.0f;
    _overflow = Overflow::NONE;
    _requestedFontSize = 0.0f;
    _boldEnabled = false;
    _strikethroughEnabled = false;
    setRotationSkewX(0.0f);
}

void Label::releaseBatchNodes()
{
    _batchNodes.clear();
}

void Label::clearBatchCommands()
{
    // The batch commands are held by plain pointers and belong to the label, so they are deleted
    // before the list is cleared.
    for (BatchCommand* batch : _batchCommands) {
        delete batch;
    }
    _batchCommands.clear();
}

void Label::releaseFontAtlas()
{
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        // Nulling the pointer makes a second call do nothing, so the reference is given back once.
        _fontAtlas = nullptr;
    }
}

// Records the size the caller asked for and then loads the font. The internal variant leaves
// _requestedFontSize alone, so code that changes the rendered size for a while can still find the
// requested one.
bool Label::setTTFConfig(const TTFConfig& config)
{
    _requestedFontSize = config.fontSize;
    return setTTFConfigInternal(config);
}

bool Label::setTTFConfigInternal(const TTFConfig& config)
{
    const float density = labelGlyphDensity();
    TTFConfig rasterised = config;
    // The atlas is rasterised in pixels while _fontConfig keeps points. At a density of 1.5, size
    // 24 is rasterised at 36, and an outline of 1 becomes lround(1.5) = 2.
    rasterised.fontSize = config.fontSize * density;
    rasterised.outlineSize = static_cast<int>(std::lround(static_cast<float>(config.outlineSize) * density));
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&rasterised);
    if (!atlas) {
        // Logged before the reset because config may be a reference to _fontConfig, as in
        // resetFontAtlas; reset would empty the file name first.
        sayFontFailure("Label: cannot load the font %s", config.fontFilePath);
        reset();
        return false;
    }
    // Set before setFontAtlas, which resets the effect and rebuilds the shader for the other label
    // types; for TrueType both are left to the steps below.
    _currentLabelType = LabelType::TTF;
    _glyphDensity = density;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    updateBMFontScale();
    _fontConfig = config;
    if (_fontConfig.outlineSize > 0) {
        // An outline and a distance field exclude each other here, and the outline wins. The flag
        // is cleared in the stored configuration as well, so a later copy of it does not bring the
        // distance field back.
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();
    // The style flags only switch effects on. A configuration without them leaves an active effect
    // running; disableEffect is the way to end one.
    if (config.italics) {
        enableItalics();
    }
    if (config.bold && !_boldEnabled) {
        enableBold();
    }
    if (config.underline && !_underlineNode) {
        enableUnderline();
    }
    if (config.strikethrough && !_strikethroughEnabled) {
        enableStrikethrough();
    }
    return true;
}

// The size has three cases. Around zero it is taken from the font, so an original size of 32 at a
// content scale of 2 gives 16. A positive size is used as given. A negative one keeps the present
// _bmFontSize, which is -1 after a reset.
bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        // Logged before the reset, since setBMFontSizeInternal passes _bmFontPath itself by
        // reference.
        logError("Label: cannot load the bitmap font %s", bmfontFilePath.c_str());
        reset();
        return false;
    }
    if (std::fabs(fontSize) < FLT_EPSILON) {
        if (auto* font = dynamic_cast<FontFNT*>(atlas->getFont())) {
            _bmFontSize =
                static_cast<float>(font->getOriginalFontSize()) / Director::getInstance()->getContentScaleFactor();
        }
    }
    if (fontSize > 0.0f) {
        _bmFontSize = fontSize;
    }
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// The common end of the setCharMap overloads. They pass on what the cache returned, and null
// resets the label and gives false.
bool Label::useCharMapAtlas(FontAtlas* atlas)
{
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // A null texture skips the cache lookup and takes the same failure path as an atlas that could
    // not be made.
    return useCharMapAtlas(texture ? FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap)
                                   : nullptr);
}

bool Label::setCharMap(const std::string& plistFile)
{
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Switches to an atlas, or with null drops the present one. _currentLabelType must already hold
// the new type, because the last step branches on it.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFont, bool useA8Shader)
{
    if (atlas) {
        // Cleared before the early return so that a pending change to a system font is cancelled
        // even when the same atlas comes back.
        _systemFontDirty = false;
        if (atlas == _fontAtlas) {
            return;
        }
        // Taken once for each change of atlas and matched by the single release in
        // releaseFontAtlas; the early return above keeps a repeated atlas from being retained
        // again.
        atlas->retain();
    } else if (!_fontAtlas) {
        return;
    }
    if (_fontAtlas) {
        releaseBatchNodes();
        releaseFontAtlas();
    }
    _fontAtlas = atlas;
    if (!_reusedLetter) {
        // Made once and kept over later atlas changes; reset and the destructor release it. Its
        // anchor is the top left corner.
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
    }
    if (_fontAtlas) {
        // Overwrites a line height set by the caller, which is why resetFontAtlas saves the height
        // and sets it again.
        _lineHeight = _fontAtlas->getLineHeight();
        markContentDirty();
        _systemFontDirty = false;
    }
    _useDistanceField = distanceFont;
    _useA8Shader = useA8Shader;
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// Changes only the name and the label type; the flag makes getContentSize call updateContent on
// the next query. Passing the name already stored changes nothing, the label type included.
void Label::setSystemFontName(const std::string& font)
{
    if (font == _systemFont) {
        return;
    }
    _systemFont = font;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize)
{
    if (fontSize == _systemFontSize) {
        return;
    }
    _systemFontSize = fontSize;
    _requestedFontSize = fontSize;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
}

void Label::setString(const std::string& text)
{
    // Setting the same text again costs no new layout. Past this point the UTF-8 and UTF-32 copies
    // are replaced together, since getDescription reads the first and the length and line counts
    // read the second.
    if (text == _utf8Text) {
        return;
    }
    _utf8Text = text;
    markContentDirty();
    // Any bytes (an SSID is any 32 bytes) still replace what was shown.
    _utf32Text = StringUtils::UTF8ToUTF32Lenient(text);
}

void Label::setTextColor(const Color4B& color)
{
    // A system-font label bakes its colour into the text texture, and the
    // lines carry it in their vertices.
    if ((_currentLabelType == LabelType::STRING_TEXTURE || _underlineNode) && !(color == _textColor)) {
        markContentDirty();
    }
    if (!(color == _textColor)) {
        markFrameChanged();
    }
    _textColor = color;
    _textColorF = toColor4F(color);
}

// Under RESIZE_HEIGHT the height is forced to 0 before the comparison, so a call that differs only
// in height is no change there.
void Label::setDimensions(float width, float height)
{
    if (_overflow == Overflow::RESIZE_HEIGHT) {
        height = 0.0f;
    }
    if (height == _labelHeight && width == _labelWidth) {
        return;
    }
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(width, height);
    // A fixed width also becomes the wrapping limit. While it is not 0, setMaxLineWidth has no
    // effect.
    _maxLineWidth = width;
    markContentDirty();
    // Shrinking may have lowered the rendered size to fit the old box, so the requested size is
    // restored for the new one. It is 0 as long as no size was asked for.
    if (_overflow == Overflow::SHRINK && _requestedFontSize > 0.0f) {
        restoreFontSize();
    }
}

void Label::setMaxLineWidth(float width)
{
    if (_labelWidth == 0.0f && width != _maxLineWidth) {
        _maxLineWidth = width;
        markContentDirty();
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        markContentDirty();
    }
}

void Label::setLineHeight(float height)
{
    // A TrueType label's height is in its points, as getLineHeight gives it.
    setAtlasLineHeight(_currentLabelType == LabelType::TTF ? toAtlasUnits(height) : height);
}

// Takes the height in the atlas's own units and stores it as it is; setLineHeight converts before
// calling it.
void Label::setAtlasLineHeight(float height)
{
    if (_lineHeight != height) {
        _lineHeight = height;
        markContentDirty();
    }
}

float Label::getLineHeight() const
{
    // The stored height is in atlas units and is scaled on the way out: 48 at a scale of 0.5 reads
    // as 24. A label drawn as one text sprite has no line height and answers 0.
    return _textSprite ? 0.0f : _lineHeight * _bmfontScale;
}

void Label::setLineSpacing(float height)
{
    if (_lineSpacing != height) {
        _lineSpacing = height;
        markContentDirty();
    }
}

void Label::setAdditionalKerning(float space)
{
    // A system-font label ignores kerning, so the change of 1 made by enableBold and taken back by
    // disableEffect is skipped for it on both sides.
    if (_currentLabelType != LabelType::STRING_TEXTURE && _additionalKerning != space) {
        _additionalKerning = space;
        markContentDirty();
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (breakWithoutSpace != _lineBreakWithoutSpaces) {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        markContentDirty();
    }
}

void Label::enableWrap(bool enable)
{
    // RESIZE_HEIGHT needs wrapping on, so the setting cannot be changed while that mode is active.
    if (enable == _enableWrap || _overflow == Overflow::RESIZE_HEIGHT) {
        return;
    }
    _enableWrap = enable;
    rescaleToRequestedFontSize();
    markContentDirty();
}

void Label::setOverflow(Overflow overflow)
{
    if (_overflow == overflow) {
        return;
    }
    if (_currentLabelType == LabelType::CHARMAP && overflow == Overflow::SHRINK) {
        return;
    }
    // Both calls have to come before _overflow is assigned: once the mode is RESIZE_HEIGHT,
    // enableWrap returns without doing anything.
    if (overflow == Overflow::RESIZE_HEIGHT) {
        setDimensions(_labelDimensions.width, 0.0f);
        enableWrap(true);
    }
    _overflow = overflow;
    rescaleToRequestedFontSize();
    markContentDirty();
}

void Label::setBMFontSize(float fontSize)
{
    setBMFontSizeInternal(fontSize);
    _requestedFontSize = fontSize;
}

// Reloads the font with another size and leaves _requestedFontSize alone. Labels of other types
// ignore the call.
void Label::setBMFontSizeInternal(float fontSize)
{
    if (_currentLabelType == LabelType::BMFONT) {
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
        markContentDirty();
    }
}

// The size now in use, which can differ from _requestedFontSize. For TrueType it is in points,
// without the density factor, and a character map answers with its line height because it has no
// font size.
float Label::getRenderingFontSize() const
{
    switch (_currentLabelType) {
    case LabelType::TTF:
        return _fontConfig.fontSize;
    case LabelType::STRING_TEXTURE:
        return _systemFontSize;
    case LabelType::BMFONT:
        return _bmFontSize;
    case LabelType::CHARMAP:
        return getLineHeight();
    }
    return 0.0f;
}

// Counts code points rather than bytes, so a character stored as two UTF-8 bytes adds one.
int Label::getStringLength()
{
    _lengthOfString = static_cast<int>(_utf32Text.length());
    return _lengthOfString;
}

int Label::getStringNumLines()
{
    // For atlas labels the count comes out of the layout, so a pending layout is done first.
    if (_contentDirty) {
        updateContent();
    }
    if (_currentLabelType == LabelType::STRING_TEXTURE) {
        int lines = 0;
        if (!_utf32Text.empty()) {
            // Non-empty text starts at one line and gains one for each newline before its last
            // character: "a\nb" gives 2, "a\n" gives 1.
            lines = 1;
            // A trailing newline opens no line.
            for (size_t i = 0; i + 1 < _utf32Text.size(); ++i) {
                if (_utf32Text[i] == U'\n') {
                    ++lines;
                }
            }
        }
        _numberOfLines = lines;
    }
    return _numberOfLines;
}

const Size& Label::getContentSize() const
{
    if (_systemFontDirty || _contentDirty) {
        // Layout is put off until a size is needed. The cast lets this const query perform it, so
        // even a read may rebuild the label's content.
        const_cast<Label*>(this)->updateContent();
    }
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const
{
    // Called for its side effect: the pending layout must be finished before the base class reads
    // the size.
    getContentSize();
    return Node::getBoundingBox();
}

void Label::removeChild(Node* child, bool cleanup)
{
    // The child may be destroyed by this call, so the loop below only compares its address. The
    // entry has to go from _letters, or the atlas handlers would later use a removed sprite.
    Node::removeChild(child, cleanup);
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second == child) {
            _letters.erase(it);
            // erase invalidates the iterator, so the loop must not go on.
            break;
        }
    }
}

void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    Node::removeAllChildrenWithCleanup(cleanup);
    _letters.clear();
    // The line node was a child.
    _underlineNode = nullptr;
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    markFrameChanged();
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) {
            _shadowNode->setBlendFunc(blendFunc);
        }
    }
}

void Label::enableItalics()
{
    setRotationSkewX(kItalicsSkew);
}

// Bold is imitated by a white shadow shifted 0.9 sideways and, for atlas labels, one more unit of
// kerning. It shares the shadow settings, so it replaces a shadow set before, and ending bold
// removes the shadow.
void Label::enableBold()
{
    if (_boldEnabled) {
        return;
    }
    enableShadow(Color4B::WHITE, Size(0.9f, 0.0f), 0);
    if (_currentLabelType != LabelType::STRING_TEXTURE) {
        setAdditionalKerning(_additionalKerning + 1.0f);
    }
    _boldEnabled = true;
}

void Label::enableUnderline()
{
    if (!_underlineNode) {
        _underlineNode = DrawNode::create(2.0f);
        // The child list owns the line node and _underlineNode only points at it, so whatever
        // removes the children must also clear the pointer.
        Node::addChild(_underlineNode, kLineNodeZOrder);
        markContentDirty();
    }
}

void Label::enableStrikethrough()
{
    if (!_strikethroughEnabled) {
        // Strikethrough uses the same line node as underline, so disabling strikethrough removes
        // the underline with it.
        enableUnderline();
        _strikethroughEnabled = true;
    }
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int)
{
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowOffset = offset;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;
    // Only a system-font label with finished content has a sprite to build the shadow from. A new
    // colour needs a new shadow node, while a new offset just moves the present one.
    if (!_systemFontDirty && !_contentDirty && _textSprite) {
        const Color4F newColor = toColor4F(shadowColor);
        if (_shadowNode) {
            if (!(newColor == _shadowColor4F)) {
                releaseAndClear(_shadowNode);
                createShadowSpriteForSystemFont(getFontDefinition());
            } else {
                _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
            }
        } else {
            createShadowSpriteForSystemFont(getFontDefinition());
        }
    }
    // Assigned after the comparison above, which needs the previous colour to notice a change.
    _shadowColor4F = toColor4F(shadowColor);
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) {
        updateShaderProgram();
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    // A size of zero or less is ignored unless an outline is already active.
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE) {
        return;
    }
    const Color4F color = toColor4F(outlineColor);
    if (_currentLabelType == LabelType::TTF) {
        _effectColorF = color;
        // A TrueType outline is part of the rasterised glyphs, so a new size reloads the font,
        // while an unchanged size only stores the colour. The other label types keep the size in
        // _outlineSize.
        if (outlineSize > 0 && _fontConfig.outlineSize != outlineSize) {
            TTFConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else if (!(_effectColorF == color) || _outlineSize != static_cast<float>(outlineSize)) {
        _effectColorF = color;
        _currLabelEffect = LabelEffect::OUTLINE;
        markContentDirty();
    }
    _outlineSize = static_cast<float>(outlineSize);
}

void Label::enableGlow(const Color4B& glowColor)
{
    if (_currentLabelType != LabelType::TTF) {
        return;
    }
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        // Must be 0, because setTTFConfigInternal switches the distance field off for an outlined
        // font; glow therefore replaces an outline.
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        markContentDirty();
    }
    // Set after the font change, which puts the effect back to NORMAL.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = toColor4F(glowColor);
    updateShaderProgram();
}

void Label::disableEffect(LabelEffect effect)
{
    switch (effect) {
    case LabelEffect::OUTLINE:
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            if (_currentLabelType == LabelType::TTF) {
                TTFConfig config = _fontConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            _currLabelEffect = LabelEffect::NORMAL;
            markContentDirty();
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled) {
            _shadowEnabled = false;
            releaseAndClear(_shadowNode);
            updateShaderProgram();
        }
        break;
    case LabelEffect::GLOW:
        if (_currLabelEffect == LabelEffect::GLOW) {
            // The font keeps its distance field, so enabling glow again needs no reload.
            _currLabelEffect = LabelEffect::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ITALICS:
        setRotationSkewX(0.0f);
        break;
    case LabelEffect::BOLD:
        if (_boldEnabled) {
            _boldEnabled = false;
            // Takes back the unit that enableBold added, so kerning set by the caller survives.
            setAdditionalKerning(_additionalKerning - 1.0f);
            disableEffect(LabelEffect::SHADOW);
        }
        break;
    case LabelEffect::UNDERLINE:
        if (_underlineNode) {
            DrawNode* line = _underlineNode;
            // The pointer is cleared before the child is removed, so it does not outlive the node.
            _underlineNode = nullptr;
            removeChild(line, true);
        }
        break;
    case LabelEffect::STRIKETHROUGH:
        _strikethroughEnabled = false;
        disableEffect(LabelEffect::UNDERLINE);
        break;
    case LabelEffect::ALL:
        // Some effects end others, such as BOLD ending SHADOW; the repeated requests are harmless
        // because their cases test the state first.
        for (LabelEffect each : {LabelEffect::SHADOW, LabelEffect::GLOW, LabelEffect::OUTLINE, LabelEffect::ITALICS,
                                 LabelEffect::BOLD, LabelEffect::UNDERLINE, LabelEffect::STRIKETHROUGH}) {
            disableEffect(each);
        }
        break;
    case LabelEffect::NORMAL:
        break;
    }
}

// Answers an atlas that is about to drop its pages. The event reaches the labels of other atlases
// too, so the pointer comparison picks out those concerned.
void Label::purgeFontAtlas(FontAtlas* atlas)
{
    if (!_fontAtlas || _currentLabelType != LabelType::TTF || atlas != _fontAtlas) {
        return;
    }
    for (auto& entry : _letters) {
        // The letter sprites stay alive but let go of the old texture; resetFontAtlas asks for
        // them again by index.
        entry.second->setTexture(nullptr);
    }
    releaseBatchNodes();
    clearBatchCommands();
    // The pointer stays only to recognise the reset event that follows.
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
}

void Label::resetFontAtlas(FontAtlas* atlas)
{
    if (!_fontAtlas || _currentLabelType != LabelType::TTF || atlas != _fontAtlas) {
        return;
    }
    // The reference was already given back on the purge event, so the pointer is only cleared.
    // Left set, it would be released a second time by setFontAtlas, or cause its early return if
    // the cache supplied the same atlas.
    _fontAtlas = nullptr;
    // In points: the new atlas may be rasterised at another density.
    const float lineHeight = getLineHeight();
    setTTFConfig(_fontConfig);
    // A failed reload has reset the label to a system-font one, and the old height no longer
    // applies. On success the saved height replaces the one setFontAtlas took from the new atlas.
    if (_currentLabelType != LabelType::STRING_TEXTURE) {
        setLineHeight(lineHeight);
    }
    // The indices are copied so that the loop does not walk the map while getLetter runs. After a
    // failed reload the map is empty and nothing is fetched.
    std::vector<int> indices;
    indices.reserve(_letters.size());
    for (const auto& entry : _letters) {
        indices.push_back(entry.first);
    }
    for (int index : indices) {
        getLetter(index);
    }
}

} // namespace kite
