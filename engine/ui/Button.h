/*
 * Declares a button widget whose three looks share one record type, so loading, cap insets and
 * resets are written once and indexed by look. Public calls change a look's record or the title.
 * The protected overrides are the points where the widget base asks for renderers, reacts to a
 * size change or switches look. Image work is split in two: a change sets a look's dirty flag, and
 * adaptRenderers acts on it later.
 */
#pragma once

#include "base/Types.h"
#include "ui/ResourceData.h"
#include "ui/Widget.h"

#include <string>

namespace kite {

class Label;
class SpriteFrame;
// Declared with their underlying type so they can be passed by value without including the label's
// header. The type has to match the full definitions.
enum class TextHAlignment : int32_t;
enum class TextVAlignment : int32_t;

namespace ui {

class Scale9Sprite;

// The push button: one nine-slice image per look (normal, pressed,
// disabled) and an optional title label made on first use. While pressed
// the image and title grow to 1 + zoom scale; without a disabled image a
// disabled button shows its normal image in grey. Touch is on from the
// start.
class Button : public Widget {
public:
    // Gives a button with no images, which can be loaded later.
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::FILE);
    static Ref* createInstance();

    std::string getDescription() const override { return "Button"; }
    bool init() override;
    // Returns false without loading anything when the base cannot be initialised.
    virtual bool init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                      TextureResType texType = TextureResType::FILE);

    // An empty name clears that look.
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::FILE);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::FILE);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::FILE);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::FILE);
    // These take a frame directly, and null marks the look as not loaded.
    void loadTextureNormalFromFrame(SpriteFrame* frame);
    void loadTexturePressedFromFrame(SpriteFrame* frame);
    void loadTextureDisabledFromFrame(SpriteFrame* frame);
    // Resetting a look clears its image and file name but keeps its cap insets, and does not
    // recompute the button's size.
    void resetNormalRender();
    void resetPressedRender();
    void resetDisabledRender();

    // Turning this on stops the button from following its image's size; turning it off brings back
    // the earlier setting.
    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Limited to each look's texture size when set, so load the images first.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    // The literal indices here and below are the values of LookIndex.
    const Rect& getCapInsetsNormalRenderer() const { return _looks[0].capInsets; }
    const Rect& getCapInsetsPressedRenderer() const { return _looks[1].capInsets; }
    const Rect& getCapInsetsDisabledRenderer() const { return _looks[2].capInsets; }

    // Animates the zoom of a button with a pressed image.
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    // An increment, not a factor: 0.1 enlarges to 1.1, and 0 leaves the size alone.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    // -1 while there is no title.
    float getTitleFontSize() const;
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    void setTitleAlignment(TextHAlignment hAlignment);
    void setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    // May be null, since reading never creates the label.
    Label* getTitleRenderer() const { return _titleRenderer; }
    void setTitleLabel(Label* label);
    Label* getTitleLabel() const { return _titleRenderer; }

    Scale9Sprite* getRendererNormal() const { return _looks[0].renderer; }
    Scale9Sprite* getRendererClicked() const { return _looks[1].renderer; }
    Scale9Sprite* getRendererDisabled() const { return _looks[2].renderer; }
    ResourceData getNormalFile() const { return resourceOf(_looks[0]); }
    ResourceData getPressedFile() const { return resourceOf(_looks[1]); }
    ResourceData getDisabledFile() const { return resourceOf(_looks[2]); }

    // Refused for true in nine-slice mode; under unified sizing it only recomputes the size.
    void ignoreContentAdaptWithSize(bool ignore) override;
    // Null when the button is bright but has no style yet.
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // The size recorded when the image was set up, zero after a reset.
    virtual Size getNormalTextureSize() const { return _looks[0].textureSize; }
    // Per axis the larger of the title's and the normal image's size.
    virtual Size getNormalSize() const;

protected:
    Button();
    ~Button() override = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void showNormalLook() override;
    void showPressedLook() override;
    void showDisabledLook() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    virtual void updateTitleLocation();
    virtual void createTitleRenderer();
    void updateContentSize();
    void setupNormalTexture(bool textureLoaded);
    void setupPressedTexture(bool textureLoaded);
    void setupDisabledTexture(bool textureLoaded);

private:
    // Lets Node reach the protected constructor.
    friend class Node;

    // Positions in _looks. Loops run from NORMAL_LOOK to DISABLED_LOOK, so the values must stay
    // consecutive.
    enum LookIndex { NORMAL_LOOK = 0, PRESSED_LOOK = 1, DISABLED_LOOK = 2 };
    // One look's image, renderer and bookkeeping.
    struct Look {
        // Null until initRenderer runs; the look methods use it without a test.
        Scale9Sprite* renderer = nullptr;
        // Already limited to textureSize, and kept even while nine-slice is off.
        Rect capInsets;
        Size textureSize;
        // Tells the show methods whether this look has an image of its own.
        bool loaded = false;
        // Set when the sprite must be fitted to the button again.
        bool dirty = true;
        std::string fileName;
        TextureResType type = TextureResType::FILE;
    };
    static ResourceData resourceOf(const Look& look) { return {static_cast<int>(look.type), look.fileName}; }
    void loadLook(Look& look, const std::string& name, TextureResType type, bool isNormal);
    // Call after the renderer has its image, as it reads the size from there.
    void setupLook(Look& look, bool textureLoaded, bool isNormal);
    void resetLook(Look& look);
    void applyCapInsets(Look& look, const Rect& capInsets);
    void ensureTitle();
    // Both scales of the title, at once or over 0.05 s.
    void scaleTitle(float scale, bool animated);

    Look _looks[3];
    // Null until a title setter or setTitleLabel provides one.
    Label* _titleRenderer = nullptr;
    float _zoomScale = 0.1f;
    // The size-following setting to return to when nine-slice is turned off.
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    bool _pressedActionEnabled = false;
    std::string _fontName;
};

} // namespace ui
} // namespace kite
