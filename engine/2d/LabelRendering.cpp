// How a label draws: the shader pair by label type and effect, one quad
// command for plain bitmap and character-map labels or up to three custom
// commands per page (shadow, outline, text), the system-font sprites, the
// blend rule and how colour and opacity reach the quads.
#include "2d/Camera.h"
#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "2d/LabelDensity.h"
#include "2d/QuadColor.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"

#include <cmath>
#include <limits>
#include <new>

namespace kite {

namespace {

// Bits tested in the flags that visit gets from processParentFlags and hands on to draw.
constexpr uint32_t kLabelTransformDirty = 1;
constexpr uint32_t kContentSizeDirty = 2;
// Values of u_effectType, one for each pass of an outlined label. They are sent by address.
constexpr int kEffectText = 0;
constexpr int kEffectOutline = 1;
constexpr int kEffectShadow = 2;

// A system-font text drawn into a bitmap at the density and shown at its
// inverse: as sharp on the screen as the TrueType glyphs, its size in
// points unchanged.
Sprite* systemFontSprite(const std::string& text, const FontDefinition& fontDef, float density)
{
    FontDefinition dense = fontDef;
    // The size is rounded to a whole number: 15 at a density of 1.5 is 22.5 and becomes 23. The
    // box and the stroke scale by the same density, so the text wraps in proportion.
    dense.fontSize = static_cast<int>(std::lround(static_cast<float>(fontDef.fontSize) * density));
    dense.dimensions = Size(fontDef.dimensions.width * density, fontDef.dimensions.height * density);
    dense.strokeSize = fontDef.strokeSize * density;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return nullptr;
    }
    texture->initWithString(text.c_str(), dense);
    Sprite* sprite = Sprite::createWithTexture(texture);
    // The sprite keeps the texture alive from here on, so the reference from new is given up; if
    // no sprite was made, this frees the texture.
    texture->release();
    if (sprite) {
        sprite->setScale(1.0f / density);
    }
    return sprite;
}

// A command without a program state is passed over, so the drawing code can set uniforms without
// checking each one.
void setUniform(backend::ProgramState* state, const backend::UniformLocation& location, const void* data,
                std::size_t size)
{
    if (state) {
        state->setUniform(location, data, size);
    }
}

void setColorUniform(backend::ProgramState* state, const backend::UniformLocation& location, const Color4F& color)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    setUniform(state, location, values, sizeof values);
}

// The colour texture goes to unit 0. Unit 1 is set only for a texture that carries its alpha in a
// second one.
void setTextures(backend::ProgramState* state, const backend::UniformLocation& textureLocation,
                 const backend::UniformLocation& alphaLocation, Texture2D* texture)
{
    if (!state || !texture) {
        return;
    }
    state->setTexture(textureLocation, 0, texture->getBackendTexture());
    if (Texture2D* alpha = texture->getAlphaTexture(); alpha && alpha->getBackendTexture()) {
        state->setTexture(alphaLocation, 1, alpha->getBackendTexture());
    }
}

} // namespace

// Each quad is drawn as two indexed triangles, matching the six indices per quad that updateBuffer
// uploads.
Label::BatchCommand::BatchCommand()
{
    for (CustomCommand* command : getCommandArray()) {
        command->setDrawType(CustomCommand::DrawType::ELEMENT);
        command->setPrimitiveType(backend::PrimitiveType::TRIANGLE);
    }
}

// The program states are the clones made by setProgramState, which the commands own.
Label::BatchCommand::~BatchCommand()
{
    for (CustomCommand* command : getCommandArray()) {
        releaseAndClear(command->getPipelineDescriptor().programState);
    }
}

// Gives each command its own clone. The shadow, outline and text passes set different values for
// the same uniforms within one frame, and with a shared state the last value set would reach all
// of them.
void Label::BatchCommand::setProgramState(backend::ProgramState* state)
{
    for (CustomCommand* command : getCommandArray()) {
        backend::ProgramState*& held = command->getPipelineDescriptor().programState;
        releaseAndClear(held);
        held = state ? state->clone() : nullptr;
    }
}

