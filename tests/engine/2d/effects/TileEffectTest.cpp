/*
 * Checks the vertices that the tile effects write at chosen progress values, on a 960 x 600 node
 * grid. An effect is started through started(), moved with update() and read back tile by tile,
 * either against its base tile or against the collapsed quad of a tile that is off. Each start
 * puts a new grid on the node grid, and the helpers look at the current one, so an effect has to
 * be read before the next is started. Effects with random parts are checked through their seeds
 * and through properties that hold for every outcome.
 */
#include "EffectStage.h"

#include "2d/NodeGrid.h"
#include "2d/TileEffects.h"
#include "base/Vector.h"

#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace kite::test {

namespace {

class TileEffectTest : public EffectStage {
protected:
    TileEffectTest()
    {
        nodeGrid = NodeGrid::create(Rect(0, 0, 960, 600));
        nodeGrid->retain();
    }
    ~TileEffectTest() override { nodeGrid->release(); }

    template <typename A>
    A* started(A* action)
    {
        held.pushBack(action);
        action->startWithTarget(nodeGrid);
        return action;
    }

    TiledGrid3D* tiles() const { return dynamic_cast<TiledGrid3D*>(nodeGrid->getGrid()); }
    // Off means that all four corners sit at the origin, which leaves nothing to draw. Needs a
    // started effect, since the grid is used without a null check.
    bool isOff(const Vec2& pos) const
    {
        const Quad3 q = tiles()->getTile(pos);
        return q.bl == Vec3() && q.br == Vec3() && q.tl == Vec3() && q.tr == Vec3();
    }
    // Exact comparison with the undeformed tile. A tile that is shrinking is neither whole nor
    // off, so the two helpers are not opposites.
    bool isWhole(const Vec2& pos) const
    {
        const Quad3 q = tiles()->getTile(pos);
        const Quad3 b = tiles()->getBaseTile(pos);
        return q.bl == b.bl && q.br == b.br && q.tl == b.tl && q.tr == b.tr;
    }
    // How many tiles of the grid are off.
    int offCount(const Size& size) const
    {
        int count = 0;
        for (int x = 0; x < static_cast<int>(size.width); ++x) {
            for (int y = 0; y < static_cast<int>(size.height); ++y) {
                count += isOff(Vec2(static_cast<float>(x), static_cast<float>(y)));
            }
        }
        return count;
    }

    NodeGrid* nodeGrid = nullptr;
    Vector<Action*> held;
};

// Turns a tile number back into a position, the inverse of x * rows + y. With 10 rows, number 23
// is column 2, row 3.
Vec2 tileOf(uint32_t n, uint32_t rows) { return Vec2(static_cast<float>(n / rows), static_cast<float>(n % rows)); }

TEST_F(TileEffectTest, TurnOffTilesCountsWithAFixedSeed)
{
    const Size size(10, 10);
    TurnOffTiles* turnOff = started(TurnOffTiles::create(1, size));
    // A copy, because the order is compared with those of later effects further down.
    const std::vector<uint32_t> order = turnOff->getTileOrder();
    ASSERT_EQ(order.size(), 100u);
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(sorted[i], i) << "the order is a permutation";
    }

    turnOff->update(0);
    EXPECT_EQ(offCount(size), 0);
    turnOff->update(0.5f);
    // Progress 0.5 of 100 tiles switches off 50; the loop below also checks which ones.
    EXPECT_EQ(offCount(size), 50);
    for (uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(isOff(tileOf(order[i], 10)), i < 50) << "exactly the first half of the order, i = " << i;
    }
    turnOff->update(1);
    EXPECT_EQ(offCount(size), 100);

    // Seed 0 by default: a second run, and a clone, turn off in the same order.
    EXPECT_EQ(started(TurnOffTiles::create(1, size))->getTileOrder(), order);
    EXPECT_EQ(started(turnOff->clone())->getTileOrder(), order);
    EXPECT_NE(started(TurnOffTiles::create(1, size, 7))->getTileOrder(), order);
}

