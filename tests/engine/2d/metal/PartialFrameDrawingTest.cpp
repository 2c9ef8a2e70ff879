#include "NodeDrawing.h"

#include "../../base/DirectorStage.h"

#include "2d/DrawNode.h"
#include "2d/Grid.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/NodeGrid.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/EventDispatcher.h"
#include "base/EventMouse.h"
#include "renderer/CustomCommand.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/metal/CommandBufferMTL.h"

#include "metal/Drawable.h"
#include "metal/Texture.h"

#include <functional>
#include <string>

namespace kite::test {

namespace {

// A view that clears and refills its line as it draws, as the cursors'
// layer does from the state it shows: no setter marks the change, which
// the frame learns of only as the line is drawn.
class RefillingLineView : public Node {
public:
    static RefillingLineView* create() { return createNode<RefillingLineView>(); }

    bool init() override
    {
        if (!Node::init()) {
            return false;
        }
        line_ = DrawNode::create(2.0f);
        addChild(line_);
        return true;
    }

    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        line_->clear();
        line_->setVisible(shown);
        line_->drawLine(from, to, colour);
    }

    Vec2 from{70, 4};
    Vec2 to{70, 116};
    Color4F colour{0.1f, 1.0f, 0.9f, 1};
    bool shown = true;

private:
    DrawNode* line_ = nullptr;
};

// A scene the director draws into a 160 x 120 drawable, frame by frame as
// a window does: each frame's texture is held until the next one is drawn,
// so frames alternate between two textures, each a frame behind.
class PartialFrameDrawingTest : public NodeDrawingOf<160, 120> {
protected:
    void SetUp() override
    {
        NodeDrawingOf::SetUp();
        Director* director = Director::getInstance();
        director->setOpenGLView(HeadlessView::create(kWidth, kHeight));
        scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(20, 30, 90, 255), kWidth, kHeight));
        // Straight lines and a fan through the whole window, which every
        // partial frame cuts through.
        lines = DrawNode::create();
        lines->drawLine(Vec2(0, 0), Vec2(kWidth, kHeight), Color4F(0.9f, 0.8f, 0.1f, 1));
        lines->drawSolidCircle(Vec2(100, 60), 30, 0, 24, Color4F(0.2f, 0.8f, 0.3f, 0.5f));
        scene->addChild(lines);
        bar = LayerColor::create(Color4B(200, 60, 40, 180), 22, 9);
        bar->setPosition(30, 20);
        scene->addChild(bar);
        picture = Sprite::createWithTexture(checkerTexture());
        picture->setScale(6.0f);
        picture->setPosition(60.3f, 70.7f);
        scene->addChild(picture);
        // The marker stands over the picture's edge, half transparent:
        // what it leaves behind and what it covers are both in view.
        marker = Sprite::createWithTexture(checkerTexture());
        marker->setScale(3.0f, 4.0f);
        marker->setOpacity(220);
        marker->setPosition(80.0f, 64.0f);
        scene->addChild(marker);
        // Nodes that say where they draw besides sprites and colour layers:
        // a small shape, a text, and a group whose members all say it.
        shape = DrawNode::create(3.0f);
        shape->drawDot(Vec2(18, 100), 5, Color4F(1, 1, 1, 0.8f));
        shape->drawLine(Vec2(10, 80), Vec2(34, 92), Color4F(0.9f, 0.3f, 0.6f, 1));
        shape->drawPoint(Vec2(40, 104), 5.0f, Color4F(0.3f, 1, 1, 1));
        scene->addChild(shape);
        // Every glyph the changes show is in the font's atlas from the start:
        // a new glyph changes the atlas's texture, which draws everything.
        caption = Label::createWithTTF("2.458 GHz", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12.0f);
        caption->setPosition(118, 104);
        caption->enableShadow(Color4B(0, 0, 0, 200), Size(2, -2));
        scene->addChild(caption);
        group = Node::create();
        group->setPosition(120, 14);
        Sprite* member = Sprite::createWithTexture(checkerTexture());
        member->setScale(2.0f);
        group->addChild(member);
        LayerColor* backing = LayerColor::create(Color4B(90, 200, 90, 160), 10, 6);
        backing->setPosition(4, 4);
        group->addChild(backing);
        scene->addChild(group);
        // A cursor over the picture and the lines.
        view = RefillingLineView::create();
        scene->addChild(view);
        director->runWithScene(scene);
        frame();
        frame();
    }

    void TearDown() override
    {
        if (held) {
            held->release();
            held = nullptr;
        }
        tearDownWithTheDirector();
    }

    // A 4 x 4 texture of distinct colours, filtered linearly when scaled,
    // so that a sprite's edges blend into what is under it.
    static Texture2D* checkerTexture()
    {
        unsigned char pixels[4 * 4 * 4];
        for (int i = 0; i < 16; ++i) {
            pixels[i * 4 + 0] = static_cast<unsigned char>(40 + i * 13);
            pixels[i * 4 + 1] = static_cast<unsigned char>((i % 2) ? 230 : 50);
            pixels[i * 4 + 2] = static_cast<unsigned char>(255 - i * 11);
            pixels[i * 4 + 3] = static_cast<unsigned char>(i == 5 ? 90 : 255);
        }
        auto* texture = new Texture2D;
        texture->initWithData(pixels, sizeof pixels, backend::PixelFormat::RGBA8888, backend::PixelFormat::RGBA8888, 4,
                              4, Size(4, 4));
        texture->autorelease();
        return texture;
    }

    // What input does, as a drag over a view: it asks for a frame, drawn
    // where what answers it changes.
    static void input()
    {
        EventMouse move(EventMouse::MouseEventType::MOUSE_MOVE);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&move);
    }

    // Runs the director's frame and reads back what it drew: empty when it
    // drew nothing.
    std::vector<unsigned char> frame()
    {
        Director* director = Director::getInstance();
        ::mtl::Texture* target = backend::DeviceMTL::currentDrawable()->texture();
        target->retain();
        std::vector<unsigned char> captured;
        CaptureScreenCallbackCommand capture;
        readBackInto(*director->getRenderer(), capture, captured);
        director->drawScene();
        ::mtl::waitForAllCommandBuffers();
        // The frame before is let go only now, as a window's shared image
        // lets go of it once the next frame is queued.
        if (held) {
            held->release();
        }
        held = target;
        return captured;
    }

    static const backend::CommandBufferMTL& commands()
    {
        return *static_cast<backend::CommandBufferMTL*>(Director::getInstance()->getRenderer()->getCommandBuffer());
    }

    // The pixels the two images differ in.
    static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        int count = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            count += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3]) ? 1 : 0;
        }
        return count;
    }

    Scene* scene = nullptr;
    DrawNode* lines = nullptr;
    LayerColor* bar = nullptr;
    Sprite* picture = nullptr;
    Sprite* marker = nullptr;
    DrawNode* shape = nullptr;
    Label* caption = nullptr;
    Node* group = nullptr;
    RefillingLineView* view = nullptr;
    ::mtl::Texture* held = nullptr;
};

