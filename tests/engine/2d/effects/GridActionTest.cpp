/*
 * Checks how grid actions start, replace, reuse, stop, wrap and reverse, by reading the grid they
 * leave on a 960 x 600 node grid. started() holds an action and starts it, after which a test
 * calls update() with a progress value of its choice, so no director frames are involved. The
 * result is read back through tiles(), which looks up the node grid's current grid anew on each
 * call. A grid pointer kept from before another start may therefore be out of date, and some tests
 * compare exactly that.
 */
#include "EffectStage.h"

#include "2d/GridActions.h"
#include "2d/NodeGrid.h"
#include "2d/TileEffects.h"
#include "base/Vector.h"

#include <vector>

namespace kite::test {

namespace {

// An inner effect that records the amplitude rates it is handed.
class RateProbe : public ActionInterval {
public:
    static RateProbe* create(float duration)
    {
        return createWith<RateProbe>([duration](RateProbe& p) { return p.initWithDuration(duration); });
    }
    void setAmplitudeRate(float rate) override { rates.push_back(rate); }
    void update(float time) override { times.push_back(time); }
    // A clone starts with empty records and shares nothing with its source but the duration.
    RateProbe* clone() const override { return create(_duration); }
    // One entry for each call in call order, so entry k belongs to the k-th update of the wrapper.
    std::vector<float> rates;
    std::vector<float> times;
};

class GridActionTest : public EffectStage {
protected:
    GridActionTest()
    {
        nodeGrid = NodeGrid::create(Rect(0, 0, 960, 600));
        // The fixture owns this reference until its destructor, so the grid outlives the actions a
        // test starts on it.
        nodeGrid->retain();
    }
    ~GridActionTest() override { nodeGrid->release(); }

    // Starts the action on the node grid and holds it for the test.
    template <typename A>
    A* started(A* action, Node* target = nullptr)
    {
        held.pushBack(action);
        // Without an explicit target the action runs on the fixture's node grid; only the refusal
        // test passes another node.
        action->startWithTarget(target ? target : nodeGrid);
        return action;
    }

    // Null while the node grid has no grid, or has one that is not tiled, hence the ASSERT_NE
    // after the first lookup in a test.
    TiledGrid3D* tiles() const { return dynamic_cast<TiledGrid3D*>(nodeGrid->getGrid()); }

    NodeGrid* nodeGrid = nullptr;
    Vector<Action*> held;
};

TEST_F(GridActionTest, StartingGivesTheNodeGridAFreshActiveGrid)
{
    started(ShakyTiles3D::create(1, Size(4, 3), 2, false));
    TiledGrid3D* first = tiles();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->getGridSize(), Size(4, 3));
    EXPECT_TRUE(first->getGridRect().equals(Rect(0, 0, 960, 600))) << "over the node grid's rectangle";
    // 960 / 4 columns = 240 and 600 / 3 rows = 200.
    EXPECT_EQ(first->getStep(), Vec2(240, 200));

