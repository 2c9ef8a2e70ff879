/*
 * Checks how a batch node keeps the sprites below it in one texture atlas: capacity growth, slot
 * order, renumbering after a removal, hidden sprites and dirty marks. Sprites are told apart by x,
 * which shows up in the corner positions of their quads. Quads are brought up to date by visiting
 * the batch, so the tests visit before they read slots, and call render() only where the issued
 * draws matter.
 */
#include "DrawingStage.h"

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace kite::test {

namespace {

class SpriteBatchNodeTest : public DrawingStage {
protected:
    SpriteBatchNodeTest()
    {
        // 8 x 8 pixels of 4 bytes each; the content does not matter because the tests look at
        // geometry.
        const unsigned char pixels[64 * 4] = {};
        sheet = new Texture2D;
        // EXPECT is used because a googletest ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(sheet->initWithData(pixels, sizeof pixels, backend::PixelFormat::RGBA8888,
                                        backend::PixelFormat::RGBA8888, 8, 8, Size(8, 8)));
    }
    // Gives back the reference that came with new in the constructor.
    ~SpriteBatchNodeTest() override { sheet->release(); }

    // A 2 x 2 sprite of the sheet whose x marks its quad in the atlas.
    Sprite* sprite(float x) const
    {
        Sprite* made = Sprite::createWithTexture(sheet, Rect(0, 0, 2, 2));
        made->setAnchorPoint(Vec2());
        made->setPosition(x, 0);
        return made;
    }

    // The atlas slots' bottom-left x after a sort and a draw.
    static std::vector<float> slotXs(SpriteBatchNode* batch)
    {
        // Only reads the stored quads and neither sorts nor updates them, so the batch must have
        // been visited since its last change.
        TextureAtlas* atlas = batch->getTextureAtlas();
        std::vector<float> xs;
        for (int64_t i = 0; i < atlas->getTotalQuads(); ++i) {
            xs.push_back(atlas->getQuads()[i].bl.vertices.x);
        }
        return xs;
    }

    Texture2D* sheet = nullptr;
};

TEST_F(SpriteBatchNodeTest, TheDefaultCapacityGrowsByAThird)
{
    // A capacity of 0 selects the default of 29. The 30th sprite no longer fits, and the atlas
    // grows to 30 * 4 / 3 = 40.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 30; ++i) {
        batch->addChild(sprite(static_cast<float>(i)));
    }
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
}

TEST_F(SpriteBatchNodeTest, AtlasSlotsFollowDrawingOrderOfNegativeAndPositiveChildren)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* parent = sprite(10);
    batch->addChild(parent);
    // Added in the order 1, -1, 0, so that insertion order cannot pass for drawing order. The
    // negative child goes before its parent and the others after it.
    parent->addChild(sprite(1), 1);
    parent->addChild(sprite(-1), -1);
    parent->addChild(sprite(0), 0);
    batch->visit(&renderer, Mat4::IDENTITY, 0);
    // Children lie in the parent's space: parent at 10, so 9, 10, 11 ...
    EXPECT_EQ(slotXs(batch), (std::vector<float>{9, 10, 10, 11}));
    const std::vector<Sprite*>& order = batch->getDescendants();
    // The descendants list and the atlas must agree: a sprite's place in the list is its slot
    // number.
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i]->getAtlasIndex(), i);
    }
    render();
    ASSERT_EQ(draws().size(), 1u) << "one quad command for the whole batch";
    // Four quads of six indices each.
    EXPECT_EQ(draws()[0].count, 24u);
}

TEST_F(SpriteBatchNodeTest, RemovingTheFirstSpriteRenumbersTheRest)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* first = sprite(0);
    Sprite* second = sprite(1);
    Sprite* third = sprite(2);
    for (Sprite* s : {first, second, third}) {
        batch->addChild(s);
    }
    batch->removeChild(first, true);
    // The later sprites each move down one slot. The removed one loses its index and goes back to
    // QUAD mode, in which it no longer depends on the batch.
    EXPECT_EQ(second->getAtlasIndex(), 0u);
    EXPECT_EQ(third->getAtlasIndex(), 1u);
    EXPECT_EQ(first->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    EXPECT_EQ(first->getRenderMode(), Sprite::RenderMode::QUAD);
}

TEST_F(SpriteBatchNodeTest, ABatchDrawsNothingWhenEmptyAndHidesInvisibleSprites)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    batch->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    EXPECT_TRUE(draws().empty());

    Sprite* shown = sprite(4);
    Sprite* hidden = sprite(6);
    Sprite* child = sprite(1);
    batch->addChild(shown);
    batch->addChild(hidden);
    hidden->addChild(child);
    // This first visit writes real corners for all three sprites, so the zeros found after hiding
    // must come from the second visit.
    batch->visit(&renderer, Mat4::IDENTITY, 0);
    hidden->setVisible(false);
    batch->visit(&renderer, Mat4::IDENTITY, 0);
    const V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[hidden->getAtlasIndex()];
    EXPECT_EQ(quad.tr.vertices, Vec3(0, 0, 0)) << "a zero-area quad";
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()].tr.vertices, Vec3(0, 0, 0))
        << "its child hides with it";
    // The top right corner of the visible sprite is its position plus its size: 4 + 2 = 6 and 0 +
    // 2 = 2.
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[shown->getAtlasIndex()].tr.vertices, Vec3(6, 2, 0));
}

TEST_F(SpriteBatchNodeTest, MovingABatchedSpriteMarksItAndItsDescendantsOnce)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* parent = sprite(0);
    Sprite* child = sprite(1);
    batch->addChild(parent);
    parent->addChild(child);
    // Visiting writes the quads and clears the dirty marks, which gives the move below a known
    // starting point.
    batch->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_FALSE(parent->isDirty());
    EXPECT_FALSE(child->isDirty());
    parent->setPosition(3, 0);
    EXPECT_TRUE(parent->isDirty());
    EXPECT_TRUE(child->isDirty());
    batch->visit(&renderer, Mat4::IDENTITY, 0);
    // The child's corner is the parent's new x plus its own: 3 + 1 = 4.
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()].bl.vertices, Vec3(4, 0, 0));

    batch->reorderChild(parent, parent->getLocalZOrder());
    batch->sortAllChildren();
    EXPECT_EQ(parent->getAtlasIndex(), 0u) << "the same z-order changes nothing";
}

} // namespace

} // namespace kite::test
