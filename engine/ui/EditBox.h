#pragma once

#include "base/IMEDelegate.h"
#include "ui/EditBoxDelegate.h"
#include "ui/EditBoxTypes.h"
#include "ui/Widget.h"

#include <memory>
#include <string>

namespace kite {
class SpriteFrame;
enum class TextHAlignment : int32_t;
} // namespace kite

namespace kite::ui {

class EditBoxImpl;
class Scale9Sprite;

// A one-line or multi-line text entry. While nobody types, the engine
// draws it: a nine-slice background per state and a label with the text
// (masked for passwords) or the placeholder. A click opens a native text
// control exactly over it; what the user types there comes back as the
// delegate's calls. Without an implementation every setting is ignored and
// the getters answer their defaults.
class EditBox : public Widget, public IMEDelegate {
public:
    using InputMode = EditBoxInputMode;
    using InputFlag = EditBoxInputFlag;
    using KeyboardReturnType = EditBoxKeyboardReturnType;

    static EditBox* create(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                           const std::string& disabledImage, TextureResType texType = TextureResType::FILE);
    static EditBox* create(const Size& size, const std::string& normalImage,
                           TextureResType texType = TextureResType::FILE);
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);
    static Ref* createInstance();

    bool initWithImages(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                        const std::string& disabledImage, TextureResType texType = TextureResType::FILE);
    bool initWithSprites(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                         Scale9Sprite* disabledSprite = nullptr);

    // Backgrounds.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType texType = TextureResType::FILE);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::FILE);
    void loadTexturePressed(const std::string& pressed, TextureResType texType = TextureResType::FILE);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::FILE);
    void loadTextureNormalFromFrame(SpriteFrame* frame);
    void loadTexturePressedFromFrame(SpriteFrame* frame);
    void loadTextureDisabledFromFrame(SpriteFrame* frame);
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }
    Scale9Sprite* getNormalRenderer() const { return _normalRenderer; }
    Scale9Sprite* getPressedRenderer() const { return _pressedRenderer; }
    Scale9Sprite* getDisabledRenderer() const { return _disabledRenderer; }
    const std::string& getNormalFileName() const { return _normalFileName; }
    const std::string& getPressedFileName() const { return _pressedFileName; }
    const std::string& getDisabledFileName() const { return _disabledFileName; }

    // Settings, kept by the implementation.
    void setText(const char* text);
    const char* getText() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    const char* getFontName() const;
    void setFontSize(int fontSize);
    int getFontSize() const;
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    const Color4B& getFontColor() const;
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    const char* getPlaceholderFontName() const;
    void setPlaceholderFontSize(int fontSize);
    int getPlaceholderFontSize() const;
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    const Color4B& getPlaceholderFontColor() const;
    void setPlaceHolder(const char* placeHolder);
    const char* getPlaceHolder() const;
    void setInputMode(InputMode inputMode);
    InputMode getInputMode() const;
    void setMaxLength(int maxLength);
    int getMaxLength() const;
    // For a box among the several fields of a dialog that shows only the one
    // being edited: Tab and Shift-Tab end editing (TAB_TO_NEXT,
    // TAB_TO_PREVIOUS) so that the dialog moves to its next field. Off, the
    // default, Tab keeps the keyboard in a box that is the only one shown.
    void setTabEndsEditing(bool ends);
    bool getTabEndsEditing() const;
    void setInputFlag(InputFlag inputFlag);
    InputFlag getInputFlag() const;
    void setReturnType(KeyboardReturnType returnType);
    KeyboardReturnType getReturnType() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;

    // Not retained: it must outlive the box or be cleared.
    void setDelegate(EditBoxDelegate* delegate);
    EditBoxDelegate* getDelegate() const { return _delegate; }
    void openKeyboard() const;
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptHandler; }
    EditBoxImpl* getImpl() const { return _impl.get(); }

    // Node and widget.
    void setPosition(const Vec2& position) override;
    using Widget::setPosition;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    std::string getDescription() const override { return "EditBox"; }
    void onEnter() override;
    void onExit() override;

    // The on-screen keyboard's notices.
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override {}
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override {}

protected:
    EditBox();
    ~EditBox() override;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void showNormalLook() override;
    void showPressedLook() override;
    void showDisabledLook() override;
    void fireReleaseEvents() override;

private:
    // One state's background: its renderer and what was loaded into it.
    struct State;
    State stateOf(int index);
    void loadTexture(State& state, const std::string& name, TextureResType texType, bool isNormal);
    void loadTextureFromFrame(State& state, SpriteFrame* frame);
    void setCapInsets(State& state, const Rect& capInsets);
    void updatePosition(float dt);
    void listenForKeys();

    Scale9Sprite* _normalRenderer = nullptr;
    Scale9Sprite* _pressedRenderer = nullptr;
    Scale9Sprite* _disabledRenderer = nullptr;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    std::string _normalFileName;
    std::string _pressedFileName;
    std::string _disabledFileName;
    TextureResType _normalTexType = TextureResType::FILE;
    TextureResType _pressedTexType = TextureResType::FILE;
    TextureResType _disabledTexType = TextureResType::FILE;
    std::unique_ptr<EditBoxImpl> _impl;
    EditBoxDelegate* _delegate = nullptr;
    float _adjustHeight = 0.0f;
    int _scriptHandler = 0;
};

} // namespace kite::ui
