#pragma once

#include "2d/BlendProtocol.h"
#include "2d/Node.h"
#include "renderer/QuadCommand.h"
#include "renderer/backend/Types.h"

#include <cstdint>
#include <string>

namespace kite {

class Texture2D;
class TextureAtlas;

// A node that draws the quads of one texture atlas with one quad command.
// The image is a grid of equal cells ("items"); subclasses fill the quads
// from the cells in updateAtlasValues.
class AtlasNode : public Node, public TextureProtocol {
public:
    // Null when the image cannot be loaded or a cell has no area.
    static AtlasNode* create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);

    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    // False for a null texture or a cell whose width or height is not
    // positive (there would be no grid to cut).
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    virtual void updateAtlasValues() {}
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Measure the image in pixels instead of points from the next cell
    // computation on.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    void setTextureAtlas(TextureAtlas* textureAtlas);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setQuadsToDraw(int64_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    int64_t getQuadsToDraw() const { return _quadsToDraw; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    const QuadCommand& getQuadCommand() const { return _quadCommand; }

protected:
    friend class Node;

    AtlasNode();
    ~AtlasNode() override;

    // Blend function and opacity flag from the texture's premultiplication.
    void updateBlendFunc();
    void calculateMaxItems();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _baseColor = Color3B::BLACK;
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    int64_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;

private:
    QuadCommand _quadCommand;
    backend::ProgramState* _programState = nullptr;
    backend::UniformLocation _mvpMatrixLocation;
    backend::UniformLocation _textureLocation;
};

} // namespace kite