// The effects draw from generators of their own: the process-wide sequence
// is neither reseeded nor advanced.
TEST_F(TileEffectTest, EffectsLeaveTheProcessWideGeneratorAlone)
{
    std::srand(1234);
    // The value to expect again after the effects have run. If one of them drew from or reseeded
    // the shared generator, the next std::rand() would give another number.
    const int first = std::rand();
    std::srand(1234);
    started(TurnOffTiles::create(1, Size(6, 4)))->update(0.3f);
    started(ShuffleTiles::create(1, Size(6, 4), 5))->update(0.3f);
    started(ShakyTiles3D::create(1, Size(6, 4), 3, true))->update(0.3f);
    EXPECT_EQ(std::rand(), first);

    // Seed -1 takes entropy: two runs of 100 tiles differ.
    const std::vector<uint32_t> one = started(TurnOffTiles::create(1, Size(10, 10), -1))->getTileOrder();
    // The grid has to be large here: with only a few tiles, two random orders could easily be
    // equal by chance.
    const std::vector<uint32_t> two = started(TurnOffTiles::create(1, Size(10, 10), -1))->getTileOrder();
    EXPECT_NE(one, two);
}

TEST_F(TileEffectTest, FadesTowardsACornerOrAnEdge)
{
    const Size size(6, 4);
    FadeOutTRTiles* tr = started(FadeOutTRTiles::create(1, size));
    tr->update(0);
    EXPECT_EQ(offCount(size), 0) << "test value 1 everywhere at the start";
    tr->update(0.01f);
    EXPECT_TRUE(isOff(Vec2(0, 0))) << "tile (0, 0) tests 0 from the first update on";
    EXPECT_TRUE(isWhole(Vec2(5, 3)));
    // (x + y) / 10 at t = 1 raised to 6: tile (4, 3) is 0.7^6 and shrinks by
    // half a step times 1 - 0.7^6 on each side.
    tr->update(1);
    const Quad3 shrunk = tiles()->getTile(Vec2(4, 3));
    // A tile is 160 x 150, so half a step is 80 across and 75 up. 0.7^6 is about 0.118 and the
    // inset about 70.6, which puts the left edge near 710.6. Vertically the inset scales by 75 /
    // 80 to about 66.2, measured down from the top edge at 600.
    const float inset = 80.0f * (1 - std::pow(0.7f, 6.0f));
    EXPECT_NEAR(shrunk.bl.x, 640 + inset, 1e-3f);
    EXPECT_NEAR(shrunk.tr.y, 600 - inset * 75 / 80, 1e-3f);

    FadeOutBLTiles* bl = started(FadeOutBLTiles::create(1, size));
    bl->update(0.99f);
    EXPECT_TRUE(isWhole(Vec2(0, 0))) << "tile (0, 0) tests 1 throughout";
    // Only the exact end clears the other 23 of the 24 tiles, while the corner it fades towards
    // stays whole.
    bl->update(1);
    EXPECT_EQ(offCount(size), 23) << "all but tile (0, 0)";

    FadeOutDownTiles* down = started(FadeOutDownTiles::create(1, size));
    down->update(1);
    EXPECT_EQ(offCount(size), 24);

    FadeOutUpTiles* up = started(FadeOutUpTiles::create(1, size));
    up->update(0.5f);
    // Row y tests (y / 2)^6: row 0 off, row 1 shrinks vertically, rows 2 and 3 whole.
    EXPECT_TRUE(isOff(Vec2(2, 0)));
    // Row 1 tests (1 / 2)^6 = 1 / 64, so its lower edge moves up by 75 * 63 / 64, about 73.8, from
    // 150. The left edge stays at 2 * 160 = 320.
    const Quad3 row1 = tiles()->getTile(Vec2(2, 1));
    EXPECT_EQ(row1.bl.x, 320) << "only vertically";
    EXPECT_GT(row1.bl.y, 150);
    EXPECT_TRUE(isWhole(Vec2(2, 2)));
}

TEST_F(TileEffectTest, SplitRowsAndColumnsByAWholeWindow)
{
    started(SplitRows::create(1, 3))->update(1);
    EXPECT_EQ(tiles()->getGridSize(), Size(1, 3));
    // Even rows go left and odd rows right by the full width, so at progress 1 the right edge of
    // row 2 is at 960 - 960 = 0.
    EXPECT_FLOAT_EQ(tiles()->getTile(Vec2(0, 0)).bl.x, -960);
    EXPECT_FLOAT_EQ(tiles()->getTile(Vec2(0, 1)).bl.x, 960);
    EXPECT_FLOAT_EQ(tiles()->getTile(Vec2(0, 2)).tr.x, 0) << "row 2 moves left like row 0";

    started(SplitCols::create(1, 3))->update(0.5f);
    EXPECT_EQ(tiles()->getGridSize(), Size(3, 1));
    // Half the progress is half the window height: column 0 is 300 down, column 1 is 300 up.
    EXPECT_FLOAT_EQ(tiles()->getTile(Vec2(0, 0)).bl.y, -300);
    EXPECT_FLOAT_EQ(tiles()->getTile(Vec2(1, 0)).bl.y, 300);
}

