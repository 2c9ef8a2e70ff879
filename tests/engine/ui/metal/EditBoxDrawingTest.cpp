#include "WidgetDrawing.h"

#include "ui/EditBox.h"
#include "ui/Scale9Sprite.h"

namespace kite::test {

namespace {

class EditBoxDrawingTest : public WidgetDrawing {};

// The background fills the box (48 x 24 at the centre: x 8 .. 56, y 20 ..
// 44) in the normal, pressed and grey disabled looks.
TEST_F(EditBoxDrawingTest, BackgroundStretchesToTheBoxInEachLook)
{
    ui::EditBox* box = ui::EditBox::create(Size(48, 24), solid("normal.png", 16, 16, "(200, 40, 40, 255)"),
                                           solid("pressed.png", 16, 16, "(40, 40, 200, 255)"), "");
    ASSERT_NE(box, nullptr);
    box->setPosition(Vec2(32, 32));
    EXPECT_EQ(box->getContentSize(), Size(48, 24));
    std::vector<unsigned char> image = frame("edit-box-normal", box);
    EXPECT_TRUE(near(at(image, 32, 32), kRed, 1));
    EXPECT_TRUE(near(at(image, 8, 20), kRed, 1));
    EXPECT_TRUE(near(at(image, 55, 43), kRed, 1));
    EXPECT_TRUE(near(at(image, 7, 32), kBlack, 0));
    EXPECT_TRUE(near(at(image, 32, 44), kBlack, 0));

    box->setHighlighted(true);
    image = frame("edit-box-pressed", box);
    EXPECT_TRUE(near(at(image, 32, 32), kBlue, 1));
    box->setHighlighted(false);

    box->setEnabled(false);
    image = frame("edit-box-disabled", box);
    EXPECT_TRUE(near(at(image, 32, 32), kGrey, 1)) << "no disabled image: the normal one in grey";
    EXPECT_EQ(box->getNormalFileName(), folder / "normal.png");
    EXPECT_EQ(box->getDisabledFileName(), "");
}

// Made from nine-slice sprites, the box loads the files they came from;
// cap insets larger than an image shrink to its middle.
TEST_F(EditBoxDrawingTest, SpritesGiveTheirFilesAndInsetsAreKeptInsideTheImages)
{
    const std::string normal = solid("normal.png", 16, 16, "(200, 40, 40, 255)");
    ui::EditBox* box = ui::EditBox::create(Size(48, 24), ui::Scale9Sprite::create(normal));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getNormalFileName(), normal);
    EXPECT_EQ(box->getPressedFileName(), "");
    EXPECT_EQ(ui::EditBox::create(Size(48, 24), static_cast<ui::Scale9Sprite*>(nullptr)), nullptr);

    box->setCapInsets(Rect(4, 4, 8, 8));
    EXPECT_EQ(box->getCapInsetsNormalRenderer(), Rect(4, 4, 8, 8));
    box->setCapInsetsNormalRenderer(Rect(0, 0, 40, 8));
    EXPECT_EQ(box->getCapInsetsNormalRenderer(), Rect(8, 0, 1, 8));
    // The pressed state has no image: every inset is too big for it.
    EXPECT_EQ(box->getCapInsetsPressedRenderer(), Rect(0, 0, 0, 0));
    // A state's own insets given back to it.
    box->setCapInsetsNormalRenderer(box->getCapInsetsNormalRenderer());
    EXPECT_EQ(box->getCapInsetsNormalRenderer(), Rect(8, 0, 1, 8));
    box->setPosition(Vec2(32, 32));
    std::vector<unsigned char> image = frame("edit-box-from-sprite", box);
    EXPECT_TRUE(near(at(image, 32, 32), kRed, 1));
}

} // namespace

} // namespace kite::test