void Label::setVertexLayout(PipelineDescriptor& pipeline)
{
    setQuadVertexAttributes(pipeline.vertexLayout, _programState);
}

// The locations are looked up once in _programState and then used on its clones too, so they must
// be fetched again whenever the program state is replaced.
void Label::updateUniformLocations()
{
    if (!_programState) {
        return;
    }
    _mvpMatrixLocation = _programState->getUniformLocation("u_MVPMatrix");
    _textureLocation = _programState->getUniformLocation("u_texture");
    _alphaTextureLocation = _programState->getUniformLocation("u_texture1");
    _textColorLocation = _programState->getUniformLocation("u_textColor");
    _effectColorLocation = _programState->getUniformLocation("u_effectColor");
    _effectTypeLocation = _programState->getUniformLocation("u_effectType");
}

// Has to run after each change of _programState. The batch commands get new clones, but the quad
// command borrows the pointer without retaining it and would otherwise go on pointing at the old
// state.
void Label::updateBatchCommandProgramStates()
{
    updateUniformLocations();
    for (BatchCommand* batch : _batchCommands) {
        batch->setProgramState(_programState);
        for (CustomCommand* command : batch->getCommandArray()) {
            setVertexLayout(command->getPipelineDescriptor());
        }
    }
    setVertexLayout(_quadCommand.getPipelineDescriptor());
    _quadCommand.getPipelineDescriptor().programState = _programState;
}

void Label::setProgramState(backend::ProgramState* programState)
{
    assignRetained(_programState, programState);
    updateBatchCommandProgramStates();
}

// Chooses the fragment shader and replaces the program state. Bitmap fonts and character maps take
// the plain shader whatever the effect; for the others the effect decides, and an effect not named
// here leaves the present program state in use.
void Label::updateShaderProgram()
{
    // The first page decides for the whole label whether the shader reads a separate alpha
    // texture.
    const bool firstPageHasAlpha =
        _fontAtlas && _fontAtlas->getTexture(0) && _fontAtlas->getTexture(0)->getAlphaTexture() != nullptr;
    const char* plain =
        firstPageHasAlpha ? backend::BuiltinShaders::etc1AlphaFragment : backend::BuiltinShaders::textureColorFragment;
    const char* fragment = nullptr;
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) {
        fragment = plain;
    } else {
        switch (_currLabelEffect) {
        case LabelEffect::NORMAL:
            // The distance field is asked for first, so it wins when both flags are set.
            fragment = _useDistanceField ? backend::BuiltinShaders::labelDistanceFieldFragment
                       : _useA8Shader    ? backend::BuiltinShaders::labelNormalFragment
                                         : plain;
            break;
        case LabelEffect::OUTLINE:
            fragment = backend::BuiltinShaders::labelOutlineFragment;
            break;
        case LabelEffect::GLOW:
            fragment = backend::BuiltinShaders::labelDistanceFieldGlowFragment;
            break;
        default:
            return;
        }
    }
    releaseAndClear(_programState);
    // The new state's first reference belongs to the label and is released when the next one
    // replaces it.
    _programState = new (std::nothrow) backend::ProgramState(backend::BuiltinShaders::textureColorVertex, fragment);
    updateBatchCommandProgramStates();
}

// Derives the blending of each command from _blendFunc. Only ALPHA_NON_PREMULTIPLIED multiplies by
// the source alpha while blending; any other function is drawn as premultiplied, with a source
// factor of ONE.
void Label::updateBlendState()
{
    const bool straight = _blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // The quad colours must agree with the factors: premultiplied blending needs the opacity
    // already multiplied into them. This can rewrite the quads, so draw calls it before they are
    // uploaded or handed to a command.
    setOpacityModifyRGB(!straight);
    backend::BlendDescriptor blend;
    blend.blendEnabled = true;
    blend.sourceRGBBlendFactor = blend.sourceAlphaBlendFactor =
        straight ? backend::BlendFactor::SRC_ALPHA : backend::BlendFactor::ONE;
    blend.destinationRGBBlendFactor = blend.destinationAlphaBlendFactor = backend::BlendFactor::ONE_MINUS_SRC_ALPHA;
    for (BatchCommand* batch : _batchCommands) {
        for (CustomCommand* command : batch->getCommandArray()) {
            command->getPipelineDescriptor().blendDescriptor = blend;
        }
    }
    _quadCommand.getPipelineDescriptor().blendDescriptor = blend;
}