    // With a reuse count of 0 the next action replaces the grid.
    first->retain();
    // The reference taken above keeps the replaced grid readable. It also stops the new grid from
    // being allocated at the same address, which would make the pointer comparison below
    // meaningless.
    started(ShakyTiles3D::create(1, Size(4, 3), 2, false));
    EXPECT_NE(tiles(), first);
    EXPECT_FALSE(first->isActive()) << "the old grid is switched off first";
    first->release();
}

TEST_F(GridActionTest, ReuseKeepsTheDeformedGridOnce)
{
    started(ShatteredTiles3D::create(1, Size(10, 10), 5, false))->update(0.5f);
    TiledGrid3D* grid = tiles();
    ASSERT_NE(grid, nullptr);
    // Taken by value, since later actions write to the same grid.
    const Quad3 deformed = grid->getTile(Vec2(3, 4));
    started(ReuseGrid::create(2))->update(1);
    EXPECT_EQ(grid->getReuseGrid(), 2);

    // Same 10 x 10 size as the kept grid, so this start uses up one of the two reuses: 2 becomes
    // 1.
    started(TurnOffTiles::create(1, Size(10, 10)));
    EXPECT_EQ(tiles(), grid) << "the grid stays";
    EXPECT_EQ(grid->getReuseGrid(), 1);
    EXPECT_EQ(grid->getBaseTile(Vec2(3, 4)).bl, deformed.bl) << "the next action starts from the deformation";

    // A kept grid of another size is left alone, and the action off it.
    const std::vector<Vec3> before = grid->getVertices();
    // 20 x 20 does not match the kept 10 x 10, so neither the start nor the update may touch a
    // vertex or use up the remaining reuse.
    FadeOutTRTiles* other = started(FadeOutTRTiles::create(1, Size(20, 20)));
    other->update(0.7f);
    EXPECT_EQ(tiles(), grid);
    EXPECT_EQ(grid->getVertices(), before);
    EXPECT_EQ(grid->getReuseGrid(), 1);
}

TEST_F(GridActionTest, StopAndReuseOnlyActOnAnActiveGrid)
{
    StopGrid* stop = started(StopGrid::create());
    stop->step(0);
    EXPECT_TRUE(stop->isDone()) << "no grid: nothing to do, and done";

    started(TurnOffTiles::create(1, Size(2, 2)));
    TiledGrid3D* grid = tiles();
    ASSERT_NE(grid, nullptr);
    // Stopping only clears the active flag. The grid object stays on the node grid, which lets the
    // reuse below meet an inactive grid.
    started(StopGrid::create());
    EXPECT_FALSE(grid->isActive());
    started(ReuseGrid::create(3));
    EXPECT_EQ(grid->getReuseGrid(), 0) << "an inactive grid is not marked for reuse";
}

TEST_F(GridActionTest, ATargetThatIsNoNodeGridIsRefusedSafely)
{
    Node* plain = Node::create();
    // A plain Node has no grid to give. Starting and updating must still get through, and the
    // getters then answer with null and a zero quad.
    TurnOffTiles* turnOff = started(TurnOffTiles::create(1, Size(3, 3)), plain);
    turnOff->update(0.5f);
    started(StopGrid::create(), plain);
    started(ReuseGrid::create(1), plain);
    AccelAmplitude* wrapped = started(AccelAmplitude::create(WavesTiles3D::create(1, Size(2, 2), 1, 10), 1), plain);
    wrapped->update(0.5f);
    EXPECT_EQ(turnOff->getGridNodeTarget(), nullptr);
    EXPECT_EQ(turnOff->getTile(Vec2(0, 0)).tr, Vec3());
}

TEST_F(GridActionTest, AmplitudeWrappersHandTheirRateToTheInnerEffect)
{
    struct Case {
        const char* name;
        AmplitudeAction* wrapper;
        std::vector<float> rates;
    };
    RateProbe* accelDeccel = RateProbe::create(1);
    RateProbe* accel = RateProbe::create(1);
    RateProbe* deccel = RateProbe::create(1);
    // With rate 2 the figures at progress 0, 0.5 and 1 are t squared for accel (0.5 * 0.5 = 0.25)
    // and 1 - t squared for deccel. The accel-deccel pair peaks at 1 half-way and is back at 0 at
    // the end.
    const Case cases[] = {
        {"accel-deccel", AccelDeccelAmplitude::create(accelDeccel, 1), {0, 1, 0}},
        {"accel", AccelAmplitude::create(accel, 1), {0, 0.25f, 1}},
        {"deccel", DeccelAmplitude::create(deccel, 1), {1, 0.25f, 0}},
    };
    const RateProbe* probes[] = {accelDeccel, accel, deccel};
    for (std::size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        c.wrapper->setRate(2);
        c.wrapper->startWithTarget(nodeGrid);
        for (float t : {0.0f, 0.5f, 1.0f}) {
            c.wrapper->update(t);
        }
        ASSERT_EQ(probes[i]->rates.size(), 3u) << c.name;
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(probes[i]->rates[k], c.rates[k]) << c.name << " at update " << k;
        }
        // Only the amplitude is shaped by the wrapper; the progress reaches the inner effect
        // unchanged.
        EXPECT_EQ(probes[i]->times, (std::vector<float>{0, 0.5f, 1})) << c.name;
    }

    // A real effect takes the rate as the factor of its amplitude.
    JumpTiles3D* jump = JumpTiles3D::create(1, Size(2, 2), 2, 30);
    // The wrapper's rate is still 1, so progress 0.125 gives the factor 0.125 itself. Two jumps at
    // that progress stand at the full height of 30, which leaves 30 * 0.125 = 3.75.
    started(AccelAmplitude::create(jump, 1))->update(0.125f);
    EXPECT_FLOAT_EQ(jump->getAmplitudeRate(), 0.125f);
    EXPECT_NEAR(tiles()->getTile(Vec2(0, 0)).bl.z, 30 * 0.125f, 1e-4f);

    // The durations differ on purpose: the copy must report the wrapper's 4, not the inner probe's
    // 2.
    AccelAmplitude* tuned = AccelAmplitude::create(RateProbe::create(2), 4);
    tuned->setRate(3);
    auto* copy = static_cast<AmplitudeAction*>(tuned->clone());
    EXPECT_FLOAT_EQ(copy->getRate(), 1.0f) << "the rate is not copied";
    EXPECT_FLOAT_EQ(copy->getDuration(), 4);
    EXPECT_NE(copy->getInnerAction(), tuned->getInnerAction());
    EXPECT_EQ(AccelAmplitude::create(nullptr, 1), nullptr);
}

TEST_F(GridActionTest, ReverseRunsTheCloneBackwards)
{
    SplitCols* split = SplitCols::create(2, 3);
    auto* reversed = static_cast<ActionInterval*>(split->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 2);
    started(reversed);
    reversed->update(0);
    // Progress 0 of the reverse is the end of the split: column 0 a window
    // height down.
    EXPECT_FLOAT_EQ(tiles()->getTile(Vec2(0, 0)).bl.y, -600);
}

} // namespace

} // namespace kite::test
