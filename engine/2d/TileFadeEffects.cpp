/*
 * Hides tiles as progress runs, either by shrinking them or by switching them off one after
 * another. The fades share one update, which asks testFunc for a tile's scale and then hides,
 * shrinks or restores the tile; variants override testFunc, and transformTile where the shape of
 * the shrinking differs. The turn-off effect instead draws a shuffled order in startWithTarget,
 * which its updates then read.
 */
#include "2d/TileEffects.h"

#include "2d/TileEffectsCommon.h"

#include <cmath>

namespace kite {

namespace {

// A high power keeps the fading edge narrow: a ratio of 0.9 gives a scale of about 0.53, a ratio
// of 0.5 only about 0.016.
constexpr float kFadePower = 6.0f;

} // namespace

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize)
{
    return createFade<FadeOutTRTiles>(duration, gridSize);
}

float FadeOutTRTiles::testFunc(const Size& pos, float time)
{
    // The diagonal the fade has reached. On a 4 by 4 grid at time 0.5 it is 4: tile (1, 1) gets (2
    // / 4)^6, about 0.016, and tiles with x + y of 4 or more stay whole. At time 0 it is 0, which
    // must not be divided by.
    const float n = _gridSize.width * time + _gridSize.height * time;
    if (n == 0) {
        return 1.0f;
    }
    return std::pow((pos.width + pos.height) / n, kFadePower);
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    Quad3 quad = getBaseTile(pos);
    const Vec2 half = grid->getStep() * 0.5f;
    // The share of the tile to take away. With a step of 20 and a distance of 0.5, each corner
    // moves 5 inwards and a tile 10 wide is left.
    const float f = 1 - distance;
    quad.bl.x += half.x * f;
    quad.bl.y += half.y * f;
    quad.br.x -= half.x * f;
    quad.br.y += half.y * f;
    quad.tl.x += half.x * f;
    quad.tl.y -= half.y * f;
    quad.tr.x -= half.x * f;
    quad.tr.y -= half.y * f;
    setTile(pos, quad);
}

void FadeOutTRTiles::update(float time)
{
    if (!hasTiles()) {
        return;
    }
    detail::forEachTile(_gridSize, [&](const Vec2& pos) {
        const float distance = testFunc(Size(pos.x, pos.y), time);
        if (distance == 0) {
            turnOffTile(pos);
        } else if (distance < 1) {
            transformTile(pos, distance);
        } else {
            // At or beyond 1, and not a number.
            turnOnTile(pos);
        }
    });
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize)
{
    return createFade<FadeOutBLTiles>(duration, gridSize);
}

float FadeOutBLTiles::testFunc(const Size& pos, float time)
{
    const float sum = pos.width + pos.height;
    if (sum == 0) {
        return 1.0f;
    }
    // The limit falls from width + height to 0, so the top right goes first. On a 4 by 4 grid at
    // time 0.5, tile (3, 3) gets (4 / 6)^6, about 0.09.
    return std::pow((_gridSize.width * (1 - time) + _gridSize.height * (1 - time)) / sum, kFadePower);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize)
{
    return createFade<FadeOutUpTiles>(duration, gridSize);
}

float FadeOutUpTiles::testFunc(const Size& pos, float time)
{
    const float n = _gridSize.height * time;
    if (n == 0) {
        return 1.0f;
    }
    return std::pow(pos.height / n, kFadePower);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    Quad3 quad = getBaseTile(pos);
    // Only y moves, so a tile closes to a line at its middle and keeps its full width.
    const float shift = grid->getStep().y * 0.5f * (1 - distance);
    quad.bl.y += shift;
    quad.br.y += shift;
    quad.tl.y -= shift;
    quad.tr.y -= shift;
    setTile(pos, quad);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize)
{
    return createFade<FadeOutDownTiles>(duration, gridSize);
}

float FadeOutDownTiles::testFunc(const Size& pos, float time)
{
    // Row 0 counts as 0.1 high, which avoids a division by zero and still lets it shrink near the
    // end: 4 rows at time 0.99 give it (0.04 / 0.1)^6, about 0.004.
    const float y = pos.height > 0 ? pos.height : 0.1f;
    return std::pow((1 - time) * _gridSize.height / y, kFadePower);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize)
{
    return create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, int seed)
{
    return createWith<TurnOffTiles>([&](TurnOffTiles& a) { return a.initWithDuration(duration, gridSize, seed); });
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, int seed)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _seed = seed;
    return true;
}

void TurnOffTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Reseeding at each start makes a repeated run use the same order, except for seed -1.
    _random.reseed(_seed);
    _tilesCount = static_cast<uint32_t>(_gridSize.width * _gridSize.height);
    _tilesOrder = shuffledTileOrder(_tilesCount, _random);
}

void TurnOffTiles::update(float time)
{
    if (!hasTiles()) {
        return;
    }
    // Rounded down: 10 tiles at time 0.25 have 2 off.
    const auto off = static_cast<uint32_t>(static_cast<float>(_tilesCount) * time);
    const auto rows = static_cast<uint32_t>(_gridSize.height);
    for (uint32_t i = 0; i < _tilesCount; ++i) {
        const uint32_t n = _tilesOrder[i];
        // Tile numbers run up each column in turn: with 3 rows, number 7 is column 2, row 1.
        const Vec2 pos(static_cast<float>(n / rows), static_cast<float>(n % rows));
        if (i < off) {
            turnOffTile(pos);
        } else {
            // Switching the rest on again lets tiles return when progress falls.
            turnOnTile(pos);
        }
    }
}

} // namespace kite
