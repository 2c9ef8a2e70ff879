/*
 * Moves tiles with their four corners together: two effects lift them in z on a sine, two slide
 * whole rows or columns apart in alternate directions. Each update starts from the base tiles, so
 * offsets do not add up from frame to frame. The slides take the window size in startWithTarget,
 * which must therefore run before update.
 */
#include "2d/TileEffects.h"

#include "2d/TileEffectsCommon.h"
#include "base/Director.h"

#include <cmath>

namespace kite {

namespace {

constexpr float kTileEffectPi = 3.1415927f;

} // namespace

bool TiledAmplitudeEffect::initWithDuration(float duration, const Size& gridSize, unsigned int count, float amplitude)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _count = count;
    _amplitude = amplitude;
    // Full strength until an amplitude wrapper sets another rate. A clone begins here again too,
    // as clone passes on the amplitude but not the rate.
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return createWith<WavesTiles3D>(
        [&](WavesTiles3D& a) { return a.initWithDuration(duration, gridSize, waves, amplitude); });
}

void WavesTiles3D::update(float time)
{
    if (!hasTiles()) {
        return;
    }
    detail::forEachTile(_gridSize, [&](const Vec2& pos) {
        Quad3 quad = getBaseTile(pos);
        // Progress 0 to 1 covers _count full sine periods: with 2 waves, a tile based at (0, 0)
        // first peaks at time 0.125. The position adds 0.01 radians per unit of x + y, so tiles
        // further right or up run ahead, and the wave repeats about every 628 units.
        const float z =
            std::sin(static_cast<float>(_count) * (time * kTileEffectPi) * 2 + (quad.bl.x + quad.bl.y) * 0.01f) *
            _amplitude * _amplitudeRate;
        // Replaces the base z, where JumpTiles3D adds to it.
        quad.bl.z = quad.br.z = quad.tl.z = quad.tr.z = z;
        setTile(pos, quad);
    });
}

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int jumps, float amplitude)
{
    return createWith<JumpTiles3D>(
        [&](JumpTiles3D& a) { return a.initWithDuration(duration, gridSize, jumps, amplitude); });
}

void JumpTiles3D::update(float time)
{
    if (!hasTiles()) {
        return;
    }
    const float jumps = static_cast<float>(_count);
    const float even = std::sin(time * kTileEffectPi * jumps * 2) * _amplitude * _amplitudeRate;
    // The added 1 is half a period, so odd tiles mirror the even ones: with one jump at time 0.25,
    // even tiles are at plus the amplitude and odd ones at minus. Both values hold for the whole
    // frame and are worked out once, before the loop.
    const float odd = std::sin(kTileEffectPi * (time * jumps * 2 + 1)) * _amplitude * _amplitudeRate;
    detail::forEachTile(_gridSize, [&](const Vec2& pos) {
        Quad3 quad = getBaseTile(pos);
        // A checkerboard: tiles that share an edge differ by one in x + y and so never move alike.
        const bool isEven = (static_cast<int>(pos.x) + static_cast<int>(pos.y)) % 2 == 0;
        const float lift = isEven ? even : odd;
        quad.bl.z += lift;
        quad.br.z += lift;
        quad.tl.z += lift;
        quad.tr.z += lift;
        setTile(pos, quad);
    });
}

SplitRows* SplitRows::create(float duration, unsigned int rows)
{
    return createWith<SplitRows>([&](SplitRows& a) { return a.initWithDuration(duration, rows); });
}

bool SplitRows::initWithDuration(float duration, unsigned int rows)
{
    _rows = rows;
    // One column only, so each tile is a full row and update needs to walk y alone.
    return TiledGrid3DAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

void SplitRows::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Read once per run; a window resized meanwhile changes the distance only from the next start.
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time)
{
    if (!hasTiles()) {
        return;
    }
    for (unsigned int j = 0; j < static_cast<unsigned int>(_gridSize.height); ++j) {
        const Vec2 pos(0, static_cast<float>(j));
        Quad3 quad = getBaseTile(pos);
        // With a window 800 wide at time 0.5, row 0 is at -400 and row 1 at +400.
        const float shift = (j % 2 == 0 ? -1.0f : 1.0f) * _winSize.width * time;
        quad.bl.x += shift;
        quad.br.x += shift;
        quad.tl.x += shift;
        quad.tr.x += shift;
        setTile(pos, quad);
    }
}

SplitCols* SplitCols::create(float duration, unsigned int cols)
{
    return createWith<SplitCols>([&](SplitCols& a) { return a.initWithDuration(duration, cols); });
}

bool SplitCols::initWithDuration(float duration, unsigned int cols)
{
    _cols = cols;
    // One row only, so each tile is a full column.
    return TiledGrid3DAction::initWithDuration(duration, Size(static_cast<float>(cols), 1));
}

void SplitCols::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time)
{
    if (!hasTiles()) {
        return;
    }
    for (unsigned int i = 0; i < static_cast<unsigned int>(_gridSize.width); ++i) {
        const Vec2 pos(static_cast<float>(i), 0);
        Quad3 quad = getBaseTile(pos);
        // Even columns go down and odd ones up: with a window 600 high at time 0.25, by 150 each.
        const float shift = (i % 2 == 0 ? -1.0f : 1.0f) * _winSize.height * time;
        quad.bl.y += shift;
        quad.br.y += shift;
        quad.tl.y += shift;
        quad.tr.y += shift;
        setTile(pos, quad);
    }
}

} // namespace kite
