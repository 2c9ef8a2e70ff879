/*
 * Runs scene transitions through the real director and checks where the scenes, layers and grids
 * stand at chosen moments. start() replaces the running scene and takes the transition to progress
 * 0, advance() plays one frame of a given length, and complete() plays it out until the in scene
 * runs. A transition can only replace a plain scene, so one that was started has to be finished
 * before the next start. The in scene of one run is then the out scene of the next. Scenes and
 * transitions are retained for the whole test, which keeps them readable after the director has
 * let them go.
 */
#include "EffectStage.h"

#include "2d/Grid.h"
#include "2d/LayerColor.h"
#include "2d/NodeGrid.h"
#include "2d/TransitionFade.h"
#include "2d/TransitionFlips.h"
#include "2d/TransitionMoves.h"
#include "2d/TransitionTiles.h"

#include <vector>

namespace kite::test {

namespace {

class TransitionFamilyTest : public EffectStage {
protected:
    // The body runs before the members of EffectStage are destroyed, so the scenes are released
    // while the stage and the device still exist.
    ~TransitionFamilyTest() override
    {
        for (Ref* object : held) {
            object->release();
        }
    }

    Scene* newScene()
    {
        Scene* scene = Scene::create();
        hold(scene);
        return scene;
    }
    // Adds a reference that the destructor gives back, one for each entry, so holding an object
    // twice would still balance.
    void hold(Ref* object)
    {
        object->retain();
        held.push_back(object);
    }

    // Has the director run the transition and takes its first step, which
    // applies progress 0.
    void start(TransitionScene* transition)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on after it.
        ASSERT_NE(transition, nullptr);
        hold(transition);
        stage.director->replaceScene(transition);
        // Both frames have zero length, so no transition time has passed yet and the later
        // advance() calls count from 0.
        advance(0);
        advance(0);
    }
    // One frame of the given length.
    void advance(float seconds) { stage.director->mainLoop(seconds); }
    // Runs the transition to its end and the in scene in: an unfinished one
    // would leave its scenes' actions, and with them the scenes, behind.
    void complete(const TransitionScene* transition)
    {
        // The full duration, however much has already been played: running past the end is
        // harmless and always reaches it. The two empty frames then give the transition time to
        // finish and the director time to switch to the in scene.
        advance(transition->getDuration());
        advance(0);
        advance(0);
        EXPECT_EQ(stage.director->getRunningScene(), transition->getInScene());
    }

    std::vector<Ref*> held;
};

TEST_F(TransitionFamilyTest, TileGridsFollowTheWindowsAspect)
{
    struct Case {
        Size window;
        Size grid;
    };
    // Twelve tiles go along the height and the width follows the aspect: 12 * 1024 / 768 = 16, and
    // 12 * 1280 / 720 = 21.33, cut to 21.
    for (const Case& c : {Case{{1024, 768}, {16, 12}}, Case{{800, 600}, {16, 12}}, Case{{1280, 720}, {21, 12}}}) {
        stage.director->setWindowSizeInPoints(c.window);
        EXPECT_EQ(TransitionGridScene::tileGridSize(), c.grid) << c.window.width << " x " << c.window.height;
    }
    stage.director->setWindowSizeInPoints(Size(1024, 768));
    auto* transition = TransitionTurnOffTiles::create(1, newScene());
    start(transition);
    advance(0.5f);
    GridBase* grid = transition->getGridProxy()->getGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getGridSize(), Size(16, 12));
    complete(transition);
    stage.director->setWindowSizeInPoints(Size(960, 600));
}

