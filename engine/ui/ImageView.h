#pragma once

#include "2d/BlendProtocol.h"
#include "ui/ResourceData.h"
#include "ui/Widget.h"

#include <string>

namespace kite {

class SpriteFrame;

namespace ui {

class Scale9Sprite;

// One image through a nine-slice sprite, stretched over the content size
// or sliced by cap insets. By default it takes the image's size.
class ImageView : public Widget, public BlendProtocol {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::FILE);
    static Ref* createInstance();

    std::string getDescription() const override { return "ImageView"; }
    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::FILE);

    // An empty name changes nothing.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::FILE);
    void loadTexture(SpriteFrame* spriteFrame);
    // Crops the image; ignored while nine-slice scaling is on.
    void setTextureRect(const Rect& rect);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    ResourceData getRenderFile() const { return {static_cast<int>(_imageTexType), _textureFile}; }

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _imageTextureSize; }

protected:
    ImageView() = default;
    ~ImageView() override = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    // After the renderer took a new image: its size becomes the widget's
    // natural size.
    void setupTexture();

private:
    friend class Node;

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer = nullptr;
    TextureResType _imageTexType = TextureResType::FILE;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
    std::string _textureFile;
};

} // namespace ui
} // namespace kite
