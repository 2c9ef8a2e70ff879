#pragma once

#include "base/Value.h"
#include "base/Vector.h"
#include "ui/RichElement.h"
#include "ui/Widget.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kite {

class Label;

namespace ui {

// A widget that shows rich elements left to right in rows: unwrapped rows
// that end only at new-line elements while the widget adapts its size to
// its content, or rows wrapped at the widget's custom width otherwise.
// Elements come one by one or from markup (initWithXML). A table of
// defaults, addressed by the KEY_ strings below, feeds the markup (outer
// font, link styling) and the layout (wrap mode, alignment, row spacing).
// The renderers (labels, sprites, caller nodes) are protected children,
// rebuilt at the next visit after the elements or layout settings change.
class RichText : public Widget {
public:
    enum class WrapMode : int32_t { WRAP_PER_WORD = 0, WRAP_PER_CHAR = 1 };
    enum class HorizontalAlignment : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };

    using LinkHandler = std::function<void(const std::string& url)>;
    // From a tag's attributes: the style keys it sets and an element to
    // append (autoreleased), either of them empty.
    using TagHandler = std::function<std::pair<ValueMap, RichElement*>(const ValueMap& tagAttrValueMap)>;

    // Keys of the defaults table.
    static const std::string KEY_VERTICAL_SPACE;
    static const std::string KEY_WRAP_MODE;
    static const std::string KEY_HORIZONTAL_ALIGNMENT;
    static const std::string KEY_FONT_COLOR_STRING;
    static const std::string KEY_FONT_SIZE;
    static const std::string KEY_FONT_FACE;
    static const std::string KEY_ANCHOR_FONT_COLOR_STRING;
    static const std::string KEY_ANCHOR_TEXT_BOLD;
    static const std::string KEY_ANCHOR_TEXT_ITALIC;
    static const std::string KEY_ANCHOR_TEXT_LINE;
    static const std::string KEY_ANCHOR_TEXT_STYLE;
    static const std::string KEY_ANCHOR_TEXT_OUTLINE_COLOR;
    static const std::string KEY_ANCHOR_TEXT_OUTLINE_SIZE;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_COLOR;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS;
    static const std::string KEY_ANCHOR_TEXT_GLOW_COLOR;
    // Style keys that tag handlers return.
    static const std::string KEY_FONT_SMALL;
    static const std::string KEY_FONT_BIG;
    static const std::string KEY_TEXT_BOLD;
    static const std::string KEY_TEXT_ITALIC;
    static const std::string KEY_TEXT_LINE;
    static const std::string KEY_URL;
    static const std::string KEY_TEXT_STYLE;
    static const std::string KEY_TEXT_OUTLINE_COLOR;
    static const std::string KEY_TEXT_OUTLINE_SIZE;
    static const std::string KEY_TEXT_SHADOW_COLOR;
    static const std::string KEY_TEXT_SHADOW_OFFSET_WIDTH;
    static const std::string KEY_TEXT_SHADOW_OFFSET_HEIGHT;
    static const std::string KEY_TEXT_SHADOW_BLUR_RADIUS;
    static const std::string KEY_TEXT_GLOW_COLOR;
    // Line and style values.
    static const std::string VALUE_TEXT_LINE_NONE;
    static const std::string VALUE_TEXT_LINE_DEL;
    static const std::string VALUE_TEXT_LINE_UNDER;
    static const std::string VALUE_TEXT_STYLE_NONE;
    static const std::string VALUE_TEXT_STYLE_OUTLINE;
    static const std::string VALUE_TEXT_STYLE_SHADOW;
    static const std::string VALUE_TEXT_STYLE_GLOW;

