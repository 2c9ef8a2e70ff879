/*
 * Exercises ui::Layout on the UiStage fixture: child placement, stencil and scissor clipping,
 * background renderers, cloning and focus search. The tests build small trees, run a visit, a
 * frame or a forced layout, and compare the outcome with numbers worked out by hand. The clipping
 * tests share the notes list, to which a NoteNode adds a line with the stencil and scissor state
 * it meets when its command runs, so the order of the lines is the draw order. Placement and notes
 * come from layout and drawing, so expectations on them must follow those calls.
 */
#include "TestImages.h"
#include "UiStage.h"

#include "2d/LayerColor.h"
#include "2d/LayerGradient.h"
#include "renderer/GroupCommand.h"
#include "renderer/TextureCache.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/Scale9Sprite.h"

namespace kite::test {

namespace {

using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Widget;

class LayoutTest : public UiStage {
protected:
    // The default anchor is the origin, so the position is the layout's lower left corner: a 50 x
    // 50 layout at (10, 10) covers 10..60 on both axes. The rectangles expected below rely on
    // this.
    Layout* layoutOf(Size size, Vec2 position = Vec2::ZERO)
    {
        Layout* layout = Layout::create();
        layout->setContentSize(size);
        layout->setPosition(position);
        return layout;
    }
};

TEST_F(LayoutTest, StartsAbsoluteAnchoredAtTheOriginAndRegistersByName)
{
    Layout* layout = Layout::create();
    EXPECT_EQ(layout->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_EQ(layout->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(layout->getContentSize(), Size::ZERO);
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(layout->getDescription(), "Layout");
    // The default gradient vector points straight down. The background colour test never sets one
    // and expects this same vector on the gradient renderer.
    EXPECT_EQ(layout->getBackgroundColorVector(), Vec2(0, -1));
}

TEST_F(LayoutTest, AbsoluteNeverMovesChildrenAndTheLinearTypesSupplyParameters)
{
    Layout* layout = layoutOf(Size(200, 100));
    Widget* plain = sizedWidget(Size(20, 20));
    plain->setPosition(Vec2(33, 44));
    Widget* kept = sizedWidget(Size(20, 20));
    // This parameter is set while the layout is still absolute, so the later switch to a linear
    // type meets one child with a parameter and one without.
    LinearLayoutParameter* own = LinearLayoutParameter::create();
    own->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
    kept->setLayoutParameter(own);
    layout->addChild(plain);
    layout->addChild(kept);
    drawFrame(layout);
    EXPECT_EQ(plain->getPosition(), Vec2(33, 44));
    EXPECT_EQ(plain->getLayoutParameter(), nullptr);

    // Changing the type supplies parameters at once, before any frame is drawn. A child without
    // one gets a linear parameter with no gravity and zero margins; a child that already has a
    // linear one keeps that very object, hence the pointer comparison.
    layout->setLayoutType(Layout::Type::VERTICAL);
    auto* supplied = dynamic_cast<LinearLayoutParameter*>(plain->getLayoutParameter());
    ASSERT_NE(supplied, nullptr);
    EXPECT_EQ(supplied->getGravity(), LinearLayoutParameter::LinearGravity::NONE);
    EXPECT_TRUE(supplied->getMargin().equals(ui::Margin()));
    EXPECT_EQ(kept->getLayoutParameter(), own);

    drawFrame(layout);
    // Vertical placement runs from the top down: the first child sits at 100 - 20 = 80, the second
    // at 80 - 20 = 60. RIGHT gravity puts the second at x 200 - 20 = 180, while NONE leaves the
    // first at x 0.
    EXPECT_EQ(plain->getPosition(), Vec2(0, 80));
    EXPECT_EQ(kept->getPosition(), Vec2(180, 60));

    // Placement waits for the next visit after a change.
    plain->setContentSize(Size(20, 30));
    // The taller first child has not pushed its neighbour down yet. forceDoLayout then places both
    // without a frame: 100 - 30 - 20 = 50.
    EXPECT_EQ(kept->getPosition(), Vec2(180, 60));
    layout->forceDoLayout();
    EXPECT_EQ(kept->getPosition(), Vec2(180, 50));

    layout->setLayoutType(Layout::Type::RELATIVE);
    // The linear parameter supplied earlier does not suit a relative layout, so the same child now
    // holds one of the other kind.
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(plain->getLayoutParameter()), nullptr);
}

TEST_F(LayoutTest, SwitchingToScissorReleasesTheStencilAndKeepsClipping)
{
    Layout* layout = layoutOf(Size(100, 100));
    // Clipping is switched on before the type changes, so the switch happens while clipping is
    // active. The flag must survive it.
    layout->setClippingEnabled(true);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::SCISSOR);
    // Disabling and enabling again under scissor makes no stencil either.
    layout->setClippingEnabled(false);
    layout->setClippingEnabled(true);
    EXPECT_TRUE(layout->isClippingParent());
}

TEST_F(LayoutTest, NestedClipsIntersect)
{
    Layout* outer = layoutOf(Size(200, 100), Vec2(100, 100));
    outer->setClippingEnabled(true);
    // This layout is larger than the outer one but does not clip, so it adds nothing to the
    // intersection. The search for a clipping ancestor has to pass through it to reach the outer
    // layout.
    Layout* plainBetween = layoutOf(Size(400, 400));
    Layout* inner = layoutOf(Size(50, 50), Vec2(-10, 20));
    inner->setClippingEnabled(true);
    outer->addChild(plainBetween);
    plainBetween->addChild(inner);
    EXPECT_EQ(outer->getClippingRect(), Rect(100, 100, 200, 100));
    // Inner spans x 90..140 and y 120..170 on the stage. Outer starts at x 100, which cuts off 10
    // and leaves a width of 40; the full height of 50 lies inside outer's 100..200.
    EXPECT_EQ(inner->getClippingRect(), Rect(100, 120, 40, 50));

    // Wholly outside to the right: no width left.
    inner->setPosition(Vec2(300, 20));
    // Inner now starts at x 100 + 300 = 400, past outer's right edge at 300. The width stops at 0
    // instead of going negative, and the rectangle keeps inner's own left edge.
    inner->setContentSize(Size(51, 50));
    EXPECT_EQ(inner->getClippingRect(), Rect(400, 120, 0, 50));
}

TEST_F(LayoutTest, StencilClipDrawsTheShapeThenTheContentInsideItsOwnGroup)
{
    NoteNode* before = NoteNode::create("before", &notes);
    Layout* layout = layoutOf(Size(100, 50), Vec2(10, 10));
    layout->setClippingEnabled(true);
    layout->addChild(NoteNode::create("child", &notes));
    NoteNode* after = NoteNode::create("after", &notes);
    Node* root = Node::create();
    root->addChild(before);
    root->addChild(layout);
    root->addChild(after);

    // The tree is visited without rendering, so the queues can be inspected while still full. The
    // dirty flag makes the nodes work out their transforms on this first visit.
    root->visit(renderer, Mat4::IDENTITY, Node::TRANSFORM_DIRTY_FLAG);
    // The main queue holds the two notes around the layout's group; the
    // group holds the clear quad, the stencil shape, the switch to the
    // content, the content and the restore, in that order.
    const RenderQueue& main = renderer->getRenderQueue(0);
    ASSERT_EQ(main.size(), 3u);
    ASSERT_EQ(main.getCommand(1)->getType(), RenderCommand::Type::GROUP_COMMAND);
    const RenderQueue& group =
        renderer->getRenderQueue(static_cast<GroupCommand*>(main.getCommand(1))->getRenderQueueID());
    std::vector<RenderCommand::Type> types;
    for (std::size_t i = 0; i < group.size(); ++i) {
        types.push_back(group.getCommand(i)->getType());
    }
    using T = RenderCommand::Type;
    // The two custom commands are the clear quad and the shape. The three callbacks are the switch
    // to the content, the child's note and the restore; a child drawn before the switch would not
    // be clipped.
    EXPECT_EQ(types, (std::vector<T>{T::CUSTOM_COMMAND, T::CUSTOM_COMMAND, T::CALLBACK_COMMAND, T::CALLBACK_COMMAND,
                                     T::CALLBACK_COMMAND}));

    // Running the queues is what fills the notes. The child alone sees the stencil test on, with
    // reference and read mask 1; the note after the layout shows that the restore put the earlier
    // state back.
    renderer->render();
    EXPECT_EQ(notes,
              (Notes{"before stencil off ref 0 read 0; scissor off", "child stencil on ref 1 read 1; scissor off",
                     "after stencil off ref 0 read 0; scissor off"}));
}

TEST_F(LayoutTest, ScissorClipSetsTheClipRectangleAndRestoresTheOuterOne)
{
    Layout* outer = layoutOf(Size(200, 100), Vec2(100, 100));
    outer->setClippingEnabled(true);
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    Layout* inner = layoutOf(Size(50, 50), Vec2(-10, 20));
    inner->setClippingEnabled(true);
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    // The z orders -1 and 5 place these notes on either side of inner, which has z order 0. The
    // second one is therefore drawn after inner has finished with its own rectangle.
    outer->addChild(NoteNode::create("outer", &notes), -1);
    outer->addChild(inner);
    inner->addChild(NoteNode::create("inner", &notes));
    outer->addChild(NoteNode::create("outer again", &notes), 5);
    Node* root = Node::create();
    root->addChild(outer);
    root->addChild(NoteNode::create("outside", &notes));

    drawFrame(root);
    // Inner's rectangle is its x span 90..140 cut to 100..140, so 40 wide. When inner ends,
    // outer's full rectangle returns rather than no scissor at all; the scissor goes off once
    // outer itself is done.
    EXPECT_EQ(notes, (Notes{"outer stencil off ref 0 read 0; scissor 100 100 200 100",
                            "inner stencil off ref 0 read 0; scissor 100 120 40 50",
                            "outer again stencil off ref 0 read 0; scissor 100 100 200 100",
                            "outside stencil off ref 0 read 0; scissor off"}));
}

TEST_F(LayoutTest, MovingAScissorLayoutRecomputesItsRectangleFromTheParentFlags)
{
    Layout* layout = layoutOf(Size(50, 50), Vec2(10, 10));
    layout->setClippingEnabled(true);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->addChild(NoteNode::create("child", &notes));
    Node* root = Node::create();
    root->addChild(layout);
    drawFrame(root);
    // The first frame has already worked out a rectangle for the old position. Only the layout
    // moves, not its root, so the second frame has to notice the layout's own change and replace
    // that rectangle.
    layout->setPosition(Vec2(30, 40));
    drawFrame(root);
    // The notes gather over both frames, one line from each, so index 0 is the position before the
    // move and index 1 the one after.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "child stencil off ref 0 read 0; scissor 10 10 50 50");
    EXPECT_EQ(notes[1], "child stencil off ref 0 read 0; scissor 30 40 50 50");
}

TEST_F(LayoutTest, BackgroundColourRenderersFollowTheType)
{
    Layout* layout = layoutOf(Size(80, 40));
    // The single colour and the gradient pair are separate settings, and both are made before a
    // renderer exists. Each type below must pick up its own: 10, 20, 30 for SOLID and the pair for
    // GRADIENT.
    layout->setBackgroundColor(Color3B(10, 20, 30));
    layout->setBackgroundColor(Color3B(1, 2, 3), Color3B(4, 5, 6));
    layout->setBackgroundColorOpacity(128);
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    auto* solid = dynamic_cast<LayerColor*>(layout->getProtectedChildByTag(Layout::BACKGROUND_RENDERER_TAG));
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(solid->getOpacity(), 128);
    EXPECT_EQ(solid->getContentSize(), Size(80, 40));
    EXPECT_EQ(solid->getLocalZOrder(), Layout::BACKGROUND_COLOR_Z);

    layout->setBackgroundColorType(Layout::BackgroundColorType::GRADIENT);
    // Changing the type replaces the renderer instead of adding a second one under the same tag.
    // The solid pointer must not be used from here on.
    ASSERT_EQ(layout->getProtectedChildren().size(), 1);
    auto* gradient = dynamic_cast<LayerGradient*>(layout->getProtectedChildByTag(Layout::BACKGROUND_RENDERER_TAG));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(gradient->getEndColor(), Color3B(4, 5, 6));
    EXPECT_EQ(gradient->getVector(), Vec2(0, -1));
    EXPECT_EQ(gradient->getOpacity(), 128);

    // The renderer follows the layout's size without a new call to set the type, and NONE then
    // takes it away altogether.
    layout->setContentSize(Size(90, 45));
    EXPECT_EQ(gradient->getContentSize(), Size(90, 45));
    layout->setBackgroundColorType(Layout::BackgroundColorType::NONE);
    EXPECT_TRUE(layout->getProtectedChildren().empty());
}

TEST_F(LayoutTest, BackgroundImageIsCentredAndStretchedOnlyAsNineSlice)
{
    TestImages images;
    const std::string file = images.solid("background.png", 16, 8, "(10, 20, 30, 255)");
    Layout* layout = layoutOf(Size(100, 50));
    layout->setBackgroundImage("");
    EXPECT_TRUE(layout->getProtectedChildren().empty()) << "an empty name is ignored";
    // The tint is set before there is an image to carry it, so the layout has to remember it and
    // apply it when the renderer is made.
    layout->setBackgroundImageColor(Color3B(200, 100, 50));
    layout->setBackgroundImage(file);
    auto* image = dynamic_cast<ui::Scale9Sprite*>(layout->getProtectedChildByTag(Layout::BACKGROUND_RENDERER_TAG));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(layout->getBackgroundImageTextureSize(), Size(16, 8));
    // The image keeps its texture size of 16 x 8 and sits in the middle of the 100 x 50 layout, at
    // (50, 25).
    EXPECT_EQ(image->getPosition(), Vec2(50, 25));
    EXPECT_EQ(image->getContentSize(), Size(16, 8));
    EXPECT_EQ(image->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(layout->getRenderFile().file, file);

    // As a nine-slice the same renderer takes the layout's size, at once and again after each
    // resize. It is centred anew too: 60 x 40 gives (30, 20).
    layout->setBackgroundImageScale9Enabled(true);
    EXPECT_EQ(image->getContentSize(), Size(100, 50));
    layout->setContentSize(Size(60, 40));
    EXPECT_EQ(image->getContentSize(), Size(60, 40));
    EXPECT_EQ(image->getPosition(), Vec2(30, 20));

    layout->removeBackgroundImage();
    EXPECT_TRUE(layout->getProtectedChildren().empty());
    EXPECT_EQ(layout->getBackgroundImageTextureSize(), Size::ZERO);
    // The texture cache is shared through the director, so it is emptied to keep this image from
    // staying behind for later tests.
    Director::getInstance()->getTextureCache()->removeAllTextures();
}

TEST_F(LayoutTest, ACloneCopiesTypeClippingAndBackground)
{
    Layout* layout = layoutOf(Size(80, 40));
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    layout->setClippingEnabled(true);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    layout->setBackgroundColor(Color3B(7, 8, 9));
    layout->setLoopFocus(true);
    // The child is added after the type is set and receives its linear parameter from the layout.
    // The clone has to hold a child of its own with such a parameter, as checked at the end.
    layout->addChild(sizedWidget(Size(10, 10)));
    auto* copy = dynamic_cast<Layout*>(layout->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_EQ(copy->getBackgroundColor(), Color3B(7, 8, 9));
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_EQ(copy->getContentSize(), Size(80, 40));
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_NE(
        dynamic_cast<LinearLayoutParameter*>(static_cast<Widget*>(copy->getChildren().at(0))->getLayoutParameter()),
        nullptr);
}

TEST_F(LayoutTest, FocusEntersTheNearestChildOrStaysWhenPassingIsOff)
{
    Layout* row = layoutOf(Size(300, 50));
    row->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* left = sizedWidget(Size(100, 50));
    Widget* right = sizedWidget(Size(100, 50));
    row->addChild(left);
    row->addChild(right);
    stage.scene->addChild(row);
    // The search compares positions, so the children have to be placed first: left at x 0 and
    // right at x 100. No frame is drawn here to do it.
    row->forceDoLayout();

    right->setFocused(true);
    // The call does more than search: it moves the focus to the widget it returns, as the next
    // check shows.
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::LEFT, right), left);
    EXPECT_TRUE(left->isFocused());
    // At the left end without loop focus the focus stays.
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::LEFT, left), left);
    row->setLoopFocus(true);
    // With loop focus on, going left from the first child wraps round to the last.
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::LEFT, left), right);

    // A layout that keeps focus to itself answers itself when no layout is
    // above it.
    row->setPassFocusToChild(false);
    row->setFocused(true);
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::RIGHT, row), row);
    // Clears the focus from the widgets that took part, so that none is left focused when the test
    // ends.
    row->setFocused(false);
    right->setFocused(false);
    left->setFocused(false);
}

