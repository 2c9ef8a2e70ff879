/*
 * Runs grid effects on a node grid: starting an action installs a grid of its size or continues on
 * a kept one, and the accessors then read and move that grid's vertices or tiles. The grid belongs
 * to the node grid, and actions look it up again on each access instead of holding it. The
 * amplitude wrappers drive an inner action and scale its strength over time. StopGrid and
 * ReuseGrid change the state of the grid already in place, so they take effect only while an
 * active one exists.
 */
#include "2d/GridActions.h"

#include "2d/NodeGrid.h"
#include "2d/TimingActions.h"
#include "console/Log.h"

#include <cmath>

namespace kite {

namespace {

// The target as a node grid; null, with the refusal logged under the
// operation's name, for any other node.
NodeGrid* nodeGridOf(Node* target, const char* operation)
{
    auto* nodeGrid = dynamic_cast<NodeGrid*>(target);
    if (!nodeGrid) {
        log("%s error: target is not a NodeGrid", operation);
    }
    return nodeGrid;
}

// The node grid's grid when it exists and is active.
GridBase* activeGridOf(const NodeGrid* nodeGrid)
{
    // A null node grid gives null, so callers can pass on what nodeGridOf returned without
    // checking it.
    GridBase* grid = nodeGrid ? nodeGrid->getGrid() : nullptr;
    return grid && grid->isActive() ? grid : nullptr;
}

} // namespace

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _gridSize = gridSize;
    return true;
}

void GridAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _gridNodeTarget = nodeGridOf(target, "GridAction::startWithTarget");
    if (!_gridNodeTarget) {
        return;
    }
    GridBase* current = _gridNodeTarget->getGrid();
    // A positive reuse count means the grid must not be replaced. With a count of 2, the next two
    // actions of matching size each call reuse, taking it to 1 and then 0, and the third gets a
    // fresh grid.
    if (current && current->getReuseGrid() > 0) {
        if (current->isActive() && current->getGridSize().equals(_gridSize)) {
            current->reuse();
        } else {
            // The kept grid stays as it is; usableGrid keeps this action off it.
            log("GridAction::startWithTarget error: the grid kept for reuse is inactive or of another size");
        }
        return;
    }
    if (current && current->isActive()) {
        current->setActive(false);
    }
    GridBase* fresh = getGrid();
    _gridNodeTarget->setGrid(fresh);
    // GridAction's own getGrid returns null; the node grid then ends up with no grid, and only the
    // activation is skipped.
    if (fresh) {
        fresh->setActive(true);
    }
}

ActionInterval* GridAction::reverse() const
{
    // clone() returns null in GridAction itself, so a subclass has to override it for there to be
    // an action to reverse.
    return ReverseTime::create(clone());
}

void GridAction::setGridNodeFromTarget()
{
    _gridNodeTarget = dynamic_cast<NodeGrid*>(_target);
}

GridBase* GridAction::usableGrid() const
{
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    // Comparing sizes keeps an action from writing positions worked out for its own _gridSize into
    // a grid with a different layout.
    return grid && grid->getGridSize().equals(_gridSize) ? grid : nullptr;
}

GridBase* Grid3DAction::getGrid()
{
    // Reads _gridNodeTarget unchecked: startWithTarget sets it first and returns early when it is
    // null.
    return Grid3D::create(_gridSize, _gridNodeTarget->getGridRect());
}

Grid3D* Grid3DAction::grid3D() const
{
    // The cast also gives null for a grid of the right size but of the tiled kind, so the
    // accessors below need one null check for all cases.
    return dynamic_cast<Grid3D*>(usableGrid());
}

Vec3 Grid3DAction::getVertex(const Vec2& pos) const
{
    Grid3D* grid = grid3D();
    return grid ? grid->getVertex(pos) : Vec3();
}

Vec3 Grid3DAction::getBaseVertex(const Vec2& pos) const
{
    Grid3D* grid = grid3D();
    return grid ? grid->getBaseVertex(pos) : Vec3();
}

void Grid3DAction::setVertex(const Vec2& pos, const Vec3& vertex)
{
    if (Grid3D* grid = grid3D()) {
        grid->setVertex(pos, vertex);
    }
}