// Copies the page's quads into the command's own buffers. The buffers are made anew only when the
// quads outgrow them, so a shorter text reuses them, and the draw range is set to the present
// count: 10 quads draw 60 indices.
void Label::updateBuffer(TextureAtlas* textureAtlas, CustomCommand& command)
{
    const auto quads = static_cast<std::size_t>(textureAtlas->getTotalQuads());
    if (quads > command.getVertexCapacity()) {
        // One element is a whole quad of four vertices, which is why the capacity can be compared
        // with the quad count.
        command.createVertexBuffer(sizeof(V3F_C4B_T2F_Quad), quads, backend::BufferUsage::DYNAMIC);
        command.createIndexBuffer(backend::IndexFormat::UINT16, quads * 6, backend::BufferUsage::DYNAMIC);
    }
    command.updateVertexBuffer(textureAtlas->getQuads(), quads * sizeof(V3F_C4B_T2F_Quad));
    command.updateIndexBuffer(textureAtlas->getIndices(), quads * 6 * sizeof(uint16_t));
    command.setIndexDrawInfo(0, quads * 6);
}

// Fills one page's commands and queues them from back to front: shadow, outline, text. The order
// of the addCommand calls puts the shadow beneath the text, as the passes share one global z.
void Label::updateEffectUniforms(BatchCommand& batch, TextureAtlas* textureAtlas, Renderer* renderer)
{
    // The text's vertices are uploaded first, while the quads still hold the label's own colours;
    // the bitmap shadow below recolours the quads for a while.
    updateBuffer(textureAtlas, batch.textCommand);
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    backend::ProgramState* shadowState = batch.shadowCommand.getPipelineDescriptor().programState;
    if (_shadowEnabled) {
        updateBuffer(textureAtlas, batch.shadowCommand);
        // The shadow has its own matrix, built from the transform that visit computed with the
        // shadow offset.
        const Mat4 shadowMVP = projection * _shadowTransform;
        setUniform(shadowState, _mvpMatrixLocation, shadowMVP.m, sizeof shadowMVP.m);
    }
    const float globalZ = getGlobalZOrder();
    // These types carry their colour in the vertices and not in a uniform, so their shadow needs
    // recoloured quads.
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) {
        if (_shadowEnabled) {
            const uint8_t opacity = getDisplayedOpacity();
            const Color3B color = getDisplayedColor();
            // The shadow pass draws the same quads in the shadow colour.
            setDisplayedOpacity(static_cast<uint8_t>(opacity * _shadowColor4F.a));
            setDisplayedColor(Color3B(static_cast<uint8_t>(_shadowColor4F.r * 255),
                                      static_cast<uint8_t>(_shadowColor4F.g * 255),
                                      static_cast<uint8_t>(_shadowColor4F.b * 255)));
            updateColor();
            // The buffer filled above holds the text's colours and is overwritten with the
            // shadow's.
            batch.shadowCommand.updateVertexBuffer(textureAtlas->getQuads(),
                                                   static_cast<std::size_t>(textureAtlas->getTotalQuads()) *
                                                       sizeof(V3F_C4B_T2F_Quad));
            batch.shadowCommand.init(globalZ);
            renderer->addCommand(&batch.shadowCommand);
            // The displayed values are only borrowed for the shadow. Putting them back and
            // recolouring leaves the quads as the next frame and the handed-out letters expect
            // them.
            setDisplayedOpacity(opacity);
            setDisplayedColor(color);
            updateColor();
        }
    } else {
        backend::ProgramState* textState = batch.textCommand.getPipelineDescriptor().programState;
        switch (_currLabelEffect) {
        case LabelEffect::NORMAL:
            if (_shadowEnabled) {
                // This replaces the text colour that draw has set on every command of the page.
                setColorUniform(shadowState, _textColorLocation, _shadowColor4F);
                batch.shadowCommand.init(globalZ);
                renderer->addCommand(&batch.shadowCommand);
            }
            break;
        case LabelEffect::GLOW:
            if (_shadowEnabled) {
                // A glowing text mixes two colours, so both are set to the shadow's to give a
                // shadow of one colour.
                setColorUniform(shadowState, _textColorLocation, _shadowColor4F);
                setColorUniform(shadowState, _effectColorLocation, _shadowColor4F);
                batch.shadowCommand.init(globalZ);
                renderer->addCommand(&batch.shadowCommand);
            }
            setColorUniform(textState, _effectColorLocation, _effectColorF);
            break;
        // An outlined text takes up to three passes over the same quads with one shader, told
        // apart by u_effectType. The outline gets its own pass before the text, so that it lies
        // below the letters.
        case LabelEffect::OUTLINE: {
            if (_shadowEnabled) {
                setColorUniform(shadowState, _effectColorLocation, _shadowColor4F);
                setUniform(shadowState, _effectTypeLocation, &kEffectShadow, sizeof kEffectShadow);
                batch.shadowCommand.init(globalZ);
                renderer->addCommand(&batch.shadowCommand);
            }
            backend::ProgramState* outlineState = batch.outlineCommand.getPipelineDescriptor().programState;
            updateBuffer(textureAtlas, batch.outlineCommand);
            setColorUniform(outlineState, _effectColorLocation, _effectColorF);
            setUniform(outlineState, _effectTypeLocation, &kEffectOutline, sizeof kEffectOutline);
            batch.outlineCommand.init(globalZ);
            renderer->addCommand(&batch.outlineCommand);
            setColorUniform(textState, _effectColorLocation, _effectColorF);
            setUniform(textState, _effectTypeLocation, &kEffectText, sizeof kEffectText);
            break;
        }
        default:
            break;
        }
    }
    batch.textCommand.init(globalZ);
    renderer->addCommand(&batch.textCommand);
}

