/*
 * Draws a textured rectangle, nine-slice or polygon, either by itself or as one quad in a batch
 * node's atlas. Textures, frames and rects come in through setTexture, setSpriteFrame and
 * setTextureRect, which update the sizes, then the stretch factor, then the geometry. _renderMode
 * decides where that geometry lives: in _quad, in the heap arrays for slices, or in _polyInfo. A
 * sprite that renders itself hands its triangles to the renderer in draw. A batched one collects
 * dirty flags instead, and updateTransform later writes its quad to the atlas in batch space,
 * parents before children.
 */
#include "2d/Sprite.h"

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Camera.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "base/StringUtils.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kite {

namespace {

const char* const kWhiteTextureKey = "/cc_2x2_white_image";
// The visit's flag for a node whose transform changed this frame.
constexpr uint32_t kSpriteTransformDirty = 1;
// As a centre rect this means that the whole image stretches, so no slices are needed.
const Rect kWholeRect(0, 0, 1, 1);

// Two triangles a slice, rows from the bottom of the 4 x 4 grid.
constexpr std::array<unsigned short, 54> makeSliceIndices()
{
    // The 16 grid points are numbered row by row from the bottom left, so point b has its right
    // neighbour at b + 1 and the point above it at b + 4.
    std::array<unsigned short, 54> indices{};
    for (int k = 0; k < 9; ++k) {
        // The integer division skips the last point of each row, where no slice starts: k = 0, 1,
        // 2 give 0, 1, 2, then k = 3 gives 4 and k = 8 gives 10.
        const auto b = static_cast<unsigned short>(k * 4 / 3);
        const unsigned short six[6] = {static_cast<unsigned short>(b + 4), b,
                                       static_cast<unsigned short>(b + 5), static_cast<unsigned short>(b + 1),
                                       static_cast<unsigned short>(b + 5), b};
        for (int i = 0; i < 6; ++i) {
            indices[static_cast<std::size_t>(k * 6 + i)] = six[i];
        }
    }
    return indices;
}
constexpr std::array<unsigned short, 54> kSliceIndices = makeSliceIndices();

float nonNegative(float value)
{
    // A zero-sized sprite makes the stretch divisions 0 / 0, and the NaN must not reach the
    // vertices. std::max alone would not reliably remove it, because comparisons with NaN are
    // false.
    return std::isnan(value) ? 0.0f : std::max(value, 0.0f);
}

TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

} // namespace

Sprite::Sprite() = default;