// A change to one small node, made in three steps: the first frame after
// a whole one starts from a copy of it (its own texture is a frame behind),
// the next ones are drawn where the node was and is, each on a texture two
// frames behind, brought up to date with both frames' changes; the last
// lands on the texture the copy filled.
struct SmallChange {
    const char* name;
    std::function<void(Sprite* marker, LayerColor* bar, int step)> apply;
};

// Shapes of one of two kinds by step, as a view that clears and refills
// its draw node would.
void refill(DrawNode* shape, int step)
{
    shape->clear();
    shape->setLineWidth(step ? 2.0f : 4.0f);
    shape->drawLine(Vec2(8.0f + 6.0f * step, 84), Vec2(30, 96.0f - 5.0f * step), Color4F(0.9f, 0.3f, 0.6f, 1));
    shape->drawDot(Vec2(18, 100), step ? 3.0f : 6.0f, Color4F(1, 1, step ? 0.2f : 1, 0.8f));
    shape->drawPoint(Vec2(40.0f - 4.0f * step, 104), step ? 7.0f : 4.0f, Color4F(0.3f, 1, 1, 1));
}

TEST_F(PartialFrameDrawingTest, AFrameDrawnWhereOneSmallNodeChangedEqualsTheWholeFrame)
{
    const SmallChange changes[] = {
        {"moved by whole pixels", [](Sprite* m, LayerColor*, int) { m->setPositionX(m->getPositionX() + 7.0f); }},
        {"moved by a fraction of a pixel",
         [](Sprite* m, LayerColor*, int) { m->setPosition(m->getPosition() + Vec2(0.35f, -0.6f)); }},
        {"rotated", [](Sprite* m, LayerColor*, int) { m->setRotation(m->getRotation() + 20.0f); }},
        {"scaled", [](Sprite* m, LayerColor*, int) { m->setScale(m->getScaleX() * 1.3f, m->getScaleY() * 0.8f); }},
        {"tinted", [](Sprite* m, LayerColor*, int step) { m->setColor(Color3B(255, step ? 90 : 160, 120)); }},
        {"faded", [](Sprite* m, LayerColor*, int step) { m->setOpacity(step ? 100 : 160); }},
        {"hidden, moved while hidden, shown",
         [](Sprite* m, LayerColor*, int step) {
             if (step == 1) {
                 m->setVisible(false);
                 m->setPositionX(m->getPositionX() - 11.0f);
             } else {
                 m->setVisible(true);
                 m->setPositionY(m->getPositionY() + 5.0f);
             }
         }},
        {"anchored elsewhere",
         [](Sprite* m, LayerColor*, int step) { m->setAnchorPoint(Vec2(step ? 0.0f : 1.0f, 0.3f)); }},
        {"cut to part of its texture",
         [](Sprite* m, LayerColor*, int step) { m->setTextureRect(Rect(step ? 1.0f : 0.0f, 0, 3, 3)); }},
        {"a layer moved under the picture",
         [](Sprite*, LayerColor* b, int) { b->setPosition(b->getPosition() + Vec2(9.0f, 11.0f)); }},
        {"a layer resized", [](Sprite*, LayerColor* b, int step) { b->setContentSize(Size(step ? 14 : 30, 12)); }},
        {"a draw node's shapes redrawn", [this](Sprite*, LayerColor*, int step) { refill(shape, step); }},
        {"a draw node recoloured in place",
         [this](Sprite*, LayerColor*, int step) {
             shape->clear();
             shape->drawSolidRect(Vec2(10, 84), Vec2(30, 100), Color4F(step ? 0.2f : 0.9f, 0.5f, 0.4f, 1));
         }},
        {"a draw node moved", [this](Sprite*, LayerColor*, int step) { shape->setPosition(step ? 6.0f : -3.0f, 2); }},
        {"a draw node emptied and filled",
         [this](Sprite*, LayerColor*, int step) {
             shape->clear();
             if (step == 0) {
                 refill(shape, 1);
             }
         }},
        {"a line its view refills as it draws, moved",
         [this](Sprite*, LayerColor*, int step) {
             view->from.x = view->to.x = step ? 63.0f : 77.5f;
             input();
         }},
        {"a line its view refills as it draws, recoloured in place",
         [this](Sprite*, LayerColor*, int step) {
             view->colour = Color4F(step ? 1.0f : 0.4f, 0.2f, 0.6f, 1);
             input();
         }},
        {"a label's text", [this](Sprite*, LayerColor*, int step) { caption->setString(step ? "5 GHz" : "2.48 GHz"); }},
        {"a label moved", [this](Sprite*, LayerColor*, int step) { caption->setPosition(step ? 112 : 121, 100); }},
        {"a label recoloured",
         [this](Sprite*, LayerColor*, int step) { caption->setTextColor(Color4B(step ? 255 : 90, 200, 40, 255)); }},
        {"a group moved", [this](Sprite*, LayerColor*, int step) { group->setPosition(step ? 112 : 124, 18); }},
        {"a group faded",
         [this](Sprite*, LayerColor*, int step) {
             group->setCascadeOpacityEnabled(true);
             group->setOpacity(step ? 90 : 200);
         }},
        {"two nodes far apart",
         [this](Sprite* m, LayerColor*, int step) {
             m->setOpacity(step ? 120 : 230);
             group->setPositionY(step ? 12.0f : 20.0f);
         }},
        {"a group hidden, then shown moved",
         [this](Sprite*, LayerColor*, int step) {
             group->setVisible(step == 0);
             group->setPositionX(step ? 104 : 118);
         }},
    };
    const size_t window = static_cast<size_t>(kWidth) * kHeight;
    Director::setNeedsDraw();
    std::vector<unsigned char> before = frame();
    for (const SmallChange& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<unsigned char> partial;
        for (const int step : {0, 1, 0}) {
            change.apply(marker, bar, step);
            partial = frame();
            ASSERT_FALSE(partial.empty());
            EXPECT_FALSE(Director::getInstance()->lastFrameWasWhole());
            ASSERT_FALSE(commands().lastFrameDrawnWhole()) << "the frame is drawn only where it changed";
            size_t drawn = 0;
            for (const ::mtl::ScissorRect& part : commands().lastFrameDrawnParts()) {
                drawn += static_cast<size_t>(part.width) * part.height;
            }
            EXPECT_LT(drawn, window / 4);
        }
        EXPECT_GT(differing(partial, before), 0) << "the change shows";

        Director::setNeedsDraw();
        const std::vector<unsigned char> whole = frame();
        ASSERT_TRUE(commands().lastFrameDrawnWhole());
        EXPECT_EQ(differing(partial, whole), 0) << "the partial frame and a whole redraw agree pixel for pixel";
        if (differing(partial, whole) != 0) {
            savePNG(std::string("partial_frame_") + change.name, partial.data(), kWidth, kHeight);
            savePNG(std::string("whole_frame_") + change.name, whole.data(), kWidth, kHeight);
        }
        // The next case starts after a whole frame that changed more than
        // this one's texture shows: the frame after it that is drawn in
        // part starts from that frame, whichever texture it is drawn in.
        const float across = 9.0f * static_cast<float>(&change - changes);
        lines->drawLine(Vec2(0, kHeight - across), Vec2(kWidth, across), Color4F(0.1f, 0.5f, 0.9f, 1));
        Director::setNeedsDraw();
        before = frame();
        ASSERT_TRUE(commands().lastFrameDrawnWhole());
    }
    savePNG("partial_frames_after_every_change", before.data(), kWidth, kHeight);
}

