#pragma once

#include "2d/GridActions.h"

#include <cstdint>
#include <random>
#include <vector>

namespace kite {

// The tiled grid effects: each update reads every tile's base position,
// moves or hides its corners and writes it back. Tile positions are grid
// coordinates, x across and y up; loops run x outer, y inner.
//
// The effects that draw random numbers do so from a generator of their
// own, so they neither disturb nor depend on the process-wide one: seeded
// from the effect's seed, or from the system's entropy for a seed of -1
// (and for the shaky and shattered effects, which take no seed).
class TileRandom {
public:
    explicit TileRandom(int seed = -1) { reseed(seed); }
    void reseed(int seed);
    uint32_t next() { return static_cast<uint32_t>(_engine()); }
    // An integer offset in [-range, range - 1]; range is at least 1.
    float offset(int range) { return static_cast<float>(static_cast<int>(next() % (2u * range)) - range); }

private:
    std::mt19937 _engine;
};

// 0, 1, ..., count - 1 shuffled from the last place down to the first.
std::vector<uint32_t> shuffledTileOrder(uint32_t count, TileRandom& random);

// Tiles shaken anew every frame around their base positions.
class ShakyTiles3D : public TiledGrid3DAction {
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    // False, logged, for a range below 1.
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);
    ShakyTiles3D* clone() const override { return create(_duration, _gridSize, _range, _shakeZ); }
    void update(float time) override;

protected:
    int _range = 0;
    bool _shakeZ = false;
    TileRandom _random;
};

// Tiles thrown apart by the first update and left there.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);
    // False, logged, for a range below 1.
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);
    ShatteredTiles3D* clone() const override { return create(_duration, _gridSize, _range, _shatterZ); }
    void update(float time) override;

protected:
    int _range = 0;
    bool _once = false;
    bool _shatterZ = false;
    TileRandom _random;
};

// Tiles moving to shuffled places.
class ShuffleTiles : public TiledGrid3DAction {
public:
    struct Tile {
        Vec2 position;
        Vec2 startPosition;
        Size delta;
    };

    static ShuffleTiles* create(float duration, const Size& gridSize, int seed);
    bool initWithDuration(float duration, const Size& gridSize, int seed);
    ShuffleTiles* clone() const override { return create(_duration, _gridSize, _seed); }
    void startWithTarget(Node* target) override;
    void update(float time) override;

    // The offset in cells from pos to the place the shuffle gives it.
    Size getDelta(const Size& pos) const;
    void placeTile(const Vec2& pos, const Tile& tile);
    const std::vector<uint32_t>& getTileOrder() const { return _tilesOrder; }

protected:
    int _seed = 0;
    uint32_t _tilesCount = 0;
    std::vector<uint32_t> _tilesOrder;
    std::vector<Tile> _tiles;
    TileRandom _random;
};

// Tiles shrinking to their centres and vanishing, from the bottom-left
// corner towards the top-right as progress runs.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);
    FadeOutTRTiles* clone() const override { return create(_duration, _gridSize); }
    void update(float time) override;

    // 0 hides the tile, 1 or more shows it whole, between shrinks it.
    virtual float testFunc(const Size& pos, float time);
    virtual void transformTile(const Vec2& pos, float distance);

protected:
    template <typename Self>
    static Self* createFade(float duration, const Size& gridSize)
    {
        return createWith<Self>([&](Self& self) { return self.initWithDuration(duration, gridSize); });
    }
};

class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);
    FadeOutBLTiles* clone() const override { return create(_duration, _gridSize); }
    float testFunc(const Size& pos, float time) override;
};

// Shrinks vertically only, row by row upwards.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);
    FadeOutUpTiles* clone() const override { return create(_duration, _gridSize); }
    float testFunc(const Size& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;
};

class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);
    FadeOutDownTiles* clone() const override { return create(_duration, _gridSize); }
    float testFunc(const Size& pos, float time) override;
};

// Tiles switched off one by one in a shuffled order: the fraction time of
// them is off.
class TurnOffTiles : public TiledGrid3DAction {
public:
    // Seed 0.
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, int seed);
    bool initWithDuration(float duration, const Size& gridSize, int seed);
    TurnOffTiles* clone() const override { return create(_duration, _gridSize, _seed); }
    void startWithTarget(Node* target) override;
    void update(float time) override;

    const std::vector<uint32_t>& getTileOrder() const { return _tilesOrder; }

protected:
    int _seed = 0;
    uint32_t _tilesCount = 0;
    std::vector<uint32_t> _tilesOrder;
    TileRandom _random;
};

// What the wave and jump effects share: a count (waves or jumps) and an
// amplitude, scaled by the rate an amplitude wrapper hands over.
class TiledAmplitudeEffect : public TiledGrid3DAction {
public:
    bool initWithDuration(float duration, const Size& gridSize, unsigned int count, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float rate) override { _amplitudeRate = rate; }

protected:
    unsigned int _count = 0;
    float _amplitude = 0;
    float _amplitudeRate = 1.0f;
};

// Tiles riding a wave in z.
class WavesTiles3D : public TiledAmplitudeEffect {
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    WavesTiles3D* clone() const override { return create(_duration, _gridSize, _count, _amplitude); }
    void update(float time) override;
};

// Neighbouring tiles jumping in opposite phase.
class JumpTiles3D : public TiledAmplitudeEffect {
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int jumps, float amplitude);
    JumpTiles3D* clone() const override { return create(_duration, _gridSize, _count, _amplitude); }
    void update(float time) override;
};

// Rows sliding apart sideways, alternately left and right, by up to the
// window's width.
class SplitRows : public TiledGrid3DAction {
public:
    static SplitRows* create(float duration, unsigned int rows);
    bool initWithDuration(float duration, unsigned int rows);
    SplitRows* clone() const override { return create(_duration, _rows); }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _rows = 0;
    Size _winSize;
};

// Columns sliding apart vertically, alternately down and up.
class SplitCols : public TiledGrid3DAction {
public:
    static SplitCols* create(float duration, unsigned int cols);
    bool initWithDuration(float duration, unsigned int cols);
    SplitCols* clone() const override { return create(_duration, _cols); }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _cols = 0;
    Size _winSize;
};

} // namespace kite
