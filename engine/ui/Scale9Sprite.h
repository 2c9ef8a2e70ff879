#pragma once

#include "2d/Sprite.h"

#include <cstdint>
#include <string>

namespace kite::ui {

// A sprite with four cap insets that become its nine-slice centre: given a
// content size other than its natural one, the corners keep their size, the
// edges stretch along their length and the centre both ways. It switches
// between one stretched quad (SIMPLE) and nine slices (SLICE), takes a
// texture's own nine-patch insets when it has them, and has a grey-scale
// state. Every image widget draws with it.
//
// The cap-inset rectangle is (left, top, untrimmed width - left - right,
// untrimmed height - top - bottom); a zero rectangle means the middle third.
class Scale9Sprite : public Sprite {
public:
    enum class State : int32_t { NORMAL = 0, GRAY = 1 };
    enum class RenderingType : int32_t { SIMPLE = 0, SLICE = 1 };

    static Scale9Sprite* createEmpty();
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* createWithFile(const std::string& file, const Rect& rect);
    static Scale9Sprite* createWithCapInsets(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    // Logs "Could not allocate Scale9Sprite()" when it fails.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

    std::string getDescription() const override { return "Scale9Sprite"; }

    bool init() override;
    // Reloading keeps the left and top insets and the centre size.
    bool initWithFile(const std::string& file) override;
    bool initWithFile(const std::string& file, const Rect& rect) override;
    bool initWithSpriteFrameName(const std::string& name) override;
    using Sprite::initWithSpriteFrame;

    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithSprite(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool initWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                const Size& originalSize, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    using Sprite::setSpriteFrame;
    virtual void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

    Rect getCapInsets() const;
    void setCapInsets(const Rect& capInsets);
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    void setInsetLeft(float left);
    void setInsetTop(float top);
    void setInsetRight(float right);
    void setInsetBottom(float bottom);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }
    // The stored insets applied again.
    void refreshCapInsets();

    void setState(State state);
    State getState() const { return _brightState; }
    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return _renderingType; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _renderingType == RenderingType::SLICE; }

    // Widgets treat the sprite itself as their renderer.
    Sprite* getSprite() { return this; }
    // Makes copy show this sprite's frame with its insets, rendering type,
    // geometry, colour and untrimmed size. The state is copied as a value:
    // the copy keeps the shader it had.
    void copyTo(Scale9Sprite* copy) const;
    Scale9Sprite* cloneWithCapInsets(const Rect& capInsets);
    // Called by widgets after they load a texture; nothing to do here.
    void resetRenderState() {}
    bool isNinePatchApplied() const { return _isPatch9; }

protected:
    Scale9Sprite() = default;
    ~Scale9Sprite() override = default;

    // The texture's nine-patch insets when it has them, else capInsets.
    void applyTextureCapInsets(Texture2D* texture, const Rect& capInsets);
    // A new image comes with the plain shader; a grey sprite gets its grey
    // one back.
    void restoreStateShader();
    void installStateShader();

private:
    friend class Node;

    template <typename Init>
    static Scale9Sprite* createWith(Init init);
    // Runs a sprite initialiser and gives the new image the insets the
    // sprite had before.
    template <typename Init>
    bool reinitKeepingInsets(Init init);
    // After a sprite initialiser: on success the insets are applied to the
    // new image and the state's shader comes back.
    bool withInsets(bool loaded, const Rect& capInsets);

    bool _isPatch9 = false;
    float _insetLeft = 0.0f;
    float _insetRight = 0.0f;
    float _insetTop = 0.0f;
    float _insetBottom = 0.0f;
    State _brightState = State::NORMAL;
    RenderingType _renderingType = RenderingType::SLICE;
};

} // namespace kite::ui