// A cursor dragged over a still picture by a view that refills its line as
// it draws, frame by frame as input comes: each frame, drawn only where the
// line was and is, equals a whole redraw, with no trail of the line's old
// places and no line left in its old colour.
TEST_F(PartialFrameDrawingTest, ALineAViewRefillsAsItDrawsLeavesNoTrailAndNoOldColour)
{
    const Color4F cyan(0.1f, 1.0f, 0.9f, 1);
    const Color4F amber(1.0f, 0.7f, 0.1f, 1);
    const Color4F magenta(0.9f, 0.2f, 0.8f, 1);
    const struct {
        const char* name;
        float x;
        Color4F colour;
        bool shown;
    } steps[] = {
        {"dragged right", 76, cyan, true},
        {"dragged by a fraction of a pixel", 76.4f, cyan, true},
        {"dragged onto the picture", 58, cyan, true},
        {"recoloured where it is", 58, amber, true},
        {"dragged and recoloured", 90, magenta, true},
        {"hidden", 90, magenta, false},
        {"moved while hidden, shown", 40, cyan, true},
        {"dragged back", 70, cyan, true},
    };
    Director::setNeedsDraw();
    frame();
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        view->from.x = view->to.x = step.x;
        view->colour = step.colour;
        view->shown = step.shown;
        input();
        const std::vector<unsigned char> partial = frame();
        ASSERT_FALSE(partial.empty());
        ASSERT_FALSE(commands().lastFrameDrawnWhole()) << "drawn only where the line was and is";
        Director::setNeedsDraw();
        const std::vector<unsigned char> whole = frame();
        ASSERT_TRUE(commands().lastFrameDrawnWhole());
        EXPECT_EQ(differing(partial, whole), 0) << "the partial frame and a whole redraw agree pixel for pixel";
        const std::string name = "refilled_line_" + std::to_string(++index);
        savePNG(name + "_partial", partial.data(), kWidth, kHeight);
        if (differing(partial, whole) != 0) {
            savePNG(name + "_whole", whole.data(), kWidth, kHeight);
        }
    }
}

