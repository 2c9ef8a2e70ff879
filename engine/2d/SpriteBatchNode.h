#pragma once

#include "2d/BlendProtocol.h"
#include "2d/Node.h"
#include "renderer/QuadCommand.h"
#include "renderer/backend/Types.h"

#include <string>
#include <vector>

namespace kite {

class Sprite;
class TextureAtlas;

// Draws many sprites of one texture with one quad command: every sprite
// below it keeps its quad in a slot of its texture atlas, and the slots
// follow drawing order (a sprite's children of negative z before it, the
// others after it). Children must be sprites of the batch node's texture.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 29;

    // Null for a null texture.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    // Null when the image cannot be loaded.
    static SpriteBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

    bool init() override;
    // A capacity of 0 or less means the default.
    bool initWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    bool initWithFile(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

    std::string getDescription() const override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual void updateShaders(const std::string& vertexSource, const std::string& fragmentSource);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    // Sorts and renumbers the atlas slots in drawing order.
    void sortAllChildren() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void appendChild(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);
    void removeChildAtIndex(int64_t index, bool cleanup);
    void reorderBatch(bool reorder) { setReorderChildDirty(reorder); }
    // By a third; false when the atlas cannot grow.
    bool increaseAtlasCapacity();
    void reserveCapacity(int64_t capacity);
    // Quads of sprites kept outside the node tree (the letters of labels).
    void insertQuadFromSprite(Sprite* sprite, int64_t index);
    void updateQuadFromSprite(Sprite* sprite, int64_t index);
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int z, int tag);

    void updateAtlasIndex(Sprite* sprite, int64_t* currentIndex);
    void swap(int64_t oldIndex, int64_t newIndex);
    int64_t rebuildIndexInOrder(Sprite* parent, int64_t index);
    int64_t highestAtlasIndexInChild(Sprite* sprite);
    int64_t lowestAtlasIndexInChild(Sprite* sprite);
    int64_t atlasIndexForChild(Sprite* sprite, int z);

    const QuadCommand& getQuadCommand() const { return _quadCommand; }

protected:
    friend class Node;

    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

    void updateBlendFunc();

private:
    // Room for index and one more quad.
    void growFor(int64_t index);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc;
    QuadCommand _quadCommand;
    backend::UniformLocation _mvpMatrixLocation;
    backend::UniformLocation _textureLocation;
    backend::ProgramState* _programState = nullptr;
    std::vector<Sprite*> _descendants;
};

} // namespace kite