// Queues the label's glyphs. A bitmap or character-map label without a shadow goes out as one quad
// command; the others use a set of custom commands for each page.
void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_batchNodes.empty() || _lengthOfString <= 0) {
        return;
    }
    // The visibility test is repeated only when its result can have changed: under a camera other
    // than the default one, after the label moved or after the camera did. Otherwise the last
    // result stands. Without a visiting camera the label counts as visible.
    const Camera* visiting = Camera::getVisitingCamera();
    if (!visiting) {
        _insideBounds = true;
    } else if (visiting != Camera::getDefaultCamera() || (flags & kLabelTransformDirty) != 0 ||
               visiting->isViewProjectionUpdated()) {
        _insideBounds = renderer->checkVisibility(transform, Node::getContentSize());
    }
    if (!_insideBounds) {
        return;
    }
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);

    if (!_shadowEnabled && (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP)) {
        updateBlendState();
        // Letters that were moved write their quads now, before the atlas is handed to the
        // command.
        for (auto& entry : _letters) {
            entry.second->updateTransform();
        }
        TextureAtlas* atlas = _batchNodes.at(0)->getTextureAtlas();
        if (atlas->getTotalQuads() > 0 && _programState) {
            Texture2D* texture = atlas->getTexture();
            // The quad command receives the transform separately, so this uniform holds the
            // projection alone; the custom commands below get the full product.
            _programState->setUniform(_mvpMatrixLocation, projection.m, sizeof projection.m);
            setTextures(_programState, _textureLocation, _alphaTextureLocation, texture);
            _quadCommand.init(getGlobalZOrder(), texture, _blendFunc, atlas->getQuads(),
                              static_cast<std::size_t>(atlas->getTotalQuads()), transform, flags);
            renderer->addCommand(&_quadCommand);
        }
        return;
    }

    const Mat4 mvp = projection * transform;
    for (auto& entry : _letters) {
        entry.second->updateTransform();
    }
    // Keeps one set of commands per page. New sets have no program state yet, so
    // updateShaderProgram has to follow to give them their clones and vertex layouts.
    if (_batchCommands.size() != static_cast<size_t>(_batchNodes.size())) {
        while (_batchCommands.size() > static_cast<size_t>(_batchNodes.size())) {
            delete _batchCommands.back();
            _batchCommands.pop_back();
        }
        while (_batchCommands.size() < static_cast<size_t>(_batchNodes.size())) {
            _batchCommands.push_back(new BatchCommand);
        }
        updateShaderProgram();
    }
    // Called after the sets were matched to the pages, so that new commands get their blending
    // too.
    updateBlendState();
    for (size_t page = 0; page < _batchCommands.size(); ++page) {
        TextureAtlas* atlas = _batchNodes.at(static_cast<int64_t>(page))->getTextureAtlas();
        if (atlas->getTotalQuads() <= 0) {
            break;
        }
        BatchCommand& batch = *_batchCommands[page];
        // The text colour and textures go to all three commands first; updateEffectUniforms then
        // changes what the shadow and outline need.
        for (CustomCommand* command : batch.getCommandArray()) {
            backend::ProgramState* state = command->getPipelineDescriptor().programState;
            setColorUniform(state, _textColorLocation, _textColorF);
            setTextures(state, _textureLocation, _alphaTextureLocation, atlas->getTexture());
        }
        // The shadow command is left out, as updateEffectUniforms gives it a matrix of its own.
        for (CustomCommand* command : {&batch.textCommand, &batch.outlineCommand}) {
            setUniform(command->getPipelineDescriptor().programState, _mvpMatrixLocation, mvp.m, sizeof mvp.m);
        }
        updateEffectUniforms(batch, atlas, renderer);
    }
}