// Changes far apart are drawn each where it is, not in one rectangle
// holding both; changes that meet are drawn as one.
TEST_F(PartialFrameDrawingTest, ChangesFarApartAreDrawnInPartsOfTheirOwn)
{
    group->setPosition(140, 8);
    Director::setNeedsDraw();
    frame();
    frame();
    for (int step = 0; step < 3; ++step) {
        marker->setPositionX(marker->getPositionX() + (step == 1 ? -4.0f : 4.0f));
        group->setPositionX(group->getPositionX() + (step == 1 ? -3.0f : 3.0f));
        const std::vector<unsigned char> partial = frame();
        ASSERT_FALSE(partial.empty());
        ASSERT_FALSE(commands().lastFrameDrawnWhole());
        EXPECT_EQ(Director::getInstance()->lastFrameChangeParts().size(), 2u);
        EXPECT_EQ(commands().lastFrameDrawnParts().size(), 2u) << "each texture draws its two frames' parts united";
        Director::setNeedsDraw();
        const std::vector<unsigned char> whole = frame();
        EXPECT_EQ(differing(partial, whole), 0) << "step " << step;
        frame();
    }
    caption->setPosition(90, 70);
    marker->setPositionX(marker->getPositionX() + 2.0f);
    ASSERT_FALSE(frame().empty());
    EXPECT_EQ(Director::getInstance()->lastFrameChangeParts().size(), 1u) << "a text moved onto the marker";
}

