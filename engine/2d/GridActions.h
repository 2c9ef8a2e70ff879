#pragma once

#include "2d/Action.h"
#include "2d/Grid.h"
#include "base/Types.h"

namespace kite {

class NodeGrid;

// An interval action that deforms what a node grid draws. Starting it
// gives the node grid a fresh grid of the action's size and switches it on
// (or keeps a grid a ReuseGrid asked to reuse); its updates move the grid's
// vertices or tiles. The target must be a node grid: on any other node the
// action logs the refusal and does nothing.
class GridAction : public ActionInterval {
public:
    bool initWithDuration(float duration, const Size& gridSize);

    // The grid the action needs, autoreleased; null here.
    virtual GridBase* getGrid() { return nullptr; }
    void startWithTarget(Node* target) override;
    GridAction* clone() const override { return nullptr; }
    // The clone run backwards in time.
    ActionInterval* reverse() const override;

    void setGridNodeFromTarget();
    const Size& getGridSize() const { return _gridSize; }
    NodeGrid* getGridNodeTarget() const { return _gridNodeTarget; }

protected:
    // The node grid's grid when it is of the action's size, else null (no
    // node grid, no grid, or a kept grid of another size).
    GridBase* usableGrid() const;

    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr;
};

// A grid action over shared vertices. The accessors read zero and write
// nothing while the action has no usable grid.
class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    Vec3 getVertex(const Vec2& pos) const;
    Vec3 getBaseVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);
    Rect getGridRect() const;

protected:
    Grid3D* grid3D() const;
};

// A grid action over independent tiles. The accessors read an all-zero
// quad and write nothing while the action has no usable grid.
class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    Quad3 getTile(const Vec2& pos) const;
    Quad3 getBaseTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& quad);
    // The tile at its base position, or collapsed to nothing.
    void turnOnTile(const Vec2& pos) { setTile(pos, getBaseTile(pos)); }
    void turnOffTile(const Vec2& pos) { setTile(pos, Quad3()); }

protected:
    TiledGrid3D* tiledGrid() const;
    // Whether the action has a usable tiled grid to update.
    bool hasTiles() const { return tiledGrid() != nullptr; }
};

// Vary the amplitude of an inner grid effect over time: each update hands
// the inner action a rate (t, 1 - t, or up-then-down, raised to the rate)
// and then updates it with the same progress.
class AmplitudeAction : public ActionInterval {
public:
    ~AmplitudeAction() override;

    // False, logged, for a null inner action.
    bool initWithAction(ActionInterval* action, float duration);
    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }
    void startWithTarget(Node* target) override;
    void update(float time) override;
    ActionInterval* getInnerAction() const { return _other; }

protected:
    // The amplitude rate at progress time.
    virtual float amplitudeAt(float time) const = 0;

    float _rate = 1.0f;
    ActionInterval* _other = nullptr;
};

namespace detail {

// An amplitude wrapper of its own class: create, clone and reverse.
template <typename Self>
class AmplitudeOf : public AmplitudeAction {
public:
    static Self* create(ActionInterval* action, float duration)
    {
        return createWith<Self>([&](Self& self) { return self.initWithAction(action, duration); });
    }
    AmplitudeAction* clone() const override { return _other ? create(_other->clone(), _duration) : nullptr; }
    AmplitudeAction* reverse() const override
    {
        return _other ? create(dynamic_cast<ActionInterval*>(_other->reverse()), _duration) : nullptr;
    }
};

} // namespace detail

class AccelAmplitude : public detail::AmplitudeOf<AccelAmplitude> {
protected:
    float amplitudeAt(float time) const override;
};

class DeccelAmplitude : public detail::AmplitudeOf<DeccelAmplitude> {
protected:
    float amplitudeAt(float time) const override;
};

class AccelDeccelAmplitude : public detail::AmplitudeOf<AccelDeccelAmplitude> {
protected:
    float amplitudeAt(float time) const override;
};

// Switches the node grid's active grid off, so the node draws plainly.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();
    void startWithTarget(Node* target) override;
    StopGrid* clone() const override { return create(); }
    StopGrid* reverse() const override { return clone(); }
    void setGridNodeFromTarget();

private:
    NodeGrid* _gridNodeTarget = nullptr;
};

// Lets the next grid actions on the node grid continue from the current
// deformation instead of a fresh grid, once per unit of times.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);
    bool initWithTimes(int times);
    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override { return create(_times); }
    ReuseGrid* reverse() const override { return clone(); }
    void setGridNodeFromTarget();

private:
    NodeGrid* _gridNodeTarget = nullptr;
    int _times = 0;
};

} // namespace kite
