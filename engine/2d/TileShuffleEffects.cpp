/*
 * Supplies the random side of the tile effects: the seeded generator, the shuffled tile order, and
 * the effects that shake, shatter or shuffle tiles. Shaking draws new offsets at every update,
 * shattering only once. Shuffling draws its order in startWithTarget, records each tile's way to
 * its new place, and then moves the tiles along in proportion to progress, so update relies on
 * those records being there.
 */
#include "2d/TileEffects.h"

#include "2d/TileEffectsCommon.h"
#include "console/Log.h"

#include <utility>

namespace kite {

void TileRandom::reseed(int seed)
{
    // Seed -1 gives a different sequence each time. Other negative seeds wrap to unsigned and
    // repeat like the positive ones: -2 seeds with 4294967294.
    if (seed == -1) {
        std::random_device entropy;
        _engine.seed(entropy());
    } else {
        _engine.seed(static_cast<uint32_t>(seed));
    }
}

std::vector<uint32_t> shuffledTileOrder(uint32_t count, TileRandom& random)
{
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    // Each place swaps with itself or a lower one. The test comes before the decrement, so the
    // unsigned i runs from count - 1 to 0 and a count of 0 skips the loop.
    for (uint32_t i = count; i-- > 0;) {
        std::swap(order[i], order[random.next() % (i + 1)]);
    }
    return order;
}

namespace {

bool rangeAccepted(const char* operation, int range)
{
    // TileRandom::offset divides by twice the range, so a range of 0 has to be refused before any
    // update.
    if (range < 1) {
        log("%s error: range %d is below 1", operation, range);
        return false;
    }
    return true;
}

// Every corner moved by its own random offset in x and y (and in z when
// asked), drawn corner by corner per axis.
Quad3 shaken(Quad3 quad, int range, bool alsoZ, TileRandom& random)
{
    // Each corner draws its own offsets, so the tile is distorted and not just moved. With a range
    // of 3, an offset is a whole number from -3 to 2.
    Vec3* corners[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    for (Vec3* corner : corners) {
        corner->x += random.offset(range);
    }
    for (Vec3* corner : corners) {
        corner->y += random.offset(range);
    }
    if (alsoZ) {
        for (Vec3* corner : corners) {
            corner->z += random.offset(range);
        }
    }
    return quad;
}

} // namespace

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    return createWith<ShakyTiles3D>(
        [&](ShakyTiles3D& a) { return a.initWithDuration(duration, gridSize, range, shakeZ); });
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    // The range is tested first, so a refused one leaves the base class uninitialised.
    if (!rangeAccepted("ShakyTiles3D::initWithDuration", range) ||
        !TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _range = range;
    _shakeZ = shakeZ;
    return true;
}

void ShakyTiles3D::update(float)
{
    if (!hasTiles()) {
        return;
    }
    // Starting from the base tile keeps the shaking from drifting over time.
    detail::forEachTile(_gridSize,
                        [this](const Vec2& pos) { setTile(pos, shaken(getBaseTile(pos), _range, _shakeZ, _random)); });
}

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ)
{
    return createWith<ShatteredTiles3D>(
        [&](ShatteredTiles3D& a) { return a.initWithDuration(duration, gridSize, range, shatterZ); });
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ)
{
    if (!rangeAccepted("ShatteredTiles3D::initWithDuration", range) ||
        !TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _once = false;
    _range = range;
    _shatterZ = shatterZ;
    return true;
}

void ShatteredTiles3D::update(float)
{
    if (_once || !hasTiles()) {
        return;
    }
    detail::forEachTile(
        _gridSize, [this](const Vec2& pos) { setTile(pos, shaken(getBaseTile(pos), _range, _shatterZ, _random)); });
    // Set only once tiles have been written: an update that finds no tiles leaves the shattering
    // to a later one.
    _once = true;
}

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, int seed)
{
    return createWith<ShuffleTiles>([&](ShuffleTiles& a) { return a.initWithDuration(duration, gridSize, seed); });
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, int seed)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _seed = seed;
    return true;
}

void ShuffleTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    _random.reseed(_seed);
    _tilesCount = static_cast<uint32_t>(_gridSize.width * _gridSize.height);
    // The order must be ready before the loop below, as getDelta reads it. Clearing the tiles
    // keeps a second start from appending to the first run's records.
    _tilesOrder = shuffledTileOrder(_tilesCount, _random);
    _tiles.clear();
    _tiles.reserve(_tilesCount);
    detail::forEachTile(_gridSize, [this](const Vec2& pos) {
        _tiles.push_back(Tile{pos, pos, getDelta(Size(pos.x, pos.y))});
    });
}

Size ShuffleTiles::getDelta(const Size& pos) const
{
    const auto rows = static_cast<uint32_t>(_gridSize.height);
    // Numbers run up each column. With 3 rows, tile (1, 0) is number 3; if the order holds 5
    // there, its place is column 1, row 2, and the delta is (0, 2). The casts to int come before
    // the subtraction because an unsigned difference would wrap below zero.
    const uint32_t n = _tilesOrder[static_cast<std::size_t>(pos.width * rows + pos.height)];
    return Size(static_cast<float>(static_cast<int>(n / rows) - static_cast<int>(pos.width)),
                static_cast<float>(static_cast<int>(n % rows) - static_cast<int>(pos.height)));
}

void ShuffleTiles::placeTile(const Vec2& pos, const Tile& tile)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    Quad3 quad = getBaseTile(pos);
    const Vec2& step = grid->getStep();
    // Cells become grid units, cut to whole ones towards zero: half a cell at a step of 33 gives
    // 16.
    const auto dx = static_cast<float>(static_cast<int>(tile.position.x * step.x));
    const auto dy = static_cast<float>(static_cast<int>(tile.position.y * step.y));
    for (Vec3* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        corner->x += dx;
        corner->y += dy;
    }
    setTile(pos, quad);
}

void ShuffleTiles::update(float time)
{
    if (!hasTiles()) {
        return;
    }
    std::size_t index = 0;
    detail::forEachTile(_gridSize, [&](const Vec2& pos) {
        // The running index fits because startWithTarget filled the tiles in the same forEachTile
        // order.
        Tile& tile = _tiles[index++];
        // Holds an offset in cells from the base place. At time 1 it is the full delta, and as the
        // order has each number once, no two tiles share a place.
        tile.position = Vec2(tile.delta.width * time, tile.delta.height * time);
        placeTile(pos, tile);
    });
}

} // namespace kite