// A node drawing by a command of its own, with no word of where it lands,
// or, while told to, with a word of where it draws.
class UnnotedDraw : public Node {
public:
    static UnnotedDraw* create() { return createNode<UnnotedDraw>(); }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override
    {
        _command.init(getGlobalZOrder());
        renderer->addCommand(&_command);
        if (noted) {
            noteDrawnArea(transform, Rect(0, 0, 8, 8));
        }
    }

    bool noted = false;

private:
    CustomCommand _command;
};

// A change that draws the frame whole: what it needs on stage first, the
// change, and whether a small change beside what it added is still drawn
// in part (a grid draws every frame whole).
struct WholeChange {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> apply;
    bool partialBeside;
};

TEST_F(PartialFrameDrawingTest, ChangesWithoutAPlaceDrawTheWholeFrame)
{
    Node* holder = Node::create();
    Sprite* member = Sprite::createWithTexture(checkerTexture());
    member->setPosition(20, 90);
    holder->addChild(member);
    holder->addChild(UnnotedDraw::create());
    scene->addChild(holder);
    frame();
    frame();
    // A small change in the same frame as one of these is drawn whole too.
    marker->setPositionX(marker->getPositionX() + 3);
    holder->setPositionX(holder->getPositionX() + 3);
    ASSERT_FALSE(frame().empty());
    EXPECT_TRUE(commands().lastFrameDrawnWhole());

    // A node that said where it drew, then draws without a word.
    Node* quieted = Node::create();
    UnnotedDraw* quieting = UnnotedDraw::create();
    quieting->noted = true;
    quieted->addChild(quieting);
    quieted->setPosition(140, 60);
    // A sprite drawn through a grid's picture, which lands elsewhere.
    NodeGrid* gridded = NodeGrid::create();
    Sprite* warped = Sprite::createWithTexture(checkerTexture());
    warped->setPosition(120, 30);
    gridded->addChild(warped);
    // The scene that replaces this one, holding less than the window: a
    // switch leaves nothing of the scene before, though nothing in the new
    // one was marked on stage.
    Scene* next = Scene::create();
    LayerColor* patch = LayerColor::create(Color4B(90, 20, 30, 255), 50, 30);
    patch->setPosition(90, 70);
    next->addChild(patch);
    Sprite* shown = Sprite::createWithTexture(checkerTexture());
    shown->setScale(5.0f);
    shown->setPosition(40, 40);
    next->addChild(shown);
    const WholeChange changes[] = {
        {"a group holding a node that draws without a place", [] {},
         [holder] { holder->setPositionX(holder->getPositionX() + 5); }, true},
        {"a node that starts drawing without a word as a change beside it is drawn",
         [this, quieted] {
             scene->addChild(quieted);
             frame();
             frame();
         },
         [this, quieting] {
             quieting->noted = false;
             marker->setOpacity(marker->getOpacity() == 220 ? 200 : 220);
         },
         true},
        {"a group holding a node that said where it drew, then drew without a word", [] {},
         [quieted] { quieted->setPositionX(quieted->getPositionX() + 4); }, true},
        {"a node that said where it drew, then drew without a word, moved", [] {},
         [quieting] { quieting->setPositionY(quieting->getPositionY() + 3); }, true},
        {"a mark without a place", [] {}, [] { Director::setNeedsDraw(); }, true},
        {"a group given a node", [] {}, [this] { group->addChild(Sprite::createWithTexture(checkerTexture())); }, true},
        {"a sprite under an active grid",
         [this, gridded] {
             Grid3D* grid = Grid3D::create(Size(2, 2));
             gridded->setGrid(grid);
             grid->setActive(true);
             scene->addChild(gridded);
         },
         [warped] { warped->setPositionX(warped->getPositionX() + 2); }, false},
        {"a new scene",
         [this, gridded] {
             gridded->removeFromParent();
             frame();
             frame();
         },
         [next] { Director::getInstance()->replaceScene(next); }, true},
    };
    for (const WholeChange& change : changes) {
        SCOPED_TRACE(change.name);
        change.setUp();
        frame();
        frame();
        if (change.partialBeside) {
            // Nothing else on stage draws the frame whole.
            marker->setOpacity(marker->getOpacity() == 220 ? 200 : 220);
            ASSERT_FALSE(frame().empty());
            ASSERT_FALSE(commands().lastFrameDrawnWhole()) << "a small change beside it is drawn in part";
            frame();
        }
        change.apply();
        const std::vector<unsigned char> changed = frame();
        ASSERT_FALSE(changed.empty());
        EXPECT_TRUE(Director::getInstance()->lastFrameWasWhole());
        EXPECT_TRUE(commands().lastFrameDrawnWhole());
        Director::setNeedsDraw();
        const std::vector<unsigned char> whole = frame();
        EXPECT_EQ(differing(changed, whole), 0) << "the frame shows what a whole redraw does";
        if (differing(changed, whole) != 0) {
            savePNG(std::string("drawn_whole_") + change.name, changed.data(), kWidth, kHeight);
            savePNG(std::string("redrawn_whole_") + change.name, whole.data(), kWidth, kHeight);
        }
    }
}

// Input brings a frame, drawn only where what answered it changed.
TEST_F(PartialFrameDrawingTest, InputAloneDrawsOnlyWhatItsAnswerChanged)
{
    frame();
    EventMouse move(EventMouse::MouseEventType::MOUSE_MOVE);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&move);
    frame();
    EXPECT_FALSE(Director::getInstance()->lastFrameWasWhole()) << "a move with no answer changes nothing";
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&move);
    marker->setPositionX(marker->getPositionX() + 4);
    ASSERT_FALSE(frame().empty());
    EXPECT_FALSE(Director::getInstance()->lastFrameWasWhole());
    EXPECT_FALSE(commands().lastFrameDrawnWhole());
}

} // namespace

} // namespace kite::test
