#pragma once

#include "2d/BlendProtocol.h"
#include "base/Types.h"
#include "ui/Widget.h"

#include <string>

namespace kite {

class Label;
class Sprite;
enum class LabelEffect : int32_t;
enum class TextHAlignment : int32_t;
enum class TextVAlignment : int32_t;

namespace ui {

// A string through a label in a system font or a TrueType font file (any
// existing file counts as one), with optional shadow, outline and glow and
// an optional grow-while-pressed effect. With a fixed content size the
// label is scaled to fill it. It describes itself as "Label", as the
// class was once called.
class Text : public Widget, public BlendProtocol {
public:
    enum class Type : int32_t { SYSTEM = 0, TTF = 1 };

    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    static Ref* createInstance();

    std::string getDescription() const override { return "Label"; }
    bool init() override;
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }

    // The label's box; with a fixed content size it also becomes the
    // custom size.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TrueType texts only; a system-font text ignores it.
    void enableGlow(const Color4B& glowColor);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    bool isShadowEnabled() const;
    Size getShadowOffset() const;
    float getShadowBlurRadius() const { return _shadowBlurRadius; }
    Color4B getShadowColor() const;
    int getOutlineSize() const;
    LabelEffect getLabelEffectType() const;
    Color4B getEffectColor() const;

    // The label's natural size, unwrapped when the content size is fixed.
    virtual Size getAutoRenderSize();
    virtual Sprite* getLetter(int index);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    Label* getLabelRenderer() const { return _labelRenderer; }

protected:
    Text() = default;
    ~Text() override = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void showNormalLook() override;
    void showPressedLook() override;
    void showDisabledLook() override {}
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    void fitLabelToSize();
    // The label's size became the natural size; the label is refitted at
    // the next visit.
    void labelChanged();

private:
    friend class Node;

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    float _fontSize = 10.0f;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
    // The label draws no blur, so it does not keep the radius either.
    float _shadowBlurRadius = 0.0f;
};

} // namespace ui
} // namespace kite