template <typename Init>
Sprite* Sprite::createWith(Init init)
{
    // The sprite belongs to this function until init succeeds. A failed init deletes it directly,
    // as nothing else is meant to hold it yet, and a good one goes to the autorelease pool, so a
    // caller who wants to keep it must retain it.
    auto* sprite = new (std::nothrow) Sprite;
    if (!sprite) {
        return nullptr;
    }
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite::~Sprite()
{
    freeSlices();
    releaseAndClear(_texture);
    releaseAndClear(_spriteFrame);
}

Sprite* Sprite::create()
{
    return createNode<Sprite>();
}

Sprite* Sprite::create(const std::string& filename)
{
    return createWith([&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    return createWith([&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return createWith([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createWith([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame) {
        return nullptr;
    }
    return createWith([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

Sprite* Sprite::createWithPolygon(const PolygonInfo& info)
{
    return createWith([&](Sprite* s) { return s->initWithPolygon(info); });
}

bool Sprite::init()
{
    initWithTexture(nullptr, Rect());
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    // The whole texture in points. Without a texture the rect is empty, and setTexture puts the
    // white texture in its place.
    const Rect rect = texture ? Rect(Vec2(), texture->getContentSize()) : Rect();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    const bool result = Node::init();
    if (result) {
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2();
        _quad = V3F_C4B_T2F_Quad{};
        // White to begin with. setTexture below may replace these through updateColor, but only
        // when the premultiplied flag changes.
        for (V3F_C4B_T2F* corner : {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br}) {
            corner->colors = Color4B(255, 255, 255, 255);
        }
        // The texture comes before the rect because texture coordinates are fractions of the
        // texture's pixel size.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
    }
    // setBatchNode(nullptr) has just cleared both flags, so they are raised after it. A sprite
    // then added to a batch has its quad written at the first updateTransform.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame) {
        return false;
    }
    // The frame's texture and rect set up the basic state first. setSpriteFrame must follow,
    // because this call resets the size to the plain rect and would wipe out the untrimmed size,
    // polygon and centre rect that the frame brings.
    const bool result = initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated());
    setSpriteFrame(frame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    // The name is kept even if the lookup fails. A missing frame arrives as null and makes
    // initWithSpriteFrame return false.
    _fileName = name;
    _fileType = 1;
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

bool Sprite::initWithFile(const std::string& filename)
{
    if (filename.empty()) {
        return false;
    }
    _fileName = filename;
    Texture2D* texture = textureCache()->addImage(filename);
    return texture && initWithTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    if (filename.empty()) {
        return false;
    }
    _fileName = filename;
    Texture2D* texture = textureCache()->addImage(filename);
    return texture && initWithTexture(texture, rect);
}

bool Sprite::initWithPolygon(const PolygonInfo& info)
{
    Texture2D* texture = textureCache()->addImage(info.getFilename());
    // This resets the mode to QUAD and lays out the full texture, so the polygon can only be put
    // in place afterwards.
    if (!texture || !initWithTexture(texture)) {
        return false;
    }
    _polyInfo = info;
    _renderMode = RenderMode::POLYGON;
    markFrameChanged();
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The polygon's rect is in pixels and the content size in points: 200 pixels at a scale factor
    // of 2 make 100 points.
    Node::setContentSize(Size(info.getRect().size.width / scale, info.getRect().size.height / scale));
    return true;
}

std::string Sprite::getDescription() const
{
    // A batched sprite is drawn from the batch node's texture, which may differ from its own.
    const Texture2D* shown =
        _renderMode == RenderMode::QUAD_BATCHNODE && _batchNode ? _batchNode->getTexture() : _texture;
    const void* id = shown ? static_cast<const void*>(shown->getBackendTexture()) : nullptr;
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %p>", getTag(), id);
}

void Sprite::setTexture(const std::string& filename)
{
    Texture2D* texture = textureCache()->addImage(filename);
    setTexture(texture);
    // The offset belonged to the trimmed frame shown before. The new picture is used whole, so it
    // has none. It must be cleared before setTextureRect, which places the vertices with it.
    _unflippedOffsetPositionFromCenter = Vec2();
    Rect rect;
    if (texture) {
        rect.size = texture->getContentSize();
    }
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture)
{
    using namespace backend::BuiltinShaders;
    // Views set their textures again each frame: the same texture with the
    // program state made for it changes nothing.
    if (texture && texture == _texture && _programStateForTexture) {
        return;
    }
    if (!texture) {
        updateShaders(textureColorVertex, textureColorFragment);
        texture = textureCache()->getTextureForKey(kWhiteTextureKey);
        // The 2 x 2 picture takes 4 pixels of 4 bytes, hence 16 values. It is made when the cache
        // has none and found under its key after that.
        if (!texture) {
            const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255};
            auto* image = new (std::nothrow) Image;
            if (image) {
                if (image->initWithRawData(white, sizeof white, 2, 2, 8, false)) {
                    texture = textureCache()->addImage(image, kWhiteTextureKey);
                }
                // Gives up the reference from new, whether or not the cache could make a texture.
                image->release();
            }
        }
    } else {
        updateShaders(textureColorVertex, texture->hasAlphaTexture() ? etc1AlphaFragment : textureColorFragment);
    }
    // In batch mode _texture stays as it is, since the texture coordinates are worked out from the
    // atlas texture there.
    if (_renderMode != RenderMode::QUAD_BATCHNODE && _texture != texture) {
        markFrameChanged();
        assignRetained(_texture, texture);
        // Reads the premultiplied flag of _texture, so it must come after the assignment.
        updateBlendFunc();
    }
    // updateShaders ran while _texture was still the old one and bound that to the new program
    // state. This second call binds the right one.
    updateProgramStateTexture();
}

void Sprite::updateShaders(const char* vertexSource, const char* fragmentSource)
{
    auto* state = new (std::nothrow) backend::ProgramState(vertexSource, fragmentSource);
    setProgramState(state);
    // Set only after setProgramState, which clears the flag for every state it is given. A failed
    // allocation leaves it false, so the next setTexture tries again.
    _programStateForTexture = state != nullptr;
    if (state) {
        state->release();
    }
}

void Sprite::setProgramState(backend::ProgramState* programState)
{
    // Taken as foreign until updateShaders says otherwise.
    _programStateForTexture = false;
    if (programState != getProgramState()) {
        markFrameChanged();
        Node::setProgramState(programState);
    }
    backend::ProgramState* state = getProgramState();
    _trianglesCommand.getPipelineDescriptor().programState = state;
    // Locations belong to one program, so they are fetched again for the new state before the
    // texture and matrix calls below use them. Without a state they fall back to the default
    // value.
    _mvpMatrixLocation = state ? state->getUniformLocation("u_MVPMatrix") : backend::UniformLocation{};
    _textureLocation = state ? state->getUniformLocation("u_texture") : backend::UniformLocation{};
    _alphaTextureLocation = state ? state->getUniformLocation("u_texture1") : backend::UniformLocation{};
    setVertexLayout();
    updateProgramStateTexture();
    setMVPMatrixUniform();
}

void Sprite::setVertexLayout()
{
    // The offsets follow the vertex struct: three position floats fill bytes 0 to 11, the four
    // colour bytes 12 to 15, and the texture coordinates start at 16. A change to V3F_C4B_T2F must
    // be matched here.
    setVertexAttributes(_trianglesCommand.getPipelineDescriptor().vertexLayout, getProgramState(),
                        {{"a_position", backend::VertexFormat::FLOAT3, 0, false},
                         {"a_texCoord", backend::VertexFormat::FLOAT2, 16, false},
                         {"a_color", backend::VertexFormat::UBYTE4, 12, true}},
                        sizeof(V3F_C4B_T2F));
}

void Sprite::updateProgramStateTexture()
{
    backend::ProgramState* state = getProgramState();
    if (!state || !_texture || !_texture->getBackendTexture()) {
        return;
    }
    // The colour texture goes to unit 0 and a separate alpha texture, if there is one, to unit 1.
    // Without a usable backend texture the earlier binding stays.
    state->setTexture(_textureLocation, 0, _texture->getBackendTexture());
    Texture2D* alpha = _texture->getAlphaTexture();
    if (alpha && alpha->getBackendTexture()) {
        state->setTexture(_alphaTextureLocation, 1, alpha->getBackendTexture());
    }
}

void Sprite::setMVPMatrixUniform()
{
    backend::ProgramState* state = getProgramState();
    if (!state || _mvpMatrixLocation.location < 0) {
        return;
    }
    // Only the projection is set here. The sprite's own transform travels with the triangles
    // command, so the vertices stay in local space.
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    state->setUniform(_mvpMatrixLocation, projection.m, sizeof projection.m);
}

void Sprite::updateBlendFunc()
{
    _trianglesCommand.getPipelineDescriptor().blendDescriptor.blendEnabled = true;
    const bool premultiplied = _texture && _texture->hasPremultipliedAlpha();
    // Premultiplied pixels already contain their alpha, so blending must not multiply by it again.
    // The vertex colours have to follow the same convention, which is why setOpacityModifyRGB gets
    // the same flag.
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(premultiplied);
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

void Sprite::updateColor()
{
    const Color3B& displayed = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    Color4B color(displayed.r, displayed.g, displayed.b, opacity);
    // With premultiplied pixels, fading must darken the colour along with the alpha: red 200 at
    // opacity 128 becomes 200 * 128 / 255, cut to 100.
    if (_opacityModifyRGB) {
        const float factor = opacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    // The drawn triangles may be slice or polygon vertices outside _quad, so both are coloured.
    // updateSlices copies its colours from _quad, which must therefore stay current too.
    for (uint32_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        _polyInfo.triangles.verts[i].colors = color;
    }
    for (V3F_C4B_T2F* corner : {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br}) {
        corner->colors = color;
    }
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // With an atlas slot the new colour is sent at once. Without one there is nowhere to
        // write, and the dirty flag leaves it to updateTransform.
        if (_atlasIndex != INDEX_NOT_INITIALIZED) {
            _textureAtlas->updateQuad(_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    if (!rect.equals(_rect) || rotated != _rectRotated || !untrimmedSize.equals(_originalContentSize)) {
        markFrameChanged();
    }
    _rectRotated = rotated;
    // The Node version is called on purpose: the override would rebuild the geometry while
    // _originalContentSize and the rect still hold old values.
    Node::setContentSize(untrimmedSize);
    _originalContentSize = untrimmedSize;
    setVertexRect(rect);
    // The factor needs the sizes set above, and updatePoly needs the factor, so this order must
    // stay.
    updateStretchFactor();
    updatePoly();
}

void Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    updateStretchFactor();
    updatePoly();
}

void Sprite::updateStretchFactor()
{
    const Size& content = getContentSize();
    // Content of 200 on an original size of 100 gives a factor of 2. Polygon and batch modes leave
    // the factor alone.
    if (_renderMode == RenderMode::QUAD) {
        _stretchFactor = Vec2(nonNegative(content.width / _originalContentSize.width),
                              nonNegative(content.height / _originalContentSize.height));
    } else if (_renderMode == RenderMode::SLICE9) {
        const float w = _rect.size.width;
        const float h = _rect.size.height;
        const Rect& c = _centerRectNormalized;
        // The factor applies to the middle slice alone: what the content leaves after trimmed
        // margin and corners, divided by the middle's natural width. An untrimmed rect 100 wide
        // with its centre from 0.3 to 0.7, in content 200 wide, gives (200 - 30 - 30) / 40 = 3.5.
        // Content narrower than the corners gives a negative value, which is raised to 0.
        const float x = ((content.width - (_originalContentSize.width - w)) - w * c.origin.x -
                         w * (1 - c.origin.x - c.size.width)) /
                        (w * c.size.width);
        const float y = ((content.height - (_originalContentSize.height - h)) - h * c.origin.y -
                         h * (1 - c.origin.y - c.size.height)) /
                        (h * c.size.height);
        _stretchFactor = Vec2(nonNegative(x), nonNegative(y));
    }
}

void Sprite::updatePoly()
{
    // A polygon brings its own vertices and coordinates, and rebuilding from the rect would
    // overwrite them.
    if (_renderMode == RenderMode::POLYGON) {
        return;
    }
    if (_renderMode == RenderMode::SLICE9) {
        updateSlices();
        return;
    }
    const Size& content = getContentSize();
    const Rect vertices =
        _stretchEnabled ? Rect(0, 0, _rect.size.width * _stretchFactor.x, _rect.size.height * _stretchFactor.y)
                        : Rect((content.width - _originalContentSize.width) / 2,
                               (content.height - _originalContentSize.height) / 2, _rect.size.width, _rect.size.height);
    setTextureCoords(_rect, &_quad);
    setVertexCoords(vertices, &_quad);
    // Points the drawn triangles back at the quad, which also replaces slice arrays left over from
    // SLICE9.
    _polyInfo.setQuad(&_quad);
}

void Sprite::setTextureCoords(const Rect& rect)
{
    setTextureCoords(rect, &_quad);
}

void Sprite::setTextureCoords(const Rect& rectInPoints, V3F_C4B_T2F_Quad* quad)
{
    const Texture2D* texture =
        _renderMode == RenderMode::QUAD_BATCHNODE && _textureAtlas ? _textureAtlas->getTexture() : _texture;
    if (!texture) {
        return;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Rects are kept in points, while the texture is measured in pixels. The fractions come from
    // pixels: x 64 and width 32 at scale 1 in a texture 256 wide give 0.25 and 0.375.
    const Rect rect(rectInPoints.origin.x * scale, rectInPoints.origin.y * scale, rectInPoints.size.width * scale,
                    rectInPoints.size.height * scale);
    const float wide = static_cast<float>(texture->getPixelsWide());
    const float high = static_cast<float>(texture->getPixelsHigh());
    float rw = rect.size.width;
    float rh = rect.size.height;
    // The rect's size is given as seen on screen. A rotated picture lies on its side in the
    // texture, so its height is measured along the texture's x axis there.
    if (_rectRotated) {
        std::swap(rw, rh);
    }
    float left = rect.origin.x / wide;
    float right = (rect.origin.x + rw) / wide;
    float top = rect.origin.y / high;
    float bottom = (rect.origin.y + rh) / high;
    // A rotated rect runs its screen width down the texture.
    if (_rectRotated ? _flippedY : _flippedX) {
        std::swap(left, right);
    }
    if (_rectRotated ? _flippedX : _flippedY) {
        std::swap(top, bottom);
    }
    if (_rectRotated) {
        // Going right on screen moves from top to bottom in the texture, and going up moves from
        // left to right, which turns the picture upright.
        quad->bl.texCoords = {left, top};
        quad->br.texCoords = {left, bottom};
        quad->tl.texCoords = {right, top};
        quad->tr.texCoords = {right, bottom};
    } else {
        quad->bl.texCoords = {left, bottom};
        quad->br.texCoords = {right, bottom};
        quad->tl.texCoords = {left, top};
        quad->tr.texCoords = {right, top};
    }
}

void Sprite::setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* quad)
{
    Vec2 relative = _unflippedOffsetPositionFromCenter;
    if (_flippedX) {
        relative.x = -relative.x;
    }
    if (_flippedY) {
        relative.y = -relative.y;
    }
    // The distance from the content's corner to the visible rect. An untrimmed width of 100 with a
    // rect 60 wide and an offset of 5 gives 5 + 20 = 25, and flipped -5 + 20 = 15. It is stored
    // before the batch return below because updateTransform builds its corners from it.
    _offsetPosition = relative + Vec2((_originalContentSize.width - _rect.size.width) / 2,
                                      (_originalContentSize.height - _rect.size.height) / 2);
    if (_renderMode == RenderMode::QUAD) {
        _offsetPosition = Vec2(_offsetPosition.x * _stretchFactor.x, _offsetPosition.y * _stretchFactor.y);
    }
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // The batch node's updateTransform places the quad.
        setDirty(true);
        return;
    }
    const float x1 = _offsetPosition.x + rect.origin.x;
    const float y1 = _offsetPosition.y + rect.origin.y;
    const float x2 = x1 + rect.size.width;
    const float y2 = y1 + rect.size.height;
    quad->bl.vertices = Vec3(x1, y1, 0);
    quad->br.vertices = Vec3(x2, y1, 0);
    quad->tl.vertices = Vec3(x1, y2, 0);
    quad->tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setCenterRectNormalized(const Rect& rect)
{
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) {
        return;
    }
    // Callers measure from the top, vertices from the bottom, so y is turned over here: y 0.2 with
    // height 0.5 is stored as 1 - 0.2 - 0.5 = 0.3.
    const Rect bottomUp(rect.origin.x, 1 - rect.origin.y - rect.size.height, rect.size.width, rect.size.height);
    if (bottomUp.equals(_centerRectNormalized)) {
        return;
    }
    _centerRectNormalized = bottomUp;
    markFrameChanged();
    if (bottomUp.equals(kWholeRect)) {
        _renderMode = RenderMode::QUAD;
        // _polyInfo still points to these arrays until updatePoly below sets the quad again.
        // Nothing may touch the triangles in between, and updateColor, which writes through them,
        // must come last.
        freeSlices();
    } else if (_renderMode != RenderMode::SLICE9) {
        _renderMode = RenderMode::SLICE9;
        _trianglesVertex = new V3F_C4B_T2F[16];
        _trianglesIndex = new unsigned short[54];
        std::copy(kSliceIndices.begin(), kSliceIndices.end(), _trianglesIndex);
    }
    updateStretchFactor();
    updatePoly();
    updateColor();
}

void Sprite::freeSlices()
{
    delete[] _trianglesVertex;
    delete[] _trianglesIndex;
    // Cleared so that the destructor can call this again after a return to QUAD, as deleting null
    // does nothing.
    _trianglesVertex = nullptr;
    _trianglesIndex = nullptr;
}

Rect Sprite::getCenterRectNormalized() const
{
    const Rect& c = _centerRectNormalized;
    // The turn-over is its own inverse, so the same formula gives back the rect measured from the
    // top.
    return Rect(c.origin.x, 1 - c.origin.y - c.size.height, c.size.width, c.size.height);
}

void Sprite::setCenterRect(const Rect& rect)
{
    if ((_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) || _originalContentSize.equals(Size())) {
        return;
    }
    const float w = _rect.size.width;
    const float h = _rect.size.height;
    // Turns points within the texture rect into fractions: x 30 and width 40 in a rect 100 wide
    // become 0.3 and 0.4. _rect must therefore already be that of the picture shown.
    setCenterRectNormalized(Rect(rect.origin.x / w, rect.origin.y / h, rect.size.width / w, rect.size.height / h));
}

Rect Sprite::getCenterRect() const
{
    const Rect normalized = getCenterRectNormalized();
    const float w = _rect.size.width;
    const float h = _rect.size.height;
    return Rect(normalized.origin.x * w, normalized.origin.y * h, normalized.size.width * w,
                normalized.size.height * h);
}

void Sprite::setStretchEnabled(bool enabled)
{
    if (_stretchEnabled == enabled) {
        return;
    }
    // Set before the centre rect is reset, as that call may rebuild the geometry, which reads this
    // flag.
    _stretchEnabled = enabled;
    markFrameChanged();
    if (!enabled) {
        setCenterRectNormalized(kWholeRect);
    }
    // Needed even after the reset above, which returns early when the centre rect was already
    // whole.
    updateStretchFactor();
    updatePoly();
}

void Sprite::updateSlices()
{
    const Rect& c = _centerRectNormalized;
    const float cx1 = c.origin.x;
    const float cy1 = c.origin.y;
    const float cx2 = cx1 + c.size.width;
    const float cy2 = cy1 + c.size.height;
    const float W = _rect.size.width;
    const float H = _rect.size.height;

    // Texture slices, rows from the bottom.
    float p1 = cx1, q1 = cy1, p2 = cx2, q2 = cy2, w = W, h = H;
    if (_rectRotated) {
        // A rotated rect covers H by W in the texture, with screen x running down it. The cuts are
        // therefore exchanged, and those from x are counted from the other end: a centre from x
        // 0.2 to 0.7 becomes rows from 0.3 to 0.8, measured from the bottom.
        p1 = cy1, q1 = 1 - cx2, p2 = cy2, q2 = 1 - cx1, w = H, h = W;
    }
    const float w0 = w * p1, w1 = w * (p2 - p1), w2 = w * (1 - p2);
    const float h0 = h * q1, h1 = h * (q2 - q1), h2 = h * (1 - q2);
    const float tx0 = _rect.origin.x, tx1 = tx0 + w0, tx2 = tx1 + w1;
    // Texture y runs downwards, so the top row starts at the rect's origin and the bottom row
    // comes last.
    const float ty2 = _rect.origin.y, ty1 = ty2 + h2, ty0 = ty1 + h1;
    const Rect straight[9] = {{tx0, ty0, w0, h0}, {tx1, ty0, w1, h0}, {tx2, ty0, w2, h0},
                              {tx0, ty1, w0, h1}, {tx1, ty1, w1, h1}, {tx2, ty1, w2, h1},
                              {tx0, ty2, w0, h2}, {tx1, ty2, w1, h2}, {tx2, ty2, w2, h2}};
    // Still in screen order, from the bottom left. Widths and heights are given as seen on screen
    // because setTextureCoords swaps them for a rotated rect.
    const Rect turned[9] = {{tx0, ty2, h2, w0}, {tx0, ty1, h1, w0}, {tx0, ty0, h0, w0},
                            {tx1, ty2, h2, w1}, {tx1, ty1, h1, w1}, {tx1, ty0, h0, w1},
                            {tx2, ty2, h2, w2}, {tx2, ty1, h1, w2}, {tx2, ty0, h0, w2}};
    const Rect* textureSlices = _rectRotated ? turned : straight;

    // Vertex slices: the corners keep their size until the content is
    // smaller than both together.
    const Size& content = getContentSize();
    float a0 = W * cx1, a1 = W * c.size.width * _stretchFactor.x, a2 = W * (1 - cx2);
    float b0 = H * cy1, b1 = H * c.size.height * _stretchFactor.y, b2 = H * (1 - cy2);
    // The stretch factor is 0 by now, so only the corners are left to share the width: corners of
    // 30 and 30 in content 40 wide become 20 each.
    if (content.width < a0 + a2) {
        a0 = a2 = content.width / 2;
    }
    if (content.height < b0 + b2) {
        b0 = b2 = content.height / 2;
    }
    // When flipped, the columns are laid out from the other side. Widths of 20, 150 and 30 start
    // at 0, 20 and 170 normally, and at 180, 30 and 0 when flipped. setTextureCoords mirrors the
    // picture inside each slice to match.
    const float xs[3] = {_flippedX ? a2 + a1 : 0, _flippedX ? a2 : a0, _flippedX ? 0 : a0 + a1};
    const float ys[3] = {_flippedY ? b2 + b1 : 0, _flippedY ? b2 : b0, _flippedY ? 0 : b0 + b1};
    const float widths[3] = {a0, a1, a2};
    const float heights[3] = {b0, b1, b2};

    // A copy, so that the slices take their colours from _quad without disturbing it.
    V3F_C4B_T2F_Quad working = _quad;
    for (int k = 0; k < 9; ++k) {
        const int row = k / 3;
        const int column = k % 3;
        setTextureCoords(textureSlices[k], &working);
        setVertexCoords(Rect(xs[column], ys[row], widths[column], heights[row]), &working);
        populateTriangle(k, working);
    }
    _polyInfo.setTriangles(TrianglesCommand::Triangles{_trianglesVertex, _trianglesIndex, 16, 54});
}

void Sprite::populateTriangle(int slice, const V3F_C4B_T2F_Quad& quad)
{
    // The four corner slices touch four grid points each, which makes all 16. The other five
    // slices share those points, so writing them again would add nothing.
    if (slice != 0 && slice != 2 && slice != 6 && slice != 8) {
        return;
    }
    // A flipped slice lies at the mirrored place, so it is stored in that place's slot and the
    // grid still runs from bottom left to top right. With both flips slice 0 goes to 2 and then to
    // 8, whose first point is 10.
    int k = slice;
    if (_flippedX) {
        k = k % 3 == 0 ? k + 2 : k - 2;
    }
    if (_flippedY) {
        k = k <= 2 ? k + 6 : k - 6;
    }
    const int b = k * 4 / 3;
    _trianglesVertex[b] = quad.bl;
    _trianglesVertex[b + 1] = quad.br;
    _trianglesVertex[b + 4] = quad.tl;
    _trianglesVertex[b + 5] = quad.tr;
}

void Sprite::setSpriteFrame(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
        setSpriteFrame(frame);
    }
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    if (animationName.empty()) {
        return;
    }
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    // An unknown animation or an index out of range leaves the current frame showing.
    if (!animation || frameIndex < 0 || frameIndex >= animation->getFrames().size()) {
        return;
    }
    setSpriteFrame(animation->getFrames().at(frameIndex)->getSpriteFrame());
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame) {
        return;
    }
    // Setting the same frame again skips the retain but still applies everything below, which
    // restores a rect or texture changed since.
    if (frame != _spriteFrame) {
        assignRetained(_spriteFrame, frame);
    }
    // Must precede setTextureRect, which works the offset into the vertices.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    if (Texture2D* texture = frame->getTexture(); texture != _texture) {
        setTexture(texture);
    }
    _rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getUntrimmedSize());
    if (frame->hasPolygonInfo()) {
        // The frame's polygon arrives unmirrored and with its own vertex colours, so the current
        // flips and colour are applied to the fresh copy. This follows setTextureRect because
        // mirroring uses the content size set there.
        _polyInfo = frame->getPolygonInfo();
        _renderMode = RenderMode::POLYGON;
        if (_flippedX) {
            flipX();
        }
        if (_flippedY) {
            flipY();
        }
        updateColor();
    }
    if (frame->hasAnchorPoint()) {
        setAnchorPoint(frame->getAnchorPoint());
    }
    // Comes after the rect, because setCenterRect divides by its size. For a polygon frame the
    // call has no effect.
    if (frame->hasCenterRect()) {
        setCenterRect(frame->getCenterRect());
    }
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    // Compares what is shown, not the pointer, so another frame object with the same rect, texture
    // and offset also counts.
    return frame && frame->getRect().equals(_rect) && frame->getTexture() == _texture &&
           frame->getOffset() == _unflippedOffsetPositionFromCenter;
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    if (_spriteFrame) {
        return _spriteFrame;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect inPixels(_rect.origin.x * scale, _rect.origin.y * scale, _rect.size.width * scale,
                        _rect.size.height * scale);
    // Without a stored frame a new one is built from the current state, converted back to pixels.
    // It is not kept in _spriteFrame, so a later call builds another.
    return SpriteFrame::createWithTexture(
        _texture, inPixels, _rectRotated, _unflippedOffsetPositionFromCenter * scale,
        Size(_originalContentSize.width * scale, _originalContentSize.height * scale));
}

void Sprite::setFlippedX(bool flipped)
{
    if (_flippedX != flipped) {
        markFrameChanged();
        _flippedX = flipped;
        flipX();
    }
}

void Sprite::setFlippedY(bool flipped)
{
    // For a render target the stored flag is the opposite of the one asked for: setFlippedY(false)
    // stores true, and the picture is mirrored once.
    const bool stored = flipped != (_texture && _texture->isRenderTarget());
    if (_flippedY != stored) {
        markFrameChanged();
        _flippedY = stored;
        flipY();
    }
}

void Sprite::mirrorPolygon(bool horizontally)
{
    const Size& content = getContentSize();
    for (uint32_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        // Changes the vertices in place: x 10 in content 100 wide becomes 90, and a second call
        // brings it back to 10. It must therefore run once per change of flag, which the setters
        // ensure by ignoring a value that is already set.
        Vec3& position = _polyInfo.triangles.verts[i].vertices;
        if (horizontally) {
            position.x = content.width - position.x;
        } else {
            position.y = content.height - position.y;
        }
    }
}

void Sprite::flipX()
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // The quad is left for updateTransform, which sets the texture coordinates again with the
        // new flag.
        setDirty(true);
    } else if (_renderMode == RenderMode::POLYGON) {
        mirrorPolygon(true);
    } else {
        updatePoly();
    }
}

void Sprite::flipY()
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        setDirty(true);
    } else if (_renderMode == RenderMode::POLYGON) {
        mirrorPolygon(false);
    } else {
        updatePoly();
    }
}

void Sprite::setScaleY(float scaleY)
{
    // A negative factor would mirror the picture, so a render target takes only its size.
    Node::setScaleY(_texture && _texture->isRenderTarget() ? std::fabs(scaleY) : scaleY);
    markDirtyForBatch();
}

void Sprite::markDirtyForBatch()
{
    // Once marked, further moves before the next updateTransform cost nothing more. The setters
    // below call Node first and then this, so the new value is in place when the quad is rebuilt.
    if (_recursiveDirty) {
        return;
    }
    _recursiveDirty = true;
    setDirty(true);
    if (!getChildren().empty()) {
        // Child sprites build their batch matrix on this one's, so their quads are out of date as
        // well.
        setDirtyRecursively(true);
    }
}

void Sprite::setPosition(const Vec2& position)
{
    Node::setPosition(position);
    markDirtyForBatch();
}

void Sprite::setPosition(float x, float y)
{
    Node::setPosition(x, y);
    markDirtyForBatch();
}

void Sprite::setPositionZ(float z)
{
    Node::setPositionZ(z);
    markDirtyForBatch();
}

void Sprite::setRotation(float degrees)
{
    Node::setRotation(degrees);
    markDirtyForBatch();
}

void Sprite::setRotationSkewX(float degrees)
{
    Node::setRotationSkewX(degrees);
    markDirtyForBatch();
}

void Sprite::setRotationSkewY(float degrees)
{
    Node::setRotationSkewY(degrees);
    markDirtyForBatch();
}

void Sprite::setSkewX(float degrees)
{
    Node::setSkewX(degrees);
    markDirtyForBatch();
}

void Sprite::setSkewY(float degrees)
{
    Node::setSkewY(degrees);
    markDirtyForBatch();
}

void Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(scaleX);
    markDirtyForBatch();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    markDirtyForBatch();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    markDirtyForBatch();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    markDirtyForBatch();
}

void Sprite::setVisible(bool visible)
{
    Node::setVisible(visible);
    markDirtyForBatch();
}

void Sprite::setDirtyRecursively(bool value)
{
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : getChildren()) {
        // Only sprites pass the mark on: a plain node among the children ends the chain there.
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setDirtyRecursively(true);
        }
    }
}

void Sprite::setReorderChildDirtyRecursively()
{
    // A sprite that is already marked has marked its sprite ancestors too, so the climb can stop.
    if (isReorderChildDirty()) {
        return;
    }
    setReorderChildDirty(true);
    for (Node* node = getParent(); node && node != _batchNode; node = node->getParent()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node)) {
            // The nearest sprite above carries on the climb by itself, hence the break.
            sprite->setReorderChildDirtyRecursively();
            break;
        }
    }
}

