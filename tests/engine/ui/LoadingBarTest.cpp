/*
 * Checks how a loading bar turns a percent into a visible fill: a plain bar cuts the texture
 * rectangle of its image, a nine-slice bar resizes its renderer. The tests build their bars with a
 * shared fixture from a 20 x 10 image, so one percent of a plain bar is 0.2 points. The cut is
 * read straight after a setter, while the tests that set a content size visit the bar once before
 * they read its renderer. Wrong percents, a missing image and a zero length are covered as well.
 */
#include "TestImages.h"
#include "WidgetStage.h"

#include "renderer/Renderer.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"

#include <cmath>
#include <limits>

namespace kite::test {

namespace {

using ui::LoadingBar;

class LoadingBarTest : public WidgetStage {
protected:
    // The renderer is ready before a test body runs, so visit can pass it to a node at once.
    LoadingBarTest() { renderer.init(); }

    LoadingBar* bar(float percent)
    {
        return LoadingBar::create(images.solid("bar.png", 20, 10, "(0, 200, 0, 255)"), percent);
    }
    void visit(Node* node) { node->visit(&renderer, Mat4::IDENTITY, 0); }

    // A member, so that the image folder outlives bar() and a test can compare paths with it or
    // add another image later.
    TestImages images;
    Renderer renderer;
};

TEST_F(LoadingBarTest, PercentsAreClampedAndAPlainBarCutsItsImage)
{
    LoadingBar* b = bar(25);
    EXPECT_EQ(b->getContentSize(), Size(20, 10));
    EXPECT_FLOAT_EQ(b->getTotalLength(), 20.0f);
    EXPECT_FLOAT_EQ(b->getBarRenderer()->getTextureRect().size.width, 5.0f);
    b->setPercent(150);
    EXPECT_FLOAT_EQ(b->getPercent(), 100.0f);
    // The full 20 points come back after a cut to 5, so a cut is measured against the whole image,
    // not the previous cut.
    EXPECT_FLOAT_EQ(b->getBarRenderer()->getTextureRect().size.width, 20.0f);
    b->setPercent(-5);
    EXPECT_FLOAT_EQ(b->getPercent(), 0.0f);
    EXPECT_FLOAT_EQ(b->getBarRenderer()->getTextureRect().size.width, 0.0f);
    EXPECT_EQ(b->getDescription(), "LoadingBar");
    EXPECT_EQ(b->getRenderFile().file, images.folder / "bar.png");
}

TEST_F(LoadingBarTest, APercentThatIsNotFiniteLeavesTheBarAsItWas)
{
    LoadingBar* b = bar(25);
    // NaN compares false with both ends of a range, so clamping alone does not deal with it. The
    // infinities are ignored too, not clamped to 100 or 0.
    for (const float percent :
         {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        b->setPercent(percent);
        EXPECT_FLOAT_EQ(b->getPercent(), 25.0f) << percent;
        EXPECT_FLOAT_EQ(b->getBarRenderer()->getTextureRect().size.width, 5.0f) << percent;
    }
}

TEST_F(LoadingBarTest, ANineSliceBarAt40PercentOf200Is80Wide)
{
    LoadingBar* b = bar(100);
    b->setScale9Enabled(true);
    b->setContentSize(Size(200, 30));
    b->setPercent(40);
    visit(b);
    EXPECT_FLOAT_EQ(b->getTotalLength(), 200.0f);
    EXPECT_EQ(b->getBarRenderer()->getPreferredSize(), Size(80, 30));
    b->setPercent(10);
    // 10 percent of 200 is 20, and the new size is there without another visit.
    EXPECT_EQ(b->getBarRenderer()->getPreferredSize(), Size(20, 30));

    b->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(b->isIgnoreContentAdaptWithSize()) << "a nine-slice bar keeps its fixed size";
    EXPECT_EQ(b->getContentSize(), Size(200, 30));
}

TEST_F(LoadingBarTest, SwitchingNineSliceOnSlicesTheWholeImage)
{
    LoadingBar* b = bar(10);
    EXPECT_FLOAT_EQ(b->getBarRenderer()->getTextureRect().size.width, 2.0f);
    // The bar is cut to 2 of 20 points here. Slicing that strip would lose the image's right edge,
    // so the cut has to be undone first.
    b->setScale9Enabled(true);
    EXPECT_FLOAT_EQ(b->getBarRenderer()->getTextureRect().size.width, 20.0f);
    EXPECT_EQ(b->getBarRenderer()->getUntrimmedSize(), Size(20, 10));
    b->setScale9Enabled(false);
    EXPECT_TRUE(b->isIgnoreContentAdaptWithSize()) << "the earlier setting comes back";
}

TEST_F(LoadingBarTest, TheRightDirectionMirrorsAndAnchorsAtTheRightEnd)
{
    LoadingBar* b = bar(25);
    b->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(b->getBarRenderer()->isFlippedX());
    EXPECT_EQ(b->getBarRenderer()->getAnchorPoint(), Vec2(1.0f, 0.5f));
    // x 20 is the bar's right end and y 5 half its height. With the anchor at 1.0 the fill grows
    // leftwards from there.
    EXPECT_EQ(b->getBarRenderer()->getPosition(), Vec2(20, 5));
    b->setDirection(LoadingBar::Direction::LEFT);
    EXPECT_FALSE(b->getBarRenderer()->isFlippedX());
    EXPECT_EQ(b->getBarRenderer()->getPosition(), Vec2(0, 5));
}

TEST_F(LoadingBarTest, ABarWithoutImageOrLengthStoresThePercentAndDrawsEmpty)
{
    LoadingBar* empty = LoadingBar::create();
    empty->setPercent(30);
    EXPECT_FLOAT_EQ(empty->getPercent(), 30.0f);
    empty->setScale9Enabled(true);
    visit(empty);
    EXPECT_EQ(empty->getBarRenderer()->getPreferredSize().width, 0.0f);

    // A fixed size of zero width: the fill is empty, nothing divides by it.
    LoadingBar* flat = bar(50);
    // With the flag off, the zero width set next holds instead of the image's own 20 points.
    flat->ignoreContentAdaptWithSize(false);
    flat->setContentSize(Size(0, 10));
    visit(flat);
    EXPECT_FLOAT_EQ(flat->getBarRenderer()->getScaleX(), 0.0f);
    flat->setScale9Enabled(true);
    visit(flat);
    EXPECT_EQ(flat->getBarRenderer()->getPreferredSize(), Size(0, 10));

    // Loaded later, the stored percent shows.
    empty->loadTexture(images.solid("late.png", 20, 10, "(0, 200, 0, 255)"));
    empty->setScale9Enabled(false);
    // 30 percent was stored before there was an image: 0.3 x 20 = 6.
    EXPECT_FLOAT_EQ(empty->getBarRenderer()->getTextureRect().size.width, 6.0f);
}

} // namespace

} // namespace kite::test
