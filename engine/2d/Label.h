#pragma once

#include "2d/BlendProtocol.h"
#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "2d/TTFConfig.h"
#include "base/Rect.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "platform/FontDefinition.h"
#include "renderer/CustomCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/backend/Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class DrawNode;
class EventListenerCustom;
class FontAtlas;
class Sprite;
class SpriteBatchNode;
class Texture2D;
class TextureAtlas;
struct FontLetterDefinition;

// What a label can do to its letters. A label's current effect is only ever
// NORMAL, OUTLINE or GLOW; the others name switches for disableEffect.
enum class LabelEffect : int32_t {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8,
};

// The node that shows a text: a TrueType font, a bitmap font or a character
// map drawn letter by letter from a shared glyph atlas, or a system font
// rendered whole into one texture. Setters only mark the content dirty; the
// layout runs on the next visit or when the size or a letter is asked for.
// Glyph metrics are in pixels, boxes and positions in points.
class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    enum class LabelType : int32_t { TTF = 0, BMFONT = 1, CHARMAP = 2, STRING_TEXTURE = 3 };
    enum class Overflow : int32_t {
        NONE = 0,
        CLAMP = 1,         // letters outside the box are cut or hidden
        SHRINK = 2,        // the font gets smaller until the text fits
        RESIZE_HEIGHT = 3, // the box height follows the text
    };

    // One code point of the laid-out text.
    struct LetterInfo {
        char32_t utf32Char = 0;
        bool valid = false;     // has a drawable glyph
        float positionX = 0.0f; // top left, from the line's left, points
        float positionY = 0.0f; // top left, from the text's top, points
        int atlasIndex = -1;    // quad in its page's atlas
        int lineIndex = 0;
    };

    // The three passes of one atlas page, drawn shadow, outline, text.
    struct BatchCommand {
        BatchCommand();
        ~BatchCommand();
        BatchCommand(const BatchCommand&) = delete;
        BatchCommand& operator=(const BatchCommand&) = delete;
        // Each command gets its own clone of the state.
        void setProgramState(backend::ProgramState* state);
        std::array<CustomCommand*, 3> getCommandArray() { return {&textCommand, &shadowCommand, &outlineCommand}; }

        CustomCommand textCommand;
        CustomCommand outlineCommand;
        CustomCommand shadowCommand;
    };

    // An empty system-font label aligned left and top.
    static Label* create();
    // A label in the platform's font; an empty name gives the default font.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // A label in a TrueType font file; null when the file is missing or its
    // font cannot be loaded.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // Null when the description or its image cannot be loaded. Offset in
    // pixels into the page image.
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   const TextHAlignment& hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& plistFile);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);

    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize, const Size& dimensions,
                     TextHAlignment hAlignment, TextVAlignment vAlignment);
    bool initWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment, int maxLineWidth);

    // "<Label | Tag = %d, Label = >" followed by the text.
    std::string getDescription() const override;
    void setGlobalZOrder(float globalZOrder) override;
    // Lays the text out first when anything changed.
    const Size& getContentSize() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using Node::removeAllChildrenWithCleanup;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void setProgramState(backend::ProgramState* programState) override;
    void updateColor() override;

    // Makes this a TrueType label of the configuration; a font that cannot
    // be loaded resets the label to an empty system-font label and gives
    // false.
    virtual bool setTTFConfig(const TTFConfig& config);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    // A bitmap font; size 0 draws at the font's own size, a negative size
    // keeps the size set before.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0.0f);
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);

    // Setting a system-font property makes this a system-font label.
    virtual void setSystemFontName(const std::string& font);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    // Invalid UTF-8 is kept as given; each invalid sequence shows as U+FFFD.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    const std::u32string& getUTF32String() const { return _utf32Text; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    const Color4F& getTextColorF() const { return _textColorF; }

    // The blur radius is not used.
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    // Drawn for atlas labels only; a TrueType label renders outlined glyphs.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TrueType labels only: switches to distance-field glyphs.
    virtual void enableGlow(const Color4B& glowColor);
    void enableItalics();
    // Once: a white shadow one pixel right and one more unit of kerning.
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();
    virtual void disableEffect() { disableEffect(LabelEffect::ALL); }
    virtual void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    const Color4F& getEffectColor() const { return _effectColorF; }
    float getOutlineSize() const { return _outlineSize; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    Color4F getShadowColor() const { return _shadowColor4F; }
    bool isBoldEnabled() const { return _boldEnabled; }
    bool isUnderlineEnabled() const { return _underlineNode != nullptr; }
    bool isStrikethroughEnabled() const { return _strikethroughEnabled; }

    // Lays the text out now (the layout otherwise waits for the next visit).
    virtual void updateContent();
    // The sprite of one letter, kept in step with the layout; null past the
    // text, for a placeholder and for system-font labels.
    virtual Sprite* getLetter(int letterIndex);

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override;

    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFont = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    // The atlas layout; false when the quads stopped early (shrinking).
    virtual bool alignText();
    // Chooses the shader pair from the label type and the effect.
    virtual void updateShaderProgram();

    // The label box; 0 leaves that direction unbounded. The width is also
    // where lines wrap.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }
    // Counts only while the box has no width.
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }

    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    // In font units; 0 while a system-font sprite exists.
    void setLineHeight(float height);
    float getLineHeight() const;
    // Extra points between lines.
    void setLineSpacing(float height);
    float getLineSpacing() const { return _lineSpacing; }
    // Extra advance after every letter; ignored by system-font labels.
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _enableWrap; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }
    void setBMFontSize(float fontSize);
    float getBMFontSize() const { return _bmFontSize; }
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    // The size actually drawn (shrinking may lower it).
    float getRenderingFontSize() const;

    int getStringLength();
    int getStringNumLines();

    LabelType getLabelType() const { return _currentLabelType; }
    // The size asked for last, by the font configuration or the system font.
    float getRequestedFontSize() const { return _requestedFontSize; }
    bool isContentDirty() const { return _contentDirty; }
    bool isSystemFontDirty() const { return _systemFontDirty; }

    // Results of the last layout.
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    const std::vector<float>& getLinesWidth() const { return _linesWidth; }
    const std::vector<float>& getLinesOffsetX() const { return _linesOffsetX; }
    float getTextDesiredHeight() const { return _textDesiredHeight; }
    float getLetterOffsetY() const { return _letterOffsetY; }
    const Vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    // The system-font text and its shadow; null for atlas labels.
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowNode; }
    DrawNode* getLineNode() const { return _underlineNode; }
    const QuadCommand& getQuadCommand() const { return _quadCommand; }
    const std::vector<BatchCommand*>& getBatchCommands() const { return _batchCommands; }
    const Mat4& getShadowTransform() const { return _shadowTransform; }

    // What a system-font label hands to the text renderer.
    FontDefinition getFontDefinition() const;