TEST_F(TransitionFamilyTest, TurnOffTilesTurnsTheSameTilesOffEveryRun)
{
    std::vector<std::vector<Vec3>> runs;
    // The second run starts from the in scene of the first. The vertices match because the tile
    // order comes from a fixed default seed.
    for (int run = 0; run < 2; ++run) {
        auto* transition = TransitionTurnOffTiles::create(1, newScene());
        start(transition);
        // The out scene has to lie on top, so that the tiles turned off uncover the in scene
        // below.
        EXPECT_FALSE(transition->isInSceneOnTop());
        EXPECT_EQ(transition->getGridProxy()->getTarget(), transition->getOutScene());
        advance(0.4f);
        auto* grid = dynamic_cast<TiledGrid3D*>(transition->getGridProxy()->getGrid());
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->isActive());
        runs.push_back(grid->getVertices());
        // Longer than the 0.6 that remain, so the transition finishes within this frame.
        advance(1);
        advance(0);
        EXPECT_EQ(stage.director->getRunningScene(), transition->getInScene());
        EXPECT_FALSE(grid->isActive()) << "the grid stops after finish";
        EXPECT_EQ(transition->getGridProxy()->getTarget(), nullptr) << "the proxy lets go when the transition exits";
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(TransitionFamilyTest, MovesAndSlidesPlaceTheInScene)
{
    // The scene that runs before the start becomes the out scene of the first transition.
    const Scene* running = stage.director->getRunningScene();
    auto* moveInT = TransitionMoveInT::create(1, newScene());
    start(moveInT);
    EXPECT_EQ(moveInT->getInScene()->getPosition(), Vec2(0, 600)) << "one window height above";
    advance(0.5f);
    EXPECT_LT(moveInT->getInScene()->getPositionY(), 600);
    EXPECT_GT(moveInT->getInScene()->getPositionY(), 0);
    EXPECT_EQ(running->getPosition(), Vec2(0, 0)) << "the out scene stays still";
    // A transition replaces only a scene, not another transition.
    complete(moveInT);

    // These four are only created, never run, so they do not get in the way of the next start.
    EXPECT_FALSE(TransitionSlideInL::create(1, newScene())->isInSceneOnTop()) << "SlideInL draws the out scene over";
    EXPECT_TRUE(TransitionSlideInR::create(1, newScene())->isInSceneOnTop());
    EXPECT_FALSE(TransitionSlideInT::create(1, newScene())->isInSceneOnTop());
    EXPECT_TRUE(TransitionSlideInB::create(1, newScene())->isInSceneOnTop());

    auto* slide = TransitionSlideInR::create(1, newScene());
    start(slide);
    EXPECT_EQ(slide->getInScene()->getPosition(), Vec2(959.5f, 0)) << "the window less half a point";
    advance(0.5f);
    EXPECT_LT(slide->getInScene()->getPositionX(), 959.5f);
    // Both scenes keep a fixed distance of 959.5: with the in scene at x = 400, the out scene is
    // at -559.5.
    EXPECT_NEAR(slide->getOutScene()->getPositionX(), slide->getInScene()->getPositionX() - 959.5f, 1e-3f)
        << "the out scene slides along";
    complete(slide);
}

// Each scene jumps with its own copy of the jump.
TEST_F(TransitionFamilyTest, JumpZoomJumpsBothScenes)
{
    // At 0.8 seconds, a quarter lasts 0.2. The checks at 0.4 and 0.65 thus fall at the end of the
    // second quarter and shortly after the start of the last.
    auto* transition = TransitionJumpZoom::create(0.8f, newScene());
    start(transition);
    Scene* in = transition->getInScene();
    Scene* out = transition->getOutScene();
    // The in scene begins one window width to the right, at half size.
    EXPECT_EQ(in->getPosition(), Vec2(960, 0));
    EXPECT_FLOAT_EQ(in->getScale(), 0.5f);
    advance(0.4f);
    EXPECT_FLOAT_EQ(out->getPositionX(), -960) << "the out scene jumped off in the second quarter";
    EXPECT_NEAR(in->getPositionX(), 960, 1e-3f) << "the in scene waited for the first half";
    advance(0.25f);
    EXPECT_NEAR(in->getPositionX(), 0, 1e-3f) << "the in scene jumped in in the third quarter";
    EXPECT_LT(in->getScale(), 1.0f) << "and grows back in the last";
    complete(transition);
}

TEST_F(TransitionFamilyTest, FadeSwapsTheScenesUnderTheColour)
{
    auto* transition = TransitionFade::create(1, newScene(), Color3B(255, 0, 0));
    start(transition);
    auto* layer = dynamic_cast<LayerColor*>(transition->getChildByTag(TransitionFade::kFadeLayerTag));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_FALSE(transition->getInScene()->isVisible());
    advance(0.5f);
    // The layer is fully opaque at the moment the scenes change places, so the change itself is
    // not seen.
    EXPECT_EQ(layer->getOpacity(), 255) << "pure colour half-way";
    EXPECT_TRUE(transition->getInScene()->isVisible());
    EXPECT_FALSE(transition->getOutScene()->isVisible());
    advance(0.5f);
    EXPECT_EQ(layer->getOpacity(), 0);
    // The fade is over after the full second, but the director needs one more frame to run the in
    // scene. The layer goes when the transition exits.
    advance(0);
    EXPECT_EQ(stage.director->getRunningScene(), transition->getInScene());
    EXPECT_EQ(transition->getChildByTag(TransitionFade::kFadeLayerTag), nullptr);
}

TEST_F(TransitionFamilyTest, CrossFadeFadesTheOutCaptureOrSwitchesAtOnce)
{
    auto* transition = TransitionCrossFade::create(1, newScene());
    start(transition);
    Node* layer = transition->getChildByTag(TransitionFade::kFadeLayerTag);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getChildrenCount(), 2) << "the in capture, then the out capture";
    complete(transition);
    EXPECT_EQ(transition->getChildByTag(TransitionFade::kFadeLayerTag), nullptr);

    // Without a device no capture can be made: the scenes switch rather
    // than leave input off for good. The director's renderer still holds
    // buffers that log to the device, so it is kept alive meanwhile.
    gpu.device->retain();
    backend::Device::setInstance(nullptr);
    auto* bare = TransitionCrossFade::create(1, newScene());
    // With no capture to fade, the transition ends at its start, so a single empty frame is enough
    // and complete() is not needed.
    start(bare);
    EXPECT_EQ(bare->getChildByTag(TransitionFade::kFadeLayerTag), nullptr);
    advance(0);
    EXPECT_EQ(stage.director->getRunningScene(), bare->getInScene());
    // Input is off while a transition runs, so this shows that the short way out switches it on
    // again.
    EXPECT_TRUE(stage.dispatcher->isEnabled());
    backend::Device::setInstance(gpu.device);
    gpu.device->release();
}

