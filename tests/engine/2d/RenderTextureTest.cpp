/*
 * Checks render textures on the shared drawing stage: the size and ownership of the colour
 * texture, the clear flags that are kept, and the file names a save accepts. Results are read back
 * as state, not compared pixel by pixel. The clear and save tests call render() at the end to run
 * whatever they queued.
 */
#include "DrawingStage.h"

#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"

#include <gtest/gtest.h>

namespace kite::test {

namespace {

using RenderTextureTest = DrawingStage;

TEST_F(RenderTextureTest, TexturesAreSizedInPixelsOfTheContentScale)
{
    // The factor matters only during create: 100 x 50 points become 200 x 100 pixels. It is put
    // back before the ASSERT, which would leave the test early on failure.
    Director::getInstance()->setContentScaleFactor(2.0f);
    RenderTexture* target = RenderTexture::create(100, 50);
    Director::getInstance()->setContentScaleFactor(1.0f);
    ASSERT_NE(target, nullptr);
    Texture2D* texture = target->getSprite()->getTexture();
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(200, 100)) << "textures of any size are supported here";
    EXPECT_EQ(target->getSprite()->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(texture->getReferenceCount(), 1u) << "only the sprite holds the colour texture";
}

TEST_F(RenderTextureTest, ClearFlagsNeedADepthStencilTextureForMoreThanColour)
{
    RenderTexture* colourOnly = RenderTexture::create(8, 8);
    RenderTexture* withDepth =
        RenderTexture::create(8, 8, backend::PixelFormat::RGBA8888, backend::PixelFormat::DEPTH24_STENCIL8);
    ASSERT_NE(colourOnly, nullptr);
    ASSERT_NE(withDepth, nullptr);
    colourOnly->setClearFlags(ClearFlag::ALL);
    withDepth->setClearFlags(ClearFlag::ALL);
    EXPECT_EQ(colourOnly->getClearFlags(), ClearFlag::COLOR);
    EXPECT_EQ(withDepth->getClearFlags(), ClearFlag::ALL);
    colourOnly->setClearFlags(ClearFlag::NONE);
    EXPECT_EQ(colourOnly->getClearFlags(), ClearFlag::NONE);

    // The four-argument clear narrows the flags from ALL to COLOR, even though a depth-stencil
    // texture is present. The six-argument form below brings ALL back.
    withDepth->beginWithClear(1, 0, 0, 1);
    withDepth->end();
    EXPECT_EQ(withDepth->getClearFlags(), ClearFlag::COLOR);
    EXPECT_EQ(withDepth->getClearDepth(), 0.0f);
    EXPECT_EQ(withDepth->getClearStencil(), 0);
    EXPECT_EQ(withDepth->getClearColor(), Color4F(1, 0, 0, 1));
    withDepth->beginWithClear(0, 0, 0, 0, 0.5f, 3);
    withDepth->end();
    EXPECT_EQ(withDepth->getClearFlags(), ClearFlag::ALL);
    EXPECT_EQ(withDepth->getClearDepth(), 0.5f);
    EXPECT_EQ(withDepth->getClearStencil(), 3);
    render();
}

TEST_F(RenderTextureTest, SaveNamesThatLeaveTheWritableFolderAreRefused)
{
    RenderTexture* target = RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    bool called = false;
    const auto callback = [&called](RenderTexture*, const std::string&) { called = true; };
    // The third name goes down one folder and up two, so it ends above the writable folder
    // although it starts inside.
    for (const char* name : {"/tmp/out.png", "../out.png", "shots/../../out.png", "..", ""}) {
        EXPECT_FALSE(target->saveToFile(name, true, callback)) << name;
    }
    EXPECT_TRUE(target->saveToFile("shots/..x.png", true, callback)) << "a name merely starting with dots";
    render();
    // The accepted save shares this callback, so the flag also shows that it has not been called
    // back by the end of this one render().
    EXPECT_FALSE(called) << "refused saves queue nothing";
}

} // namespace

} // namespace kite::test
