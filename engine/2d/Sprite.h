#pragma once

#include "2d/BlendProtocol.h"
#include "2d/Flippable.h"
#include "2d/Node.h"
#include "2d/PolygonInfo.h"
#include "base/Rect.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/Vertex.h"
#include "renderer/backend/Types.h"

#include <string>
#include <sys/types.h>

namespace kite {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A node that shows a rectangle of a texture: an image file, a texture the
// program fills, a sprite-sheet frame or a polygon cut out of a texture. It
// draws its own quad, a nine-slice mesh that stretches only the centre, or
// a polygon mesh, with one triangles command that the renderer batches.
// It blends with premultiplied alpha exactly when its texture has it.
class Sprite : public Node, public TextureProtocol, public Flippable {
public:
    enum class RenderMode : uint32_t { QUAD = 0, POLYGON = 1, SLICE9 = 2, QUAD_BATCHNODE = 3 };
    // The atlas index of a sprite in no atlas.
    static constexpr uint32_t INDEX_NOT_INITIALIZED = 0xffffffffu;

    // The 2 x 2 white texture, with a zero rect.
    static Sprite* create();
    // Null for an empty name or an image that cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);
    static Sprite* createWithPolygon(const PolygonInfo& info);

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    virtual bool initWithPolygon(const PolygonInfo& info);

    std::string getDescription() const override;

    virtual void setTexture(const std::string& filename);
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    // Rect in points; the untrimmed size becomes the content size.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    // The size before trimming, and the trimmed rect's offset from its
    // centre (y up), both in points.
    const Size& getUntrimmedSize() const { return _originalContentSize; }
    const Vec2& getTrimmingOffset() const { return _unflippedOffsetPositionFromCenter; }
    // The image file or sprite-frame name the sprite was made from, and
    // which of the two it is (0 file, 1 frame name).
    const std::string& getResourceName() const { return _fileName; }
    int getResourceType() const { return _fileType; }

    // Nine-slice centre as fractions of the texture rect, origin at the
    // top; anything but (0, 0, 1, 1) slices the sprite.
    virtual void setCenterRectNormalized(const Rect& rect);
    virtual Rect getCenterRectNormalized() const;
    // In points of the texture rect.
    virtual void setCenterRect(const Rect& rect);
    virtual Rect getCenterRect() const;
    // Off, the quad keeps its size centred in the content size and nine
    // slicing ends.
    void setStretchEnabled(bool enabled);
    bool isStretchEnabled() const { return _stretchEnabled; }
    const Vec2& getStretchFactor() const { return _stretchFactor; }

    virtual void setSpriteFrame(const std::string& name);
    virtual void setSpriteFrame(SpriteFrame* frame);
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame last set, else a new autoreleased one of what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    // Shows the frame at index of the cached animation of that name; an
    // unknown name or an index outside its frames changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    void setFlippedX(bool flipped) override;
    void setFlippedY(bool flipped) override;
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blendFunc) override
    {
        if (!(blendFunc == _blendFunc)) {
            markFrameChanged();
        }
        _blendFunc = blendFunc;
    }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    void updateColor() override;

    void setProgramState(backend::ProgramState* programState) override;
    void setContentSize(const Size& size) override;
    // The colour texture of a render texture is upside down: its sign is
    // dropped.
    void setScaleY(float scaleY) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // A copy of the mesh replaces the quad.
    void setPolygonInfo(const PolygonInfo& info);
    const PolygonInfo& getPolygonInfo() const { return _polyInfo; }

    // Batch mode: a batch node draws the sprite's quad from its atlas.
    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // With null the sprite draws itself again.
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    // Marks the sprite and every sprite below it.
    virtual void setDirtyRecursively(bool value);
    // Marks the children and every ancestor sprite up to the batch node
    // for a sort.
    virtual void setReorderChildDirtyRecursively();
    // Writes a dirty quad into the atlas in batch-node space.
    void updateTransform() override;
    uint32_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(uint32_t index) { _atlasIndex = index; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas) { _textureAtlas = atlas; }

    // Geometry setters mark a batched sprite's quad for rewriting.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float z) override;
    void setRotation(float degrees) override;
    void setRotationSkewX(float degrees) override;
    void setRotationSkewY(float degrees) override;
    void setSkewX(float degrees) override;
    void setSkewY(float degrees) override;
    void setScaleX(float scaleX) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;

    // In batch mode children join the batch node's atlas.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    using Node::addChild;
    void reorderChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    RenderMode getRenderMode() const { return _renderMode; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    const TrianglesCommand& getTrianglesCommand() const { return _trianglesCommand; }
    bool isInsideBounds() const { return _insideBounds; }

protected:
    friend class Node;

    Sprite();
    ~Sprite() override;

    // Replaces the untrimmed size alone, for copies that must match another
    // sprite's.
    void setUntrimmedSize(const Size& size) { _originalContentSize = size; }
    // A new program state of the two sources, installed.
    virtual void updateShaders(const char* vertexSource, const char* fragmentSource);
    virtual void setVertexLayout();
    virtual void updateProgramStateTexture();
    void setMVPMatrixUniform();
    virtual void setTextureCoords(const Rect& rect);
    virtual void setTextureCoords(const Rect& rect, V3F_C4B_T2F_Quad* quad);
    virtual void setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* quad);
    virtual void updateBlendFunc();
    virtual void flipX();
    virtual void flipY();
    void updateStretchFactor();
    void updatePoly();

private:
    // A new sprite that init(sprite) sets up, autoreleased; null when the
    // init fails.
    template <typename Init>
    static Sprite* createWith(Init init);
    void updateSlices();
    void populateTriangle(int slice, const V3F_C4B_T2F_Quad& quad);
    void mirrorPolygon(bool horizontally);
    void freeSlices();
    // After a geometry change: the quad (and the sprites below) once.
    void markDirtyForBatch();
    void layOutSelfRenderedQuad();
    // In batch mode a sprite child joins the batch node's atlas.
    void joinBatch(Node* child);

    TextureAtlas* _textureAtlas = nullptr;
    uint32_t _atlasIndex = INDEX_NOT_INITIALIZED;
    SpriteBatchNode* _batchNode = nullptr;
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    Mat4 _transformToBatch;
    BlendFunc _blendFunc;
    Texture2D* _texture = nullptr;
    SpriteFrame* _spriteFrame = nullptr;
    TrianglesCommand _trianglesCommand;
    backend::UniformLocation _mvpMatrixLocation;
    backend::UniformLocation _textureLocation;
    backend::UniformLocation _alphaTextureLocation;
    Rect _rect;
    bool _rectRotated = false;
    // Origin at the bottom of the texture rect.
    Rect _centerRectNormalized{0, 0, 1, 1};
    RenderMode _renderMode = RenderMode::QUAD;
    Vec2 _stretchFactor{1, 1};
    Size _originalContentSize;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad _quad{};
    V3F_C4B_T2F* _trianglesVertex = nullptr;
    unsigned short* _trianglesIndex = nullptr;
    PolygonInfo _polyInfo;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;
    std::string _fileName;
    int _fileType = 0;
    bool _stretchEnabled = true;
    // The program state is the one setTexture made for the texture.
    bool _programStateForTexture = false;
};

} // namespace kite
