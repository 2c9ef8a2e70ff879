#pragma once

#include "ui/ResourceData.h"
#include "ui/Widget.h"

#include <string>

namespace kite {

class SpriteFrame;

namespace ui {

class Scale9Sprite;

// A gauge: 0 to 100 percent of one bar image, growing from the left or the
// right edge. Without nine-slice scaling the image is cut to the fraction;
// with it the sliced image is sized to the fraction of the total length.
// A bar with no length yet (no image) stores percent changes and shows them
// once it has one.
class LoadingBar : public Widget {
public:
    enum class Direction : int32_t { LEFT = 0, RIGHT = 1 };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0);
    static Ref* createInstance();

    std::string getDescription() const override { return "LoadingBar"; }

    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::FILE);
    void loadTexture(SpriteFrame* spriteFrame);
    // Clamped to 0 .. 100; a percent that is not finite changes nothing.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    ResourceData getRenderFile() const { return {static_cast<int>(_renderBarTexType), _textureFile}; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }
    float getTotalLength() const { return _totalLength; }

protected:
    LoadingBar() = default;
    ~LoadingBar() override = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    void setupTexture();
    void updateProgressBar();
    void fitBarToSize();

private:
    friend class Node;

    // The anchor and position the direction asks for.
    void placeByDirection();
    // The full image back under the nine-slice insets.
    void applyInsetsToFullImage();

    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Scale9Sprite* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::FILE;
    Size _barRendererTextureSize;
    Rect _originalRect;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    bool _barRendererAdaptDirty = true;
    std::string _textureFile;
};

} // namespace ui
} // namespace kite