void Label::setQuadColors(const Color4B& color)
{
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
            setQuadColor(quads[i], color);
        }
    }
}

void Label::updateColor()
{
    if (_batchNodes.empty()) {
        return;
    }
    setQuadColors(quadColor(getDisplayedColor(), getDisplayedOpacity(), _isOpacityModifyRGB));
    // A letter handed out keeps its own colour and visibility, also over a
    // re-layout.
    for (auto& entry : _letters) {
        entry.second->updateColor();
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    const Color3B& displayed = getDisplayedColor();
    // These two sprites are not children of the label, so the colour has to be passed on by hand.
    // The same goes for their opacity, camera mask and global z.
    for (Sprite* sprite : {_textSprite, _shadowNode}) {
        if (sprite) {
            sprite->updateDisplayedColor(displayed);
        }
    }
    for (auto& entry : _letters) {
        entry.second->updateDisplayedColor(displayed);
    }
    if (_underlineNode) {
        // The lines carry the colour in their vertices.
        markContentDirty();
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    const uint8_t displayed = getDisplayedOpacity();
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(displayed);
        // A shadow sprite exists only beside a text sprite: it is made after it, and updateContent
        // releases both together.
        if (_shadowNode) {
            _shadowNode->updateDisplayedOpacity(displayed);
        }
    }
    for (auto& entry : _letters) {
        entry.second->updateDisplayedOpacity(displayed);
    }
}

void Label::setOpacityModifyRGB(bool modify)
{
    // updateBlendState calls this in each draw, so the quads are recoloured only when the setting
    // really changes.
    if (modify != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = modify;
        updateColor();
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    for (Sprite* sprite : {_textSprite, _shadowNode}) {
        if (sprite) {
            sprite->setCameraMask(mask, applyChildren);
        }
    }
}

void Label::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    if (_textSprite) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode) {
            _shadowNode->setGlobalZOrder(globalZOrder);
        }
    }
}

// Describes the text for the system's font drawing. Shadow and stroke are off because the label
// draws its shadow as a second sprite. The atlas's font name, when there is one, takes precedence
// over _systemFont, and the size loses its fraction: 18.9 becomes 18.
FontDefinition Label::getFontDefinition() const
{
    FontDefinition definition;
    definition.fontName = _systemFont;
    if (_fontAtlas && !_fontAtlas->getFontName().empty()) {
        definition.fontName = _fontAtlas->getFontName();
    }
    definition.fontSize = static_cast<int>(_systemFontSize);
    definition.alignment = _hAlignment;
    definition.vertAlignment = _vAlignment;
    definition.dimensions = Size(_labelWidth, _labelHeight);
    definition.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition.fontAlpha = _textColor.a;
    definition.shadowEnabled = false;
    definition.enableWrap = _enableWrap;
    definition.overflow = static_cast<int>(_overflow);
    definition.strokeEnabled = false;
    return definition;
}

