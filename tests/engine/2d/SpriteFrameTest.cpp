/*
 * Checks how a sprite frame converts its geometry between pixels and points, where it gets its
 * texture, and what a clone carries over. Each test runs at a content scale factor of 2 with one
 * texture that the fixture owns. Frames made here hold references to that texture, so the
 * reference counts the tests expect include the fixture's own.
 */
#include "../../support/TempFolder.h"
#include "../base/DirectorStage.h"
#include "../renderer/TestDevice.h"

#include "2d/SpriteFrame.h"
#include "base/AutoreleasePool.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/Vertex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kite::test {

namespace {

class SpriteFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a factor of 1, pixels and points would be equal and a mixed-up unit would go
        // unnoticed.
        Director::getInstance()->setContentScaleFactor(2.0f);
        texture = new Texture2D;
    }
    void TearDown() override
    {
        // The pool goes first, since the frames in it still reference the texture; the release
        // below then drops the fixture's own reference.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        texture->release();
    }

    InstalledTestDevice installed;
    DirectorGuard guard;
    Texture2D* texture = nullptr;
};

TEST_F(SpriteFrameTest, KeepsGeometryInPixelsAndPoints)
{
    // The two-argument form takes points, so (10, 20, 30, 40) is stored as (20, 40, 60, 80)
    // pixels.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(10, 20, 30, 40));
    EXPECT_EQ(frame->getRectInPixels(), Rect(20, 40, 60, 80));
    EXPECT_EQ(frame->getRect(), Rect(10, 20, 30, 40));
    EXPECT_EQ(frame->getUntrimmedSizeInPixels(), Size(60, 80));
    EXPECT_EQ(frame->getUntrimmedSize(), Size(30, 40));
    EXPECT_EQ(frame->getOffset(), Vec2(0, 0));
    EXPECT_EQ(frame->getTexture(), texture);
    // One reference comes from new in SetUp, the other from the frame.
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    frame->setOffsetInPixels(Vec2(4, -6));
    EXPECT_EQ(frame->getOffset(), Vec2(2, -3));
    frame->setOffset(Vec2(1, 1));
    EXPECT_EQ(frame->getOffsetInPixels(), Vec2(2, 2));
    frame->setRectInPixels(Rect(2, 4, 6, 8));
    EXPECT_EQ(frame->getRect(), Rect(1, 2, 3, 4));
    frame->setRect(Rect(1, 1, 1, 1));
    EXPECT_EQ(frame->getRectInPixels(), Rect(2, 2, 2, 2));

    EXPECT_FALSE(frame->hasAnchorPoint());
    EXPECT_FALSE(frame->hasCenterRect());
    // A zero anchor still counts as set, so the frame cannot use the value itself to mean "none".
    frame->setAnchorPoint(Vec2(0, 0));
    EXPECT_TRUE(frame->hasAnchorPoint());
    frame->setCenterRectInPixels(Rect(2, 2, 4, 4));
    EXPECT_TRUE(frame->hasCenterRect());
    EXPECT_EQ(frame->getCenterRect(), Rect(1, 1, 2, 2));

    // The five-argument form takes pixels instead: offset (2, 2) reads back as (1, 1) points.
    SpriteFrame* rotated = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 4), true, Vec2(2, 2), Size(10, 6));
    EXPECT_TRUE(rotated->isRotated());
    EXPECT_EQ(rotated->getOffset(), Vec2(1, 1));
    EXPECT_EQ(rotated->getUntrimmedSize(), Size(5, 3));
    EXPECT_FALSE(rotated->hasAnchorPoint());
}

TEST_F(SpriteFrameTest, AFrameOfAFileNameAsksTheCacheEveryTime)
{
    TempFolder folder;
    const std::vector<uint8_t> rgba(16, 255);
    auto* image = new Image;
    ASSERT_TRUE(image->initWithRawData(rgba.data(), 16, 2, 2, 8, false));
    ASSERT_TRUE(image->saveToFile(folder / "frame.png", false));
    image->release();

    SpriteFrame* frame = SpriteFrame::create(folder / "frame.png", Rect(0, 0, 1, 1), false, Vec2(), Size(1, 1));
    ASSERT_NE(frame, nullptr);
    Texture2D* first = frame->getTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frame->getTexture(), first);
    EXPECT_EQ(first->getReferenceCount(), 1u); // only the cache holds it
    // The clone does not take the file name along, so it has nothing to ask the cache for.
    EXPECT_EQ(frame->clone()->getTexture(), nullptr);

    EXPECT_EQ(SpriteFrame::create(folder / "missing.png", Rect(), false, Vec2(), Size()), nullptr);
    // The short form keeps a frame whose file is missing, while the long form above returns null.
    SpriteFrame* kept = SpriteFrame::create(folder / "missing.png", Rect(0, 0, 1, 1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getTexture(), nullptr);
}

TEST_F(SpriteFrameTest, ClonesCopyTextureGeometryAndPolygonOnly)
{
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4), true, Vec2(2, 0), Size(8, 8));
    frame->setAnchorPoint(Vec2(0.5f, 0.5f));
    frame->setCenterRectInPixels(Rect(1, 1, 2, 2));
    V3F_C4B_T2F_Quad quad{};
    // The 7 marks one corner, which is looked for below as the last vertex of the clone's mesh.
    quad.br.vertices.x = 7;
    PolygonInfo info;
    info.setQuad(&quad);
    frame->setPolygonInfo(info);
    // Setting a frame's own info must not free the vertices before they are copied.
    frame->setPolygonInfo(frame->getPolygonInfo()); // its own info again

    SpriteFrame* copy = frame->clone();
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(copy->getRectInPixels(), frame->getRectInPixels());
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(copy->getOffsetInPixels(), Vec2(2, 0));
    EXPECT_FALSE(copy->hasAnchorPoint());
    EXPECT_FALSE(copy->hasCenterRect());
    ASSERT_TRUE(copy->hasPolygonInfo());
    EXPECT_TRUE(copy->getPolygonInfo().isVertsOwner);
    EXPECT_NE(copy->getPolygonInfo().triangles.verts, frame->getPolygonInfo().triangles.verts);
    EXPECT_FLOAT_EQ(copy->getPolygonInfo().triangles.verts[3].vertices.x, 7);

    // Setting the same texture again must not add a reference: three holders become two once the
    // copy lets go.
    copy->setTexture(texture);
    copy->setTexture(nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    // Indices without vertices do not count as a mesh, and they replace the one the copy had.
    PolygonInfo indicesOnly;
    unsigned short indices[3] = {0, 1, 2};
    TrianglesCommand::Triangles triangles;
    triangles.indices = indices;
    triangles.indexCount = 3;
    indicesOnly.setTriangles(triangles);
    copy->setPolygonInfo(indicesOnly);
    EXPECT_FALSE(copy->hasPolygonInfo());
}

} // namespace

} // namespace kite::test
