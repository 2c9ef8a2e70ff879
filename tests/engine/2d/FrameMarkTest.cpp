// The director presents a frame only when something on screen changed: a
// scene left alone presents nothing, and every kind of change to what is
// drawn (a node's geometry, visibility, colour, children, a label's text, a
// draw node's shapes, a texture's pixels, an action's step, a scene switch,
// input) presents the frame it happens in, once. Headless: the view counts
// its swaps.
#include "../base/DirectorStage.h"
#include "../renderer/TestDevice.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/MoveActions.h"
#include "2d/Sprite.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/BuiltinShaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kite::test {

namespace {

// A scene with a sprite, a label and a draw node, drawn until nothing
// changes any more.
class FrameMarkStage {
public:
    FrameMarkStage()
    {
        using namespace backend::BuiltinShaders;
        const Reflection vertex = Reflection()
                                      .attribute("a_position", 0)
                                      .attribute("a_color", 1)
                                      .attribute("a_texCoord", 2)
                                      .value("u_MVPMatrix", UniformKind::MAT4)
                                      .value("u_alpha", UniformKind::FLOAT);
        for (const char* source : {colorVertex, drawNodeTriangleVertex, drawNodePointVertex, textureColorVertex}) {
            _gpu.device->reflections[source] = vertex;
        }
        _gpu.device->reflections[textureColorFragment] = Reflection().texture("u_texture", 0);
        _view = HeadlessView::create(320, 240);
        _view->retain();
        director()->setOpenGLView(_view);
        const unsigned char pixels[4 * 4 * 4] = {};
        _texture = new Texture2D;
        EXPECT_TRUE(_texture->initWithData(pixels, sizeof pixels, backend::PixelFormat::RGBA8888,
                                           backend::PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
        scene = Scene::create();
        sprite = Sprite::createWithTexture(_texture);
        label = Label::createWithSystemFont("one", "", 12.0f);
        shapes = DrawNode::create();
        shapes->drawLine(Vec2(0, 0), Vec2(10, 10), Color4F::WHITE);
        for (Node* node : {static_cast<Node*>(sprite), static_cast<Node*>(label), static_cast<Node*>(shapes)}) {
            scene->addChild(node);
        }
        director()->runWithScene(scene);
        settle();
    }
    ~FrameMarkStage()
    {
        _texture->release();
        _view->release();
    }
    FrameMarkStage(const FrameMarkStage&) = delete;
    FrameMarkStage& operator=(const FrameMarkStage&) = delete;

    static Director* director() { return Director::getInstance(); }
    Texture2D* texture() const { return _texture; }

    // The swaps of one frame.
    int frame()
    {
        const int before = _view->swaps;
        director()->mainLoop(kStep);
        return _view->swaps - before;
    }
    // Frames until one presents nothing; false when they never stop.
    bool settle()
    {
        for (int i = 0; i < 10; ++i) {
            if (frame() == 0) {
                return true;
            }
        }
        return false;
    }

    Scene* scene = nullptr;
    Sprite* sprite = nullptr;
    Label* label = nullptr;
    DrawNode* shapes = nullptr;

private:
    InstalledTestDevice _gpu;
    DirectorGuard _guard;
    HeadlessView* _view = nullptr;
    Texture2D* _texture = nullptr;
};

struct Change {
    const char* name;
    std::function<void(FrameMarkStage&)> apply;
};

} // namespace

TEST(FrameMarkTest, AStaticScenePresentsNothing)
{
    FrameMarkStage stage;
    int presented = 0;
    for (int i = 0; i < 120; ++i) {
        presented += stage.frame();
    }
    EXPECT_EQ(presented, 0);
    // Setting what is already there changes nothing either; neither do
    // shapes drawn again as they were, at the line width they had (which
    // clear resets).
    stage.sprite->setPosition(stage.sprite->getPosition());
    stage.sprite->setColor(stage.sprite->getColor());
    stage.label->setString("one");
    const float lineWidth = stage.shapes->getLineWidth();
    stage.shapes->clear();
    stage.shapes->setLineWidth(lineWidth);
    stage.shapes->drawLine(Vec2(0, 0), Vec2(10, 10), Color4F::WHITE);
    EXPECT_EQ(stage.frame(), 0);
}

TEST(FrameMarkTest, EachKindOfChangePresentsItsFrameOnce)
{
    const unsigned char white[4 * 4 * 4] = {255, 255, 255, 255};
    const std::vector<Change> changes = {
        {"position", [](FrameMarkStage& s) { s.sprite->setPosition(5, 6); }},
        {"scale", [](FrameMarkStage& s) { s.sprite->setScale(2.0f); }},
        {"rotation", [](FrameMarkStage& s) { s.label->setRotation(30.0f); }},
        {"hidden", [](FrameMarkStage& s) { s.sprite->setVisible(false); }},
        {"colour", [](FrameMarkStage& s) { s.sprite->setColor(Color3B(255, 0, 0)); }},
        {"opacity", [](FrameMarkStage& s) { s.label->setOpacity(10); }},
        {"child added", [](FrameMarkStage& s) { s.scene->addChild(Node::create()); }},
        {"child removed", [](FrameMarkStage& s) { s.shapes->removeFromParent(); }},
        {"order", [](FrameMarkStage& s) { s.sprite->setLocalZOrder(3); }},
        {"label text", [](FrameMarkStage& s) { s.label->setString("two"); }},
        {"label colour", [](FrameMarkStage& s) { s.label->setTextColor(Color4B(0, 255, 0, 255)); }},
        {"shapes", [](FrameMarkStage& s) {
             s.shapes->clear();
             s.shapes->drawLine(Vec2(0, 0), Vec2(10, 20), Color4F::WHITE);
         }},
        {"texture pixels", [&white](FrameMarkStage& s) { s.texture()->updateWithData(white, 0, 0, 1, 1); }},
        {"scene switch", [](FrameMarkStage&) { FrameMarkStage::director()->replaceScene(Scene::create()); }},
        {"key press", [](FrameMarkStage&) {
             EventKeyboard press(EventKeyboard::KeyCode::KEY_A, true);
             FrameMarkStage::director()->getEventDispatcher()->dispatchEvent(&press);
         }},
        {"asked", [](FrameMarkStage&) { Director::setNeedsDraw(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        FrameMarkStage stage;
        change.apply(stage);
        EXPECT_EQ(stage.frame(), 1) << "the change is on screen in the next frame";
        EXPECT_TRUE(stage.settle()) << "and the frames after it present nothing";
    }
}

// Changes nobody sees present nothing: a node off stage, under a hidden
// parent, or faded out with no children.
TEST(FrameMarkTest, ChangesNobodySeesPresentNothing)
{
    FrameMarkStage stage;
    Node* offStage = Node::create();
    offStage->retain();
    offStage->setPosition(40, 40);
    Node* hidden = Node::create();
    stage.scene->addChild(hidden);
    ASSERT_EQ(stage.frame(), 1);
    hidden->setVisible(false);
    ASSERT_EQ(stage.frame(), 1);
    Node* underHidden = Node::create();
    hidden->addChild(underHidden);
    underHidden->setPosition(7, 7);
    stage.sprite->setOpacity(0);
    ASSERT_EQ(stage.frame(), 1);
    stage.sprite->setRotation(45.0f);
    EXPECT_EQ(stage.frame(), 0);
    offStage->release();
}

// A running action draws every frame while its target shows, and the
// frames stop when it is done.
TEST(FrameMarkTest, AnActionPresentsEachOfItsStepsAndStopsWithIt)
{
    FrameMarkStage stage;
    stage.sprite->runAction(MoveBy::create(4 * kStep, Vec2(40, 0)));
    int presented = 0;
    for (int i = 0; i < 4; ++i) {
        presented += stage.frame();
    }
    EXPECT_EQ(presented, 4);
    EXPECT_TRUE(stage.settle());
}

} // namespace kite::test