TEST_F(TransitionFamilyTest, SplitColsSwitchesTheProxyToTheInSceneHalfWay)
{
    auto* transition = TransitionSplitCols::create(1, newScene());
    start(transition);
    NodeGrid* proxy = transition->getGridProxy();
    EXPECT_EQ(proxy->getTarget(), transition->getOutScene());
    // The steps to 0.45 and then 0.55 lie on both sides of the half-way point at 0.5.
    advance(0.45f);
    EXPECT_EQ(proxy->getTarget(), transition->getOutScene());
    advance(0.1f);
    EXPECT_EQ(proxy->getTarget(), transition->getInScene()) << "switched at half the duration";
    auto* grid = dynamic_cast<TiledGrid3D*>(proxy->getGrid());
    ASSERT_NE(grid, nullptr);
    // Three columns in a single row: the split moves whole columns, so no division in height is
    // needed.
    EXPECT_EQ(grid->getGridSize(), Size(3, 1));
    complete(transition);
}

TEST_F(TransitionFamilyTest, FlipsTurnTheOutSceneAwayThenTheInSceneIn)
{
    using Orientation = TransitionScene::Orientation;
    EXPECT_EQ(TransitionFlipX::create(1, newScene())->getOrientation(), Orientation::RIGHT_OVER);
    EXPECT_EQ(TransitionFlipY::create(1, newScene())->getOrientation(), Orientation::UP_OVER);
    EXPECT_EQ(TransitionFlipAngular::create(1, newScene())->getOrientation(), Orientation::RIGHT_OVER);
    EXPECT_EQ(TransitionZoomFlipY::create(1, newScene())->getOrientation(), Orientation::UP_OVER);
    EXPECT_EQ(TransitionZoomFlipAngular::create(1, newScene(), Orientation::LEFT_OVER)->getOrientation(),
              Orientation::LEFT_OVER);
    // Checks the overload with an orientation, which has to refuse a null scene as well.
    EXPECT_EQ(TransitionFlipX::create(1, nullptr, Orientation::LEFT_OVER), nullptr);

    auto* transition = TransitionZoomFlipX::create(1, newScene());
    start(transition);
    Scene* in = transition->getInScene();
    Scene* out = transition->getOutScene();
    EXPECT_FALSE(in->isVisible()) << "the in scene waits hidden";
    EXPECT_FLOAT_EQ(in->getScale(), 0.5f);
    // A quarter of the way, the out scene is still turning. The next step reaches 0.55, just past
    // the change to the in scene.
    advance(0.25f);
    EXPECT_TRUE(out->isVisible());
    EXPECT_LT(out->getScale(), 1.0f) << "the zooming kind shrinks the out scene as it turns";
    advance(0.3f);
    EXPECT_FALSE(out->isVisible()) << "hidden once turned away";
    EXPECT_TRUE(in->isVisible());
    // It has begun to grow from its starting scale of 0.5; complete() plays the rest.
    EXPECT_GT(in->getScale(), 0.5f);
    complete(transition);
}

TEST_F(TransitionFamilyTest, EveryTransitionRefusesANullScene)
{
    // Samples of several kinds: zoom, move, shrink, fade and tile grids. The refusal comes from
    // create(), so no transition reaches the director.
    EXPECT_EQ(TransitionRotoZoom::create(1, nullptr), nullptr);
    EXPECT_EQ(TransitionMoveInB::create(1, nullptr), nullptr);
    EXPECT_EQ(TransitionShrinkGrow::create(1, nullptr), nullptr);
    EXPECT_EQ(TransitionFade::create(1, nullptr), nullptr);
    EXPECT_EQ(TransitionSplitRows::create(1, nullptr), nullptr);
    EXPECT_EQ(TransitionFadeDown::create(1, nullptr), nullptr);
}

} // namespace

} // namespace kite::test
