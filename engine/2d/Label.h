#pragma once

#include "2d/Node.h"
#include "2d/TTFConfig.h"
#include "base/Types.h"

#include <cstdint>
#include <string>

namespace kite {

enum class TextHAlignment : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment : int32_t { TOP = 0, CENTER = 1, BOTTOM = 2 };

// The node that shows a text. It keeps what it is asked to show (the text
// in UTF-8 and UTF-32, the font, the text colour, the box and the
// alignment) and marks its content dirty when any of it changes; laying
// out the letters and drawing them work from this state.
class Label : public Node {
public:
    enum class LabelType : int32_t { TTF = 0, BMFONT = 1, CHARMAP = 2, STRING_TEXTURE = 3 };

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
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);

    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                     const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

    // "<Label | Tag = %d, Label = >" followed by the text.
    std::string getDescription() const override;

    // Makes this a TrueType label of the configuration; a font that cannot
    // be loaded resets the label to an empty system-font label and gives
    // false.
    virtual bool setTTFConfig(const TTFConfig& config);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }

    // Setting a system-font property makes this a system-font label.
    virtual void setSystemFontName(const std::string& font);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    // Text that is not valid UTF-8 is kept as given but leaves the code
    // points of the previous text in place.
    virtual void setString(const std::string& text);
    virtual const std::string& getString() const { return _utf8Text; }
    const std::u32string& getUTF32String() const { return _utf32Text; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    const Color4F& getTextColorF() const { return _textColorF; }

    // The label box; 0 leaves that direction unbounded. The width is also
    // where lines wrap.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    float getWidth() const { return _labelWidth; }
    float getHeight() const { return _labelHeight; }
    // Counts only while the box has no width.
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }

    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    LabelType getLabelType() const { return _currentLabelType; }
    // The size asked for last, by the font configuration or the system font.
    float getRequestedFontSize() const { return _requestedFontSize; }
    bool isContentDirty() const { return _contentDirty; }
    bool isSystemFontDirty() const { return _systemFontDirty; }

protected:
    Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override = default;

    // Back to an empty system-font label with default settings.
    void reset();

private:
    friend class Node;

    // Stands in for the glyph atlas until the label draws: the font counts
    // as loaded when its file gives bytes.
    static bool canLoadFont(const TTFConfig& config);

    std::string _utf8Text;
    std::u32string _utf32Text;

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    TTFConfig _fontConfig;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    bool _systemFontDirty = false;
    float _requestedFontSize = 0.0f;

    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    Size _labelDimensions;
    float _maxLineWidth = 0.0f;

    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;

    bool _contentDirty = false;
};

} // namespace kite
