/*
 * Follows a TransitionScene from creation to hand-over: which scene becomes the out scene, when
 * both scenes are entered and exited, in what order they draw and which in scenes are refused. The
 * probes in the scenes of ProbedScenes write to one shared log, which the draw order test reads
 * back. A replacement asked of the director takes effect in a later tick, so a test has to call
 * frame() between asking for it and checking it.
 */
#include "EffectStage.h"

#include "../DrawProbe.h"

#include "2d/TransitionScene.h"
#include "base/EventDispatcher.h"

namespace kite::test {

namespace {

// A transition with the out scene on top, or the default order.
class OrderedTransition : public TransitionScene {
public:
    static OrderedTransition* create(float duration, Scene* scene, bool inOnTop)
    {
        return createTransition<OrderedTransition>([&](OrderedTransition& t) {
            // Stored before initWithDuration, so that a sceneOrder call made during initialisation
            // already reads the requested order and not the default true.
            t._inOnTop = inOnTop;
            return t.initWithDuration(duration, scene);
        });
    }

protected:
    friend class TransitionScene;
    void sceneOrder() override { _isInSceneOnTop = _inOnTop; }
    bool _inOnTop = true;
};

// Scenes whose probes log their draws; a base of the fixture so that it
// outlives the stage, whose teardown still exits them.
struct ProbedScenes {
    // The body runs before the members are destroyed, so the scenes give up their references while
    // the log their probes point to still exists.
    ~ProbedScenes()
    {
        for (Scene* scene : owned) {
            scene->release();
        }
    }
    // A retained scene holding one probe named name.
    Scene* probedScene(const char* name)
    {
        Scene* scene = Scene::create();
        scene->addChild(DrawProbe<Node>::create(name, &log));
        // This reference is the one the destructor releases; it keeps the scene usable after the
        // director has dropped it.
        scene->retain();
        owned.push_back(scene);
        return scene;
    }

    DrawLog log;
    std::vector<Scene*> owned;
};

class TransitionSceneTest : public ProbedScenes, public EffectStage {
protected:
    void frame() { stage.director->mainLoop(1.0f / 60); }
};

TEST_F(TransitionSceneTest, TheRunningSceneIsTheOutSceneAndTheInSceneEntersAtTheStart)
{
    Scene* in = probedScene("in");
    TransitionScene* transition = TransitionScene::create(2, in);
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->getOutScene(), stage.scene);
    EXPECT_EQ(transition->getInScene(), in);
    EXPECT_FLOAT_EQ(transition->getDuration(), 2);
    EXPECT_TRUE(transition->isInSceneOnTop());

    // The test still reads the transition after the director has moved on to the in scene, so it
    // holds a reference until the release below.
    transition->retain();
    stage.director->replaceScene(transition);
    frame();
    EXPECT_EQ(stage.director->getRunningScene(), transition);
    EXPECT_TRUE(in->isRunning());
    EXPECT_TRUE(stage.scene->isRunning()) << "the out scene stays on stage during the transition";
    EXPECT_FALSE(stage.dispatcher->isEnabled()) << "no event reaches either scene";

    // Ends the transition by hand: a single tick of 1/60 s has used up very little of its 2 s.
    transition->finish();
    EXPECT_FALSE(stage.scene->isVisible());
    EXPECT_EQ(stage.director->getRunningScene(), transition) << "the switch waits for the next tick";
    frame();
    frame();
    EXPECT_EQ(stage.director->getRunningScene(), in);
    EXPECT_TRUE(stage.dispatcher->isEnabled()) << "dispatching resumes when the transition exits";
    EXPECT_FALSE(stage.scene->isRunning()) << "the transition exited the out scene";
    EXPECT_TRUE(stage.scene->isVisible()) << "made visible again after the replacement";
    EXPECT_TRUE(in->isRunning());
    transition->release();
    // The stage's scene was exited by the transition; its teardown exits it
    // once more only if it is running.
    stage.scene->onEnter();
}

// The stage's scene is on stage but the director runs none.
class TransitionWithoutSceneTest : public EffectStage {
protected:
    TransitionWithoutSceneTest() : EffectStage(EventStage::Mode::NOT_RUNNING) {}
};

TEST_F(TransitionWithoutSceneTest, AnEmptyEnteredOutScene)
{
    ASSERT_EQ(stage.director->getRunningScene(), nullptr);
    Scene* in = Scene::create();
    TransitionScene* transition = TransitionScene::create(1, in);
    ASSERT_NE(transition, nullptr);
    Scene* out = transition->getOutScene();
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, stage.scene);
    EXPECT_TRUE(out->isRunning());
    EXPECT_EQ(out->getChildrenCount(), 1) << "only its default camera";
    // This transition is never given to the director, so nothing else here balances the enter that
    // the out scene got at creation.
    out->onExit();
}

TEST_F(TransitionSceneTest, DrawOrderFollowsTheInSceneOnTopFlag)
{
    Scene* out = probedScene("out");
    // The transitions below take the running scene as their out scene, so the probed one has to be
    // running before they are created.
    stage.director->replaceScene(out);
    frame();
    Scene* in = probedScene("in");
    for (bool inOnTop : {true, false}) {
        OrderedTransition* transition = OrderedTransition::create(1, in, inOnTop);
        ASSERT_NE(transition, nullptr);
        log.clear();
        // Drawn directly, without the director. The scene drawn last lies on top, so inOnTop =
        // true must log "out in".
        transition->draw(renderer(), Mat4::IDENTITY, 0);
        EXPECT_EQ(log.joined(), inOnTop ? "out in" : "in out");
    }
}

TEST_F(TransitionSceneTest, FinishResetsBothScenes)
{
    Scene* in = probedScene("in");
    TransitionScene* transition = TransitionScene::create(1, in);
    ASSERT_NE(transition, nullptr);
    Scene* out = transition->getOutScene();
    // None of these values is a default, so each expectation after finish() proves a reset.
    for (Scene* scene : {in, out}) {
        scene->setPosition(30, 40);
        scene->setScale(0.5f);
        scene->setRotation(45);
    }
    in->setVisible(false);
    transition->finish();
    for (Scene* scene : {in, out}) {
        EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
        EXPECT_FLOAT_EQ(scene->getScale(), 1);
        EXPECT_FLOAT_EQ(scene->getRotation(), 0);
    }
    EXPECT_TRUE(in->isVisible());
    EXPECT_FALSE(out->isVisible());
    // Shown again so that hideOutShowIn, called on its own, has something to change.
    out->setVisible(true);
    transition->hideOutShowIn();
    EXPECT_FALSE(out->isVisible());
}

TEST_F(TransitionSceneTest, RefusedInScenesYieldNull)
{
    EXPECT_EQ(TransitionScene::create(1, nullptr), nullptr);
    EXPECT_EQ(TransitionScene::create(1, stage.scene), nullptr) << "the running scene cannot replace itself";
    EXPECT_EQ(TransitionSceneOriented::create(1, nullptr, TransitionScene::Orientation::RIGHT_OVER), nullptr)
        << "the oriented kind reports the failure too";
    // With a usable in scene the same arguments succeed, so the null above comes from the missing
    // scene and not from the orientation.
    TransitionSceneOriented* oriented =
        TransitionSceneOriented::create(1, probedScene("in"), TransitionScene::Orientation::RIGHT_OVER);
    ASSERT_NE(oriented, nullptr);
    EXPECT_EQ(oriented->getOrientation(), TransitionScene::Orientation::RIGHT_OVER);
}

} // namespace

} // namespace kite::test