// Draws the whole text into one sprite and takes the label's size from it. Without a sprite the
// size becomes zero, and no shadow is made either.
void Label::createSpriteForSystemFont(const FontDefinition& fontDef)
{
    _currentLabelType = LabelType::STRING_TEXTURE;
    // The density is remembered so that visit can notice a change and have the bitmap drawn again.
    _glyphDensity = labelGlyphDensity();
    _textSprite = systemFontSprite(_utf8Text, fontDef, _glyphDensity);
    if (!_textSprite) {
        Node::setContentSize(Size::ZERO);
        return;
    }
    _textSprite->setCameraMask(getCameraMask(), true);
    _textSprite->setGlobalZOrder(getGlobalZOrder());
    _textSprite->setAnchorPoint(Vec2::ZERO);
    const Size drawn = _textSprite->getContentSize();
    // The sprite's size is that of the dense bitmap: 200 wide at a density of 2 makes the label
    // 100 wide.
    Node::setContentSize(Size(drawn.width / _glyphDensity, drawn.height / _glyphDensity));
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    // The factory returns an autoreleased sprite. This reference keeps it until updateContent
    // releases it.
    _textSprite->retain();
    _textSprite->updateDisplayedColor(getDisplayedColor());
    _textSprite->updateDisplayedOpacity(getDisplayedOpacity());
}

void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDef)
{
    if (!_textSprite) {
        return;
    }
    // A shadow that would look exactly like the text shares its texture, which saves drawing a
    // second bitmap. Any difference in colour or opacity needs a bitmap of its own, with fill and
    // stroke both in the shadow's colour.
    if (!fontDef.strokeEnabled && fontDef.fontFillColor == _shadowColor3B && fontDef.fontAlpha == _shadowOpacity) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowDef = fontDef;
        shadowDef.fontFillColor = _shadowColor3B;
        shadowDef.fontAlpha = _shadowOpacity;
        shadowDef.strokeColor = _shadowColor3B;
        shadowDef.strokeAlpha = _shadowOpacity;
        _shadowNode = systemFontSprite(_utf8Text, shadowDef, _glyphDensity);
    }
    if (!_shadowNode) {
        return;
    }
    // A sprite made from the shared texture has no scale of its own yet, so both cases take the
    // text's inverse density.
    _shadowNode->setScale(_textSprite->getScale());
    if (_blendFuncDirty) {
        _shadowNode->setBlendFunc(_blendFunc);
    }
    _shadowNode->setCameraMask(getCameraMask(), true);
    _shadowNode->setGlobalZOrder(getGlobalZOrder());
    _shadowNode->setAnchorPoint(Vec2::ZERO);
    // Both sprites are anchored at their lower left corner, so this position is the shadow's
    // offset from the text.
    _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
    _shadowNode->retain();
    _shadowNode->updateDisplayedColor(getDisplayedColor());
    _shadowNode->updateDisplayedOpacity(getDisplayedOpacity());
}

// The shadow is visited first so that the text covers it.
void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags)
{
    if (_shadowNode) {
        _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    }
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

// Draws the label's own content and notes which pixels it covered. Bitmap sprites are visited
// whatever visibleByCamera says; glyphs are drawn only when it is set and there is text.
void Label::drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags)
{
    if (_textSprite) {
        drawTextSprite(renderer, flags);
        // The bitmap's sprites say where they drew; the label's own mark
        // covers both, as they are made anew with each text.
        Rect area;
        for (const Sprite* sprite : {_textSprite, _shadowNode}) {
            if (sprite && sprite->isVisible() && sprite->drawnArea()) {
                area = Rect::uniteAreas(area, *sprite->drawnArea());
            }
        }
        noteDrawnPixels(area, false);
    } else if (visibleByCamera && !_utf8Text.empty()) {
        draw(renderer, _modelViewTransform, flags);
        // quadsArea has to follow draw, which brings _insideBounds and the quads of moved letters
        // up to date.
        noteDrawnPixels(quadsArea(), false);
    } else {
        noteDrewNothing();
    }
}