Rect Grid3DAction::getGridRect() const
{
    Grid3D* grid = grid3D();
    return grid ? grid->getGridRect() : Rect::ZERO;
}

GridBase* TiledGrid3DAction::getGrid()
{
    return TiledGrid3D::create(_gridSize, _gridNodeTarget->getGridRect());
}

TiledGrid3D* TiledGrid3DAction::tiledGrid() const
{
    return dynamic_cast<TiledGrid3D*>(usableGrid());
}

Quad3 TiledGrid3DAction::getTile(const Vec2& pos) const
{
    TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getTile(pos) : Quad3();
}

Quad3 TiledGrid3DAction::getBaseTile(const Vec2& pos) const
{
    TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getBaseTile(pos) : Quad3();
}

void TiledGrid3DAction::setTile(const Vec2& pos, const Quad3& quad)
{
    if (TiledGrid3D* grid = tiledGrid()) {
        grid->setTile(pos, quad);
    }
}

AmplitudeAction::~AmplitudeAction()
{
    if (_other) {
        _other->release();
    }
}

bool AmplitudeAction::initWithAction(ActionInterval* action, float duration)
{
    if (!action) {
        log("AmplitudeAction::initWithAction error: action is nullptr!");
        return false;
    }
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _rate = 1.0f;
    // Retaining before releasing keeps the action alive when it is already the inner one: a sole
    // reference goes from 1 to 2 and back to 1, where the other order would destroy it first.
    action->retain();
    if (_other) {
        _other->release();
    }
    _other = action;
    return true;
}

void AmplitudeAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The inner action needs the target too, since update calls it directly. A successful
    // initWithAction must come first, as _other is not checked.
    _other->startWithTarget(target);
}

void AmplitudeAction::update(float time)
{
    // Set before the inner update, so that the deformation of this step already uses the new
    // amplitude.
    _other->setAmplitudeRate(amplitudeAt(time));
    _other->update(time);
}

float AccelAmplitude::amplitudeAt(float time) const
{
    // At rate 1 the amplitude grows evenly; at rate 2 it lags, giving 0.25 at time 0.5. Rate 0
    // holds it at 1 throughout.
    return std::pow(time, _rate);
}

float DeccelAmplitude::amplitudeAt(float time) const
{
    // Falls from 1 to 0: at rate 2, time 0.25 gives 0.75 squared, 0.5625.
    return std::pow(1 - time, _rate);
}

float AccelDeccelAmplitude::amplitudeAt(float time) const
{
    float f = time * 2;
    if (f > 1) {
        // Folds the second half back so the amplitude peaks at time 0.5. Time 0.75 gives f = 1.5,
        // folded to 0.5, the same as at time 0.25.
        f = 1 - (f - 1);
    }
    return std::pow(f, _rate);
}

StopGrid* StopGrid::create()
{
    return createWith<StopGrid>([](StopGrid&) { return true; });
}

void StopGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = nodeGridOf(target, "StopGrid::startWithTarget");
    if (GridBase* grid = activeGridOf(_gridNodeTarget)) {
        // The grid stays attached to the node grid and is only switched off.
        grid->setActive(false);
    }
}

void StopGrid::setGridNodeFromTarget()
{
    _gridNodeTarget = dynamic_cast<NodeGrid*>(_target);
}

ReuseGrid* ReuseGrid::create(int times)
{
    return createWith<ReuseGrid>([times](ReuseGrid& action) { return action.initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times)
{
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = nodeGridOf(target, "ReuseGrid::startWithTarget");
    if (GridBase* grid = activeGridOf(_gridNodeTarget)) {
        // Adds to the count, so two of these in a row with times 1 and 2 leave 3 reuses. It has to
        // run before the next grid action starts, because that action replaces a grid whose count
        // is 0.
        grid->setReuseGrid(grid->getReuseGrid() + _times);
    }
}

void ReuseGrid::setGridNodeFromTarget()
{
    _gridNodeTarget = dynamic_cast<NodeGrid*>(_target);
}

} // namespace kite