    static RichText* create();
    // Null when the markup is not well-formed.
    static RichText* createWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                                   const LinkHandler& handleOpenUrl = nullptr);
    static Ref* createInstance();

    std::string getDescription() const override { return "RichText"; }
    bool init() override;
    // Adds the elements of the markup, wrapped in a font tag of the
    // defaults; false when it is not well-formed (elements before the
    // error stay).
    virtual bool initWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                             const LinkHandler& handleOpenUrl = nullptr);

    // Elements; positions are kept in range by the caller.
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    const Vector<RichElement*>& getElements() const { return _elements; }

    void setWrapMode(WrapMode wrapMode);
    WrapMode getWrapMode() const;
    void setHorizontalAlignment(HorizontalAlignment alignment);
    HorizontalAlignment getHorizontalAlignment() const;
    void setVerticalSpace(float space);
    void ignoreContentAdaptWithSize(bool ignore) override;
    bool isLayoutDirty() const { return _layoutDirty; }

    // Defaults; none of these marks the layout dirty.
    void setFontColor(const std::string& color);
    std::string getFontColor();
    Color3B getFontColor3B();
    void setFontSize(float size);
    float getFontSize();
    void setFontFace(const std::string& face);
    std::string getFontFace();
    void setAnchorFontColor(const std::string& color);
    std::string getAnchorFontColor();
    Color3B getAnchorFontColor3B();
    void setAnchorTextBold(bool enable);
    bool isAnchorTextBoldEnabled();
    void setAnchorTextItalic(bool enable);
    bool isAnchorTextItalicEnabled();
    void setAnchorTextDel(bool enable);
    bool isAnchorTextDelEnabled();
    void setAnchorTextUnderline(bool enable);
    bool isAnchorTextUnderlineEnabled();
    void setAnchorTextOutline(bool enable, const Color3B& outlineColor = Color3B::WHITE, int outlineSize = -1);
    bool isAnchorTextOutlineEnabled();
    Color3B getAnchorTextOutlineColor3B();
    int getAnchorTextOutlineSize();
    void setAnchorTextShadow(bool enable, const Color3B& shadowColor = Color3B::BLACK,
                             const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    bool isAnchorTextShadowEnabled();
    Color3B getAnchorTextShadowColor3B();
    Size getAnchorTextShadowOffset();
    int getAnchorTextShadowBlurRadius();
    void setAnchorTextGlow(bool enable, const Color3B& glowColor = Color3B::WHITE);
    bool isAnchorTextGlowEnabled();
    Color3B getAnchorTextGlowColor3B();
    // Copies the known keys present in `defaults`, converted to their types.
    void setDefaults(const ValueMap& defaults);
    const ValueMap& getDefaults() const { return _defaults; }

    // Links: the widget's handler, or else the platform opens http and
    // https URLs (any other scheme is refused).
    void setLinkHandler(const LinkHandler& handleOpenUrl) { _linkHandler = handleOpenUrl; }
    void openUrl(const std::string& url);
    // Whether the platform may be asked to open the URL.
    static bool isWebURL(const std::string& url);

    // The process-wide table of markup tags.
    static void registerTag(const std::string& tag, bool isFontElement, const TagHandler& handleTag);
    static void unregisterTag(const std::string& tag);

    // "#rrggbb" and "#rrggbbaa", lower case.
    static std::string makeColorString(const Color3B& color);
    static std::string makeColorString(const Color4B& color);
    // "#rgb", "#rrggbb" or "#rrggbbaa" (alpha dropped; the first character
    // is not looked at); other lengths, and digits that are not
    // hexadecimal, give white.
    static Color3B parseColorString(const std::string& color);

    // Rebuilds the renderers when the layout is dirty.
    void rebuildLayout();

protected:
    RichText();
    ~RichText() override;

    void initRenderer() override {}
    void adaptRenderers() override;

    // The label of one text run: a TrueType label when a font file of that
    // name exists, else a system-font label. Null when it cannot be made.
    virtual Label* createTextLabel(const std::string& text, const std::string& fontName, float fontSize);

private:
    Label* makeStyledLabel(const RichElementText& run, const std::string& text);
    void startRow();
    void appendToLastRow(Node* node);
    void addTextRenderers(const RichElementText& run);
    void addImageRenderer(const std::string& filePath, Widget::TextureResType textureType, int width, int height,
                          const std::string& url);
    void addCustomRenderer(Node* renderer);
    void placeTextSegment(const RichElementText& run, const std::string& segment, bool newRow);
    void layoutRenderers();
    void addLinkComponent(Node* node, const std::string& url);
    static float trimTrailingSpaces(const Vector<Node*>& row);
    void alignRow(const Vector<Node*>& row, float rowWidth);
    int defaultInt(const std::string& key) const;
    float defaultFloat(const std::string& key) const;

    bool _layoutDirty = true;
    Vector<RichElement*> _elements;
    std::vector<Vector<Node*>> _rows;
    std::vector<float> _rowHeights;
    float _freeWidth = 0.0f;
    ValueMap _defaults;
    LinkHandler _linkHandler;

    friend class Node;
};

} // namespace ui
} // namespace kite