// Focus moving right from w into the layout p picks p's child layout whose
// focusable widget is nearest; 10.9 and 10.2 points both count as 10, so
// the first one scanned wins.
TEST_F(LayoutTest, FocusDistancesIntoChildLayoutsAreWholePoints)
{
    // Zero sizes make a widget's centre equal its position, so the distances from w are exactly
    // the offsets set below, 10.9 and 10.2. The layouts inside p stay absolute and do not move
    // their children.
    Layout* row = layoutOf(Size(0, 0));
    row->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* w = sizedWidget(Size(0, 0));
    Layout* p = layoutOf(Size(0, 0));
    Layout* first = layoutOf(Size(0, 0));
    Layout* second = layoutOf(Size(0, 0));
    Widget* fartherBy07 = sizedWidget(Size(0, 0));
    fartherBy07->setPosition(Vec2(10.9f, 0));
    Widget* nearer = sizedWidget(Size(0, 0));
    nearer->setPosition(Vec2(0, 10.2f));
    first->addChild(fartherBy07);
    second->addChild(nearer);
    // The order of these two calls decides the result. Both distances cut to 10, the later layout
    // is not nearer, and the first keeps its place; comparing the exact values would pick the
    // other widget.
    p->addChild(first);
    p->addChild(second);
    row->addChild(w);
    row->addChild(p);
    stage.scene->addChild(row);

    w->setFocused(true);
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::RIGHT, w), fartherBy07);
    EXPECT_TRUE(fartherBy07->isFocused());
    fartherBy07->setFocused(false);
    w->setFocused(false);
}

} // namespace

} // namespace kite::test
