/*
 * Checks how an image view takes its size from its image, keeps or gives up that size in
 * nine-slice mode, and hands image and insets on to a clone. The tests look through
 * getVirtualRenderer(), cast to the sprite class in use, to see what is really drawn. The
 * nine-slice test runs one visit() before it reads the renderer's size and position.
 */
#include "TestImages.h"
#include "WidgetStage.h"

#include "renderer/Renderer.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace kite::test {

namespace {

using ui::ImageView;

class ImageViewTest : public WidgetStage {
protected:
    TestImages images;
};

TEST_F(ImageViewTest, TakesTheImageSizeAndKeepsThePreviousImageForAnEmptyName)
{
    const std::string icon = images.solid("icon.png", 24, 12, "(1, 2, 3, 255)");
    ImageView* view = ImageView::create(icon);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentSize(), Size(24, 12));
    EXPECT_EQ(view->getDescription(), "ImageView");
    Texture2D* texture = static_cast<Sprite*>(view->getVirtualRenderer())->getTexture();
    view->loadTexture("");
    EXPECT_EQ(view->getRenderFile().file, icon);
    EXPECT_EQ(static_cast<Sprite*>(view->getVirtualRenderer())->getTexture(), texture);

    view->setTextureRect(Rect(0, 0, 12, 12));
    EXPECT_EQ(static_cast<Sprite*>(view->getVirtualRenderer())->getTextureRect(), Rect(0, 0, 12, 12));
}

TEST_F(ImageViewTest, NineSliceRefusesToIgnoreTheSizeAndSwitchingItOffRestoresTheFlag)
{
    ImageView* view = ImageView::create(images.solid("panel.png", 30, 30, "(1, 2, 3, 255)"));
    view->setScale9Enabled(true);
    view->setCapInsets(Rect(10, 10, 10, 10));
    view->setContentSize(Size(90, 40));
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    // Refused while nine-slice is on: obeying it would shrink the 90 x 40 panel to its 30 x 30
    // image.
    view->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(view->getContentSize(), Size(90, 40));
    Renderer renderer;
    renderer.init();
    view->visit(&renderer, Mat4::IDENTITY, 0);
    auto* image = static_cast<ui::Scale9Sprite*>(view->getVirtualRenderer());
    EXPECT_EQ(image->getPreferredSize(), Size(90, 40));
    // The middle of the view: 90 / 2 and 40 / 2.
    EXPECT_EQ(image->getPosition(), Vec2(45, 20));
    EXPECT_EQ(image->getRenderMode(), Sprite::RenderMode::SLICE9);
    view->setScale9Enabled(false);
    // The flag is back as it was before nine-slice was switched on, and with it the image's own
    // size replaces 90 x 40.
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(view->getContentSize(), Size(30, 30));

    // A clone shows the same image with the same insets.
    view->setScale9Enabled(true);
    auto* copy = static_cast<ImageView*>(view->clone());
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(10, 10, 10, 10)));
    EXPECT_EQ(static_cast<Sprite*>(copy->getVirtualRenderer())->getTexture(), image->getTexture());
}

} // namespace

} // namespace kite::test