protected:
    // The next visit lays the text out again; the frame shows the change.
    void markContentDirty()
    {
        _contentDirty = true;
        markFrameChanged();
    }
    Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;

    // Back to an empty system-font label with default settings.
    void reset();

    // Text formatter.
    bool multilineTextWrap(const std::function<int(const std::u32string&, int, int)>& tokenLength);
    bool multilineTextWrapByWord();
    bool multilineTextWrapByChar();
    int getFirstWordLen(const std::u32string& text, int startIndex, int textLen) const;
    int getFirstCharLen(const std::u32string& text, int startIndex, int textLen) const;
    int keptTogetherLength(const std::u32string& text, int startIndex, int textLen,
                           bool (*breaks)(char32_t, char32_t)) const;
    void computeAlignmentOffset();
    bool getFontLetterDef(char32_t character, FontLetterDefinition& letterDef) const;
    void updateBMFontScale();
    void recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char32_t utf32Char);

    // Layout.
    bool updateQuads();
    void updateLabelLetters();
    bool isVerticalClamp() const;
    bool isHorizontalClamp() const;
    bool isHorizontalClamped(float letterPositionX, int lineIndex) const;
    void shrinkLabelToContentSize(const std::function<bool()>& lambda);
    void scaleFontSizeDown(float fontSize);
    void restoreFontSize();
    void rescaleToRequestedFontSize();
    bool computeHorizontalKernings(const std::u32string& text);
    float letterScale() const;
    // A length in the label's points as the atlas measures it.
    float toAtlasUnits(float length) const { return _bmfontScale > 0.0f ? length / _bmfontScale : length; }
    // The line height in atlas units, as the atlas and the shrinking
    // overflow measure it.
    void setAtlasLineHeight(float height);

    // Rendering.
    void createSpriteForSystemFont(const FontDefinition& fontDef);
    void createShadowSpriteForSystemFont(const FontDefinition& fontDef);
    void updateUniformLocations();
    void updateBlendState();
    void updateBatchCommandProgramStates();
    void setVertexLayout(PipelineDescriptor& pipeline);
    void updateBuffer(TextureAtlas* textureAtlas, CustomCommand& command);
    // Queues one page's passes: shadow, outline, text.
    void updateEffectUniforms(BatchCommand& batch, TextureAtlas* textureAtlas, Renderer* renderer);
    void drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags);
    void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
    // The frame-buffer pixels the glyph quads cover, with the shadow's.
    std::optional<Rect> quadsArea() const;