// Finds the box around the quads of the label and joins it with the shadow's. An empty rectangle
// means that nothing was drawn; no value means that the area could not be told.
std::optional<Rect> Label::quadsArea() const
{
    if (!_insideBounds) {
        return Rect();
    }
    // The limits start inside out, so the first corner replaces all four. If left is still greater
    // than right afterwards, there were no quads.
    float left = std::numeric_limits<float>::max();
    float bottom = left;
    float right = -left;
    float top = -left;
    for (const SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
            // All four corners count, because a handed-out letter can be rotated or flipped and
            // its lower left corner need not be the smallest.
            for (const V3F_C4B_T2F* corner : {&quads[i].tl, &quads[i].bl, &quads[i].tr, &quads[i].br}) {
                left = std::min(left, corner->vertices.x);
                right = std::max(right, corner->vertices.x);
                bottom = std::min(bottom, corner->vertices.y);
                top = std::max(top, corner->vertices.y);
            }
        }
    }
    if (left > right) {
        return Rect();
    }
    // Every pass draws the same quads: the text and outline where the label
    // is, the shadow where its offset puts it.
    const Rect local(left, bottom, right - left, top - bottom);
    std::optional<Rect> area = frameArea(_modelViewTransform, local);
    if (area && _shadowEnabled) {
        const std::optional<Rect> shadow = frameArea(_shadowTransform, local);
        // If the shadow's area is unknown the whole is unknown, as the text's part alone would be
        // too small.
        area = shadow ? std::optional<Rect>(Rect::uniteAreas(*area, *shadow)) : std::nullopt;
    }
    return area;
}

// Brings the content up to date, works out the transforms and then draws the label between its
// children. A hidden label, or one with neither text nor children, stops at once and keeps its
// pending changes.
void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible() || (_utf8Text.empty() && getChildrenCount() == 0)) {
        return;
    }
    // A system-font bitmap drawn for another screen is drawn again.
    if (_currentLabelType == LabelType::STRING_TEXTURE && _textSprite && _glyphDensity != labelGlyphDensity()) {
        _contentDirty = true;
    }
    uint32_t flags = 0;
    {
        // The label catches up with its own changes, which marked this frame.
        const Director::ChangesForThisFrame catchingUp;
        // The content comes before the flags, since a new layout can change the content size and
        // thereby the transform and the size flag.
        if (_systemFontDirty || _contentDirty) {
            updateContent();
        }
        flags = processParentFlags(parentTransform, parentFlags);
        // The shadow's transform is kept between frames and computed again only when the shadow
        // changed or the label moved or was resized.
        if (!_utf8Text.empty() && _shadowEnabled &&
            (_shadowDirty || (flags & (kLabelTransformDirty | kContentSizeDirty)) != 0)) {
            // The offset moves the label in its parent's space, as its
            // position does; moving the label there and back would mark
            // where it is drawn in every frame.
            Mat4 offset;
            Mat4::createTranslation(_shadowOffset.width, _shadowOffset.height, 0.0f, &offset);
            _shadowTransform = parentTransform * offset * getNodeToParentTransform();
            _shadowDirty = false;
        }
    }
    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Glyphs outside the camera's view with no children leave nothing to do. A bitmap label goes
    // on, as its sprites are visited on their own, and children can lie in view even when the
    // label does not.
    if (getChildrenCount() == 0 && !_textSprite && !visibleByCamera) {
        return;
    }
    const ModelViewScope scope(_modelViewTransform);
    if (getChildrenCount() == 0) {
        drawSelf(visibleByCamera, renderer, flags);
    } else {
        // Letters from getLetter are children as well, so such a label comes this way.
        // visitChildrenBehind returns the index at which it stopped, and after the label itself
        // the visit goes on from there.
        sortAllChildren();
        const int64_t front = visitChildrenBehind(getChildren(), renderer, flags);
        drawSelf(visibleByCamera, renderer, flags);
        visitChildrenFrom(getChildren(), front, renderer, flags);
    }
}

} // namespace kite
