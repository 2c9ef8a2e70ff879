/*
 * Gathers sprites of one texture into an atlas of quads and draws them with a single quad command.
 * A sprite added through addChild takes the next free slot, followed by its subtree, so
 * _descendants[i] and quad i belong to the same sprite. Adding also sets the reorder flag; the
 * next visit sorts, moving quads, descendants and indices together into drawing order, and then
 * draws. Removal closes the gap by lowering the later indices. insertQuadFromSprite and
 * updateQuadFromSprite work beside this scheme: the caller picks the slot and _descendants is not
 * touched.
 */
#include "2d/SpriteBatchNode.h"

#include "2d/Sprite.h"
#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "base/StringUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"

#include <algorithm>

namespace kite {

// Only the atlas and the program state, both created here with new, are released. _descendants
// holds plain pointers and owns no sprite.
SpriteBatchNode::~SpriteBatchNode()
{
    releaseAndClear(_textureAtlas);
    releaseAndClear(_programState);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, int capacity)
{
    auto* node = new (std::nothrow) SpriteBatchNode;
    if (!node) {
        return nullptr;
    }
    if (!node->initWithTexture(texture, capacity)) {
        // Not yet autoreleased, so the failed node has to be deleted by hand.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

// A failed load reaches initWithTexture as a null texture, which makes the result null.
SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, int capacity)
{
    return createWithTexture(Director::getInstance()->getTextureCache()->addImage(fileImage), capacity);
}

bool SpriteBatchNode::init()
{
    auto* texture = new Texture2D;
    texture->autorelease();
    return initWithTexture(texture, DEFAULT_CAPACITY);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, int capacity)
{
    return initWithTexture(Director::getInstance()->getTextureCache()->addImage(fileImage), capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, int capacity)
{
    if (!texture) {
        return false;
    }
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Lets the node be initialized again without leaking the earlier atlas.
    releaseAndClear(_textureAtlas);
    _textureAtlas = new TextureAtlas;
    const int slots = capacity <= 0 ? DEFAULT_CAPACITY : capacity;
    _textureAtlas->initWithTexture(texture, slots);
    // Has to follow the creation of the atlas, because getTexture reads the texture through it.
    updateBlendFunc();
    getChildren().reserve(slots);
    _descendants.reserve(static_cast<std::size_t>(slots));
    updateShaders(backend::BuiltinShaders::textureColorVertex, backend::BuiltinShaders::textureColorFragment);
    return true;
}

// The uniform locations and the vertex layout are looked up in the program state, so both are
// fetched again whenever it is replaced. The pipeline descriptor gets the same pointer and must be
// updated with it, or it would keep the released state.
void SpriteBatchNode::updateShaders(const std::string& vertexSource, const std::string& fragmentSource)
{
    releaseAndClear(_programState);
    _programState = new backend::ProgramState(vertexSource, fragmentSource);
    PipelineDescriptor& pipeline = _quadCommand.getPipelineDescriptor();
    pipeline.programState = _programState;
    _mvpMatrixLocation = _programState->getUniformLocation("u_MVPMatrix");
    _textureLocation = _programState->getUniformLocation("u_texture");
    setQuadVertexAttributes(pipeline.vertexLayout, _programState);
}

std::string SpriteBatchNode::getDescription() const
{
    return StringUtils::format("<SpriteBatchNode | tag = %d>", getTag());
}

Texture2D* SpriteBatchNode::getTexture() const
{
    return _textureAtlas->getTexture();
}

// Recomputes the blend function from the new texture, so one chosen earlier with setBlendFunc is
// lost and has to be set again afterwards.
void SpriteBatchNode::setTexture(Texture2D* texture)
{
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc()
{
    // A null texture counts as not premultiplied.
    const bool premultiplied = getTexture() && getTexture()->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(premultiplied);
}

// Does not visit the children: their quads all go out in this node's own draw. Sorting comes first
// so that the slots are in drawing order when the command is built.
void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible()) {
        return;
    }
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        ModelViewScope scope(_modelViewTransform);
        draw(renderer, _modelViewTransform, flags);
    }
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_textureAtlas->getTotalQuads() == 0) {
        return;
    }
    // Dirty sprites write their quads into the atlas in batch-node space, which is why the one
    // transform of this node serves the whole command. This must happen before the quads are
    // handed over.
    for (Node* child : getChildren()) {
        child->updateTransform();
    }
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    _programState->setUniform(_mvpMatrixLocation, projection.m, sizeof projection.m);
    Texture2D* texture = getTexture();
    _programState->setTexture(_textureLocation, 0, texture->getBackendTexture());
    _quadCommand.init(getGlobalZOrder(), texture, _blendFunc, _textureAtlas->getQuads(),
                      static_cast<std::size_t>(_textureAtlas->getTotalQuads()), transform, flags);
    renderer->addCommand(&_quadCommand);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag)
{
    if (!child) {
        return;
    }
    Node::addChild(child, localZOrder, tag);
    // The cast is unchecked, so the child has to be a sprite, and so does everything below it.
    appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child) {
        return;
    }
    Node::addChild(child, localZOrder, name);
    appendChild(static_cast<Sprite*>(child));
}