void Sprite::setBatchNode(SpriteBatchNode* batchNode)
{
    // A plain pointer that is not retained: the batch node must reset it with
    // setBatchNode(nullptr) before it goes away.
    _batchNode = batchNode;
    if (batchNode) {
        _renderMode = RenderMode::QUAD_BATCHNODE;
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = batchNode->getTextureAtlas();
        return;
    }
    // Slices survive leaving a batch, while the other modes fall back to a plain quad.
    if (_renderMode != RenderMode::SLICE9) {
        _renderMode = RenderMode::QUAD;
    }
    _atlasIndex = INDEX_NOT_INITIALIZED;
    _textureAtlas = nullptr;
    _recursiveDirty = false;
    setDirty(false);
    // The batch had the corners in its own space, so they are put back into the sprite's local
    // space.
    layOutSelfRenderedQuad();
}

void Sprite::layOutSelfRenderedQuad()
{
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::updateTransform()
{
    if (isDirty()) {
        Node* parent = getParent();
        auto* parentSprite =
            parent && parent != static_cast<Node*>(_batchNode) ? dynamic_cast<Sprite*>(parent) : nullptr;
        // Hiding passes down through _shouldBeHidden, so a visible child of a hidden sprite
        // vanishes too. This relies on the parent having been updated first.
        if (!isVisible() || (parentSprite && parentSprite->_shouldBeHidden)) {
            // All corners on one point cover no area, so nothing is drawn while the sprite keeps
            // its atlas slot.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            // The parent's matrix already leads to batch space, so one multiplication is enough at
            // any depth. A parent whose matrix is out of date would misplace the whole subtree.
            _transformToBatch = parentSprite ? parentSprite->_transformToBatch * getNodeToParentTransform()
                                             : getNodeToParentTransform();
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float* m = _transformToBatch.m;
            const float z = getPositionZ();
            const auto place = [&](float x, float y) {
                // Columns are stored one after another, with the translation in m[12] and m[13].
                // Scale 2 with translation (10, 5) takes the corner (3, 4) to (16, 13).
                return Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], z);
            };
            _quad.bl.vertices = place(x1, y1);
            _quad.br.vertices = place(x2, y1);
            _quad.tr.vertices = place(x2, y2);
            _quad.tl.vertices = place(x1, y2);
            setTextureCoords(_rect);
        }
        if (_textureAtlas) {
            _textureAtlas->updateQuad(_quad, _atlasIndex);
        }
        // Cleared only once the quad has been written. Until then markDirtyForBatch returns early,
        // and afterwards the next move marks the sprite again.
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::addChild(Node* child, int localZOrder, int tag)
{
    if (!child) {
        return;
    }
    joinBatch(child);
    Node::addChild(child, localZOrder, tag);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child) {
        return;
    }
    joinBatch(child);
    Node::addChild(child, localZOrder, name);
}

