/*
 * Draws the quads of a texture atlas with one textured, coloured quad command. Initialisation
 * creates the atlas, derives the blending from the texture and computes how many cells fit in the
 * image; each draw then updates the shader inputs and queues the node's own command. The colour
 * the caller set is kept apart from the colour shown, because with the opacity flag on the shown
 * colour also depends on the opacity. Changes of colour, opacity and flag all end in setColor,
 * which derives the shown colour anew.
 */
#include "2d/AtlasNode.h"

#include "2d/QuadColor.h"
#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"

#include <new>

namespace kite {

AtlasNode::AtlasNode()
{
    _programState = new (std::nothrow) backend::ProgramState(backend::BuiltinShaders::textureColorVertex,
                                                             backend::BuiltinShaders::textureColorFragment);
    PipelineDescriptor& pipeline = _quadCommand.getPipelineDescriptor();
    pipeline.programState = _programState;
    // Without a program state the node can still be created, and draw then does nothing. The
    // uniform locations are looked up once here and reused by each draw.
    if (_programState) {
        _mvpMatrixLocation = _programState->getUniformLocation("u_MVPMatrix");
        _textureLocation = _programState->getUniformLocation("u_texture");
        setQuadVertexAttributes(pipeline.vertexLayout, _programState);
    }
}

AtlasNode::~AtlasNode()
{
    releaseAndClear(_textureAtlas);
    releaseAndClear(_programState);
}

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    auto* node = new (std::nothrow) AtlasNode;
    if (!node) {
        return nullptr;
    }
    if (!node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        // The node has not been handed to the autorelease pool yet, so it is deleted directly.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A missing cache or an image that did not load arrives as a null texture, which
    // initWithTexture answers with false.
    return initWithTexture(cache ? cache->addImage(tile) : nullptr, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    if (!texture || tileWidth <= 0 || tileHeight <= 0) {
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    // With the flag on, getColor returns this white, so setOpacityModifyRGB, called through
    // updateBlendFunc, picks it up and applies it under the texture's own setting.
    _baseColor = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    auto* atlas = new (std::nothrow) TextureAtlas;
    if (!atlas || !atlas->initWithTexture(texture, itemsToRender)) {
        if (atlas) {
            atlas->release();
        }
        return false;
    }
    // The old atlas is given up only once the new one is initialised. The reference from new
    // becomes the node's, so no retain is needed.
    releaseAndClear(_textureAtlas);
    _textureAtlas = atlas;

    // This and calculateMaxItems reach the texture through the atlas, so they have to follow the
    // assignment above.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    return true;
}

void AtlasNode::calculateMaxItems()
{
    Texture2D* texture = _textureAtlas->getTexture();
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // The cast drops cells that fit only in part: an image 100 wide with cells 32 wide has 3 items
    // per row.
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

void AtlasNode::updateBlendFunc()
{
    const bool premultiplied = getTexture() && getTexture()->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(premultiplied);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0 || !_programState) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    _programState->setTexture(_textureLocation, 0, texture->getBackendTexture());
    // Only the projection goes into the uniform; the node's transform travels with the command.
    // The number of quads sent is _quadsToDraw, not the atlas's total.
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    _programState->setUniform(_mvpMatrixLocation, projection.m, sizeof projection.m);
    _quadCommand.init(getGlobalZOrder(), texture, _blendFunc, _textureAtlas->getQuads(),
                      static_cast<std::size_t>(_quadsToDraw), transform, flags);
    renderer->addCommand(&_quadCommand);
}

const Color3B& AtlasNode::getColor() const
{
    // With the flag on, Node holds the colour already adjusted for opacity, so the one the caller
    // set has to come from _baseColor.
    return _isOpacityModifyRGB ? _baseColor : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color)
{
    _baseColor = color;
    const Color4B shown = quadColor(color, getDisplayedOpacity(), _isOpacityModifyRGB);
    Node::setColor(Color3B(shown.r, shown.g, shown.b));
}

void AtlasNode::setOpacity(uint8_t opacity)
{
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) {
        // Node has the new opacity by now. Starting from the base colour keeps repeated opacity
        // changes from piling up in the shown colour.
        setColor(_baseColor);
    }
}

void AtlasNode::setOpacityModifyRGB(bool modify)
{
    // The colour is read before the flag changes, because getColor chooses its source by the flag.
    const Color3B color = getColor();
    _isOpacityModifyRGB = modify;
    setColor(color);
}

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (_textureAtlas) {
        // The atlas gets the texture first, since updateBlendFunc reads it back through
        // getTexture.
        _textureAtlas->setTexture(texture);
    }
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    // Only the atlas is exchanged: blend function, item counts and number of quads to draw stay as
    // they were and are the caller's to update.
    assignRetained(_textureAtlas, textureAtlas);
}

} // namespace kite