// Takes the sprite and then its subtree, depth first, into slots at the end. A sprite with two
// leaf children added to an empty batch gets slot 0 and the children 1 and 2, even if a child has
// negative z; the reorder flag makes the next sort correct that.
void SpriteBatchNode::appendChild(Sprite* sprite)
{
    setReorderChildDirty(true);
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    // A full atlas must grow before insertQuad needs the extra slot.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
        increaseAtlasCapacity();
    }
    _descendants.push_back(sprite);
    const auto index = static_cast<uint32_t>(_descendants.size() - 1);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(sprite->getQuad(), index);
    for (Node* child : sprite->getChildren()) {
        appendChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    if (!child) {
        return;
    }
    // Comes before the removal from the tree, which may drop the last reference to the sprite
    // while this step still reads it and its children.
    removeSpriteFromAtlas(static_cast<Sprite*>(child));
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(int64_t index, bool cleanup)
{
    removeChild(getChildren().at(index), cleanup);
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    _textureAtlas->removeQuad(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);
    auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (found != _descendants.end()) {
        // The quads behind the removed one have moved down a slot, so their sprites follow: after
        // removing slot 1 of 0 to 3, the sprites at 2 and 3 become 1 and 2. A sprite not listed in
        // _descendants skips this.
        for (auto later = found + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(found);
    }
    for (Node* child : sprite->getChildren()) {
        removeSpriteFromAtlas(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Detaches the whole subtree, not just direct children, while the sprites are still alive.
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder)
{
    // An unchanged z returns early and so asks for no new sort.
    if (localZOrder == child->getLocalZOrder()) {
        return;
    }
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::sortAllChildren()
{
    if (!isReorderChildDirty()) {
        return;
    }
    // Both levels of sorting have to finish before the renumbering, since updateAtlasIndex relies
    // on children of negative z standing first in each list.
    Node::sortAllChildren();
    if (!getChildren().empty()) {
        for (Node* child : getChildren()) {
            child->sortAllChildren();
        }
        int64_t index = 0;
        for (Node* child : getChildren()) {
            updateAtlasIndex(static_cast<Sprite*>(child), &index);
        }
    }
    setReorderChildDirty(false);
}

// Walks the subtree in drawing order and gives out slots from currentIndex, which ends one past
// the subtree. With currentIndex 5 and leaf children of z -1 and 2, the first child gets 5, the
// sprite 6 and the second child 7. Slots below currentIndex are final and are not touched again.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, int64_t* currentIndex)
{
    bool placed = false;
    const auto place = [&] {
        const int64_t old = sprite->getAtlasIndex();
        // Set before the swap, because swap renumbers only the sprite that is pushed out.
        sprite->setAtlasIndex(static_cast<uint32_t>(*currentIndex));
        if (old != *currentIndex) {
            swap(old, *currentIndex);
        }
        ++*currentIndex;
        placed = true;
    };
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        place();
        return;
    }
    if (children.front()->getLocalZOrder() >= 0) {
        place();
    }
    for (Node* child : children) {
        if (!placed && child->getLocalZOrder() >= 0) {
            place();
        }
        updateAtlasIndex(static_cast<Sprite*>(child), currentIndex);
    }
    // All children have negative z, so the sprite itself comes last.
    if (!placed) {
        place();
    }
}

// Exchanges two slots, but updates the index of only the sprite that was at newIndex; the caller
// sets the other. For slots A, B, C with C due first, swap(2, 0) gives C, B, A and A gets index 2.
// The quads and _descendants must change together to stay in step.
void SpriteBatchNode::swap(int64_t oldIndex, int64_t newIndex)
{
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[static_cast<std::size_t>(newIndex)]->setAtlasIndex(static_cast<uint32_t>(oldIndex));
    std::swap(_descendants[static_cast<std::size_t>(oldIndex)], _descendants[static_cast<std::size_t>(newIndex)]);
}

// Numbers the subtree from index and returns the next free number. Only the indices stored in the
// sprites change; quads and _descendants stay where they are.
int64_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, int64_t index)
{
    for (Node* child : parent->getChildren()) {
        if (child->getLocalZOrder() < 0) {
            index = rebuildIndexInOrder(static_cast<Sprite*>(child), index);
        }
    }
    // The batch node itself may be passed as the root; it has no quad and so takes no number.
    if (static_cast<Node*>(parent) != this) {
        parent->setAtlasIndex(static_cast<uint32_t>(index));
        ++index;
    }
    for (Node* child : parent->getChildren()) {
        if (child->getLocalZOrder() >= 0) {
            index = rebuildIndexInOrder(static_cast<Sprite*>(child), index);
        }
    }
    return index;
}

int64_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite)
{
    while (!sprite->getChildren().empty()) {
        sprite = static_cast<Sprite*>(sprite->getChildren().back());
    }
    return sprite->getAtlasIndex();
}

int64_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite)
{
    while (!sprite->getChildren().empty()) {
        sprite = static_cast<Sprite*>(sprite->getChildren().front());
    }
    return sprite->getAtlasIndex();
}

// Works out a slot from the previous sibling, so the sprite must already have a parent. Under a
// parent sprite at slot 4, a first child gets 4 if its z is negative, taking the parent's place,
// and 5 otherwise. After a leaf sibling at slot 6 on the same side of zero it gets 7.
int64_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z)
{
    Node* parent = sprite->getParent();
    const Vector<Node*>& siblings = parent->getChildren();
    const int64_t i = siblings.getIndex(sprite);
    auto* previous = i > 0 ? static_cast<Sprite*>(siblings.at(i - 1)) : nullptr;
    if (parent == this) {
        return previous ? highestAtlasIndexInChild(previous) + 1 : 0;
    }
    auto* parentSprite = static_cast<Sprite*>(parent);
    if (!previous) {
        return z >= 0 ? parentSprite->getAtlasIndex() + 1 : parentSprite->getAtlasIndex();
    }
    if ((previous->getLocalZOrder() < 0) == (z < 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    // The previous sibling is drawn before the parent and this sprite after it, so the parent is
    // its direct predecessor.
    return parentSprite->getAtlasIndex() + 1;
}

bool SpriteBatchNode::increaseAtlasCapacity()
{
    // Integer arithmetic: 29 becomes 40, then 54. Adding 4 before dividing makes even the smallest
    // capacities grow, 0 to 1 and 1 to 2.
    return _textureAtlas->resizeCapacity((_textureAtlas->getCapacity() * 4 + 4) / 3);
}

void SpriteBatchNode::reserveCapacity(int64_t capacity)
{
    if (_textureAtlas->getCapacity() < capacity) {
        _textureAtlas->resizeCapacity(capacity);
    }
}

// Repeats the growth step until index fits and a slot is free: with capacity 29 and index 45 it
// passes 40 and stops at 54.
void SpriteBatchNode::growFor(int64_t index)
{
    // A failed growth ends the loop; the sprite then stays out of the atlas.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            return;
        }
    }
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, int64_t index)
{
    growFor(index);
    if (index >= _textureAtlas->getCapacity()) {
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(static_cast<uint32_t>(index));
    _textureAtlas->insertQuad(sprite->getQuad(), index);
    // updateTransform writes only a dirty quad, so without the flag the slot would keep the quad
    // as inserted, not in batch-node space.
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Overwrites the slot in place, whereas insertQuadFromSprite adds a quad to the atlas.
void SpriteBatchNode::updateQuadFromSprite(Sprite* sprite, int64_t index)
{
    growFor(index);
    if (index >= _textureAtlas->getCapacity()) {
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(static_cast<uint32_t>(index));
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Here z serves as both the atlas index and the z order. The sprite goes before the first
// descendant whose index is not smaller: with indices 0, 2 and 5, a z of 3 lands before 5.
SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* sprite, int z, int tag)
{
    sprite->setAtlasIndex(static_cast<uint32_t>(z));
    auto at = std::find_if(_descendants.begin(), _descendants.end(),
                           [&](Sprite* d) { return d->getAtlasIndex() >= static_cast<uint32_t>(z); });
    _descendants.insert(at, sprite);
    // Calls the base version on purpose, since this class's addChild would append a quad.
    Node::addChild(sprite, z, tag);
    // Clears the reorder flag, so the next visit does not renumber the slot the caller chose.
    reorderBatch(false);
    return this;
}

} // namespace kite