void Sprite::joinBatch(Node* child)
{
    if (_renderMode != RenderMode::QUAD_BATCHNODE) {
        return;
    }
    // Only sprites get a quad in the atlas. Another kind of node still marks the order as changed,
    // since it is added among the children.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) {
        _batchNode->appendChild(sprite);
    }
    if (!isReorderChildDirty()) {
        setReorderChildDirtyRecursively();
    }
}

void Sprite::reorderChild(Node* child, int localZOrder)
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE && !isReorderChildDirty()) {
        setReorderChildDirtyRecursively();
        // Asked for once: the flag set above keeps later calls from repeating it until
        // sortAllChildren clears it.
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            // Taken out of the atlas while the child is still held, because the Node call may drop
            // the last reference to it.
            _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        for (Node* child : getChildren()) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                _batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren()
{
    if (!isReorderChildDirty()) {
        return;
    }
    Node::sortAllChildren();
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        for (Node* child : getChildren()) {
            // In a batch the drawing order spans the whole tree, so the children are sorted here
            // as well. Those without a pending change return at once if they are sprites.
            child->sortAllChildren();
        }
    }
    // Cleared last, so that a child added or moved from now on starts a new round of marking.
    setReorderChildDirty(false);
}

void Sprite::setPolygonInfo(const PolygonInfo& info)
{
    // Replaces the outline alone. The content size, flips and colour are not applied to it here.
    _polyInfo = info;
    _renderMode = RenderMode::POLYGON;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_texture || !_texture->getBackendTexture()) {
        return;
    }
    // Set at each draw because the projection may have changed since the last one.
    setMVPMatrixUniform();
    const Camera* visiting = Camera::getVisitingCamera();
    if (!visiting) {
        // With the default camera and neither the transform nor the view changed, the last answer
        // in _insideBounds is reused. Another camera forces a new check, since the stored answer
        // may come from a different view.
        _insideBounds = true;
    } else if (visiting != Camera::getDefaultCamera() || (flags & kSpriteTransformDirty) != 0 ||
               visiting->isViewProjectionUpdated()) {
        _insideBounds = renderer->checkVisibility(transform, getContentSize());
    }
    if (!_insideBounds) {
        return;
    }
    _trianglesCommand.init(getGlobalZOrder(), _texture, _blendFunc, _polyInfo.triangles, transform, flags);
    // The renderer gets a pointer to a member, so the sprite must stay alive until the command has
    // been carried out.
    renderer->addCommand(&_trianglesCommand);
    // Every pixel the sprite draws lies inside its triangles.
    const TrianglesCommand::Triangles& triangles = _polyInfo.triangles;
    if (triangles.vertCount > 0 && triangles.verts) {
        float left = triangles.verts[0].vertices.x;
        float right = left;
        float bottom = triangles.verts[0].vertices.y;
        float top = bottom;
        for (unsigned i = 1; i < triangles.vertCount; ++i) {
            const Vec3& v = triangles.verts[i].vertices;
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            bottom = std::min(bottom, v.y);
            top = std::max(top, v.y);
        }
        // Taken from the vertices rather than the content size, as an unstretched or trimmed
        // picture covers a different area: x from 50 to 150 gives a rect at 50 that is 100 wide. A
        // culled sprite has returned above and notes nothing.
        noteDrawnArea(transform, Rect(left, bottom, right - left, top - bottom));
    }
}

} // namespace kite