private:
    friend class Node;

    // A new label of the alignments that init sets up, autoreleased; null
    // when init fails.
    template <typename Init>
    static Label* createLabel(TextHAlignment hAlignment, TextVAlignment vAlignment, Init init);
    bool setTTFConfigInternal(const TTFConfig& config);
    // Switches to the font size; false when a bitmap font was asked for
    // size 0 and got the smallest size instead.
    bool applyFontSize(float fontSize);
    // Makes this a character-map label of the atlas; null resets it.
    bool useCharMapAtlas(FontAtlas* atlas);
    void setBMFontSizeInternal(float fontSize);
    void releaseBatchNodes();
    void clearBatchCommands();
    void releaseFontAtlas();
    void purgeFontAtlas(FontAtlas* atlas);
    void resetFontAtlas(FontAtlas* atlas);
    void updateLines();
    // Every quad of every page takes the colour.
    void setQuadColors(const Color4B& color);

    std::string _utf8Text;
    std::u32string _utf32Text;
    int _lengthOfString = 0;
    int _numberOfLines = 0;

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    TTFConfig _fontConfig;
    std::string _bmFontPath;
    float _bmFontSize = -1.0f;
    // Atlas units to the label's: a bitmap font's size over its own, and
    // for a TrueType font one over the glyph density.
    float _bmfontScale = 1.0f;
    // The screen's pixels per point that the TrueType atlas is rasterised
    // at: the atlas holds the font at that many times its size, drawn back
    // at the label's size, so that each glyph pixel is a screen pixel.
    float _glyphDensity = 1.0f;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    bool _systemFontDirty = false;
    float _requestedFontSize = 0.0f;
    FontAtlas* _fontAtlas = nullptr;
    int* _horizontalKernings = nullptr;

    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    Size _labelDimensions;
    float _maxLineWidth = 0.0f;
    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    bool _lineBreakWithoutSpaces = false;
    bool _enableWrap = true;
    Overflow _overflow = Overflow::NONE;

    std::vector<LetterInfo> _lettersInfo;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _textDesiredHeight = 0.0f;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;
    Rect _reusedRect;
    Sprite* _reusedLetter = nullptr;
    std::unordered_map<int, Sprite*> _letters;
    Vector<SpriteBatchNode*> _batchNodes;

    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4F _effectColorF = Color4F::BLACK;
    float _outlineSize = 0.0f;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;
    bool _shadowEnabled = false;
    bool _shadowDirty = false;
    Size _shadowOffset;
    Color3B _shadowColor3B = Color3B::BLACK;
    uint8_t _shadowOpacity = 255;
    Color4F _shadowColor4F = Color4F::BLACK;
    bool _boldEnabled = false;
    DrawNode* _underlineNode = nullptr;
    bool _strikethroughEnabled = false;

    Sprite* _textSprite = nullptr;
    Sprite* _shadowNode = nullptr;
    QuadCommand _quadCommand;
    std::vector<BatchCommand*> _batchCommands;
    Mat4 _shadowTransform;
    backend::UniformLocation _mvpMatrixLocation;
    backend::UniformLocation _textureLocation;
    backend::UniformLocation _alphaTextureLocation;
    backend::UniformLocation _textColorLocation;
    backend::UniformLocation _effectColorLocation;
    backend::UniformLocation _effectTypeLocation;
    backend::ProgramState* _programState = nullptr;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendFuncDirty = false;
    bool _isOpacityModifyRGB = false;
    bool _insideBounds = true;
    bool _contentDirty = false;

    EventListenerCustom* _purgeListener = nullptr;
    EventListenerCustom* _resetListener = nullptr;
};

} // namespace kite