TEST_F(TileEffectTest, ShakeShatterShuffleWaveAndJump)
{
    const Size size(4, 4);
    ShatteredTiles3D* shattered = started(ShatteredTiles3D::create(1, size, 6, false));
    shattered->update(0.1f);
    // Copied, so that the later update can be compared with the state after the first one.
    const std::vector<Vec3> thrown = tiles()->getVertices();
    EXPECT_NE(thrown, std::vector<Vec3>(thrown.size())) << "moved";
    EXPECT_TRUE(std::all_of(thrown.begin(), thrown.end(), [](const Vec3& v) { return v.z == 0; }))
        << "no z without shatter-z";
    shattered->update(0.9f);
    EXPECT_EQ(tiles()->getVertices(), thrown) << "shattered once, left there";

    ShakyTiles3D* shaky = started(ShakyTiles3D::create(1, size, 1, true));
    shaky->update(0.2f);
    const Quad3 base = tiles()->getBaseTile(Vec2(1, 2));
    const Quad3 moved = tiles()->getTile(Vec2(1, 2));
    // One sample on each axis, from three different corners. The upper end of the range is
    // excluded, so +1 must not appear.
    for (float d : {moved.bl.x - base.bl.x, moved.tr.y - base.tr.y, moved.tl.z - base.tl.z}) {
        EXPECT_TRUE(d == -1 || d == 0) << "range 1 gives offsets -1 or 0, got " << d;
    }
    // The range has to be positive; zero and negative values are refused at creation.
    for (int range : {0, -3}) {
        EXPECT_EQ(ShakyTiles3D::create(1, size, range, false), nullptr);
        EXPECT_EQ(ShatteredTiles3D::create(1, size, range, false), nullptr);
    }

    // Shuffled to the end, every tile covers a cell of its own.
    ShuffleTiles* shuffle = started(ShuffleTiles::create(1, size, 3));
    shuffle->update(1);
    std::set<std::pair<float, float>> cells;
    for (uint32_t n = 0; n < 16; ++n) {
        const Quad3 q = tiles()->getTile(tileOf(n, 4));
        // The set drops duplicates, so 16 entries for 16 tiles prove that no two ended on the same
        // cell.
        cells.insert({q.bl.x, q.bl.y});
        // Tiles travel without being resized: 960 / 4 = 240.
        EXPECT_EQ(q.tr.x - q.bl.x, 240);
    }
    EXPECT_EQ(cells.size(), 16u);
    EXPECT_EQ(started(ShuffleTiles::create(1, size, 3))->getTileOrder(), shuffle->getTileOrder());

    JumpTiles3D* jump = started(JumpTiles3D::create(1, size, 2, 30));
    // Two jumps at progress 0.125 put the sine at its peak, sin(pi * 0.125 * 2 * 2) = 1. Even and
    // odd go by x + y, which is why tile (3, 1) rises with tile (0, 0).
    jump->update(0.125f);
    EXPECT_NEAR(tiles()->getTile(Vec2(0, 0)).bl.z, 30, 1e-4f) << "even tiles up";
    EXPECT_NEAR(tiles()->getTile(Vec2(1, 0)).tr.z, -30, 1e-4f) << "odd tiles down";
    EXPECT_NEAR(tiles()->getTile(Vec2(3, 1)).tl.z, 30, 1e-4f);

    WavesTiles3D* waves = started(WavesTiles3D::create(1, size, 1, 20));
    waves->update(0.25f);
    // sin(pi / 2 + (240 + 150) * 0.01) * 20 for tile (1, 1), the same at every corner.
    const Quad3 wave = tiles()->getTile(Vec2(1, 1));
    EXPECT_NEAR(wave.bl.z, std::sin(3.1415927f / 2 + 3.9f) * 20, 1e-3f);
    // One height for all four corners: the tile moves in z as a flat piece and does not bend.
    EXPECT_EQ(wave.tr.z, wave.bl.z);
}

} // namespace

} // namespace kite::test
