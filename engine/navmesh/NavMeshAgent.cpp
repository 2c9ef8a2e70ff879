/*
 * Keeps one node in step with one agent of a Detour crowd. Setters and moveTo only check and
 * record values and raise flags; preUpdate carries them into the crowd, and postUpdate brings back
 * the position, state and outcome of the move. The crowd pointer and the agent id are set and
 * cleared together, so a null crowd means there is no agent to touch. A move asked for before
 * joining stays pending until a crowd and a query are there.
 */
#include "navmesh/NavMeshAgent.h"

#include "base/Quaternion.h"
#include "console/Log.h"
#include "navmesh/NavMesh.h"
#include "navmesh/NavMeshNodeSpace.h"
#include "navmesh/NavMeshTileCheck.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {

namespace {

// Compared with each velocity component, not with the length: (0.25, 0, 0.25) is about 0.35 long,
// yet leaves the node's rotation alone.
constexpr float kTurnSpeed = 0.3f;

// Ties a parameter to its name in the log, so that creation and the setters run the same check
// over one table.
struct SizeField {
    const char* name;
    float NavMeshAgentParameters::*field;
};

// Every one of them is a length, speed or weight the crowd multiplies and
// squares with the others' of every neighbour: one NaN, infinity or
// negative value stops or scatters the whole crowd.
constexpr SizeField kSizeFields[] = {
    {"radius", &NavMeshAgentParameters::radius},
    {"height", &NavMeshAgentParameters::height},
    {"maximum acceleration", &NavMeshAgentParameters::maxAcceleration},
    {"maximum speed", &NavMeshAgentParameters::maxSpeed},
    {"collision query range", &NavMeshAgentParameters::collisionQueryRange},
    {"path optimisation range", &NavMeshAgentParameters::pathOptimizationRange},
    {"separation weight", &NavMeshAgentParameters::separationWeight},
};

bool acceptedSize(const char* name, float value)
{
    // Zero is accepted. NaN fails the second comparison, as every ordered comparison with it is
    // false.
    if (isWithinNavMeshWorld(value) && value >= 0.0f) {
        return true;
    }
    logWarning("NavMeshAgent: a %s of %g is refused: it takes a finite value from 0 to %g", name,
               static_cast<double>(value), static_cast<double>(kNavMeshWorldLimit));
    return false;
}

// Indices into the crowd's tables of avoidance settings and query filters.
bool acceptedTypes(uint8_t obstacleAvoidanceType, uint8_t queryFilterType)
{
    // Both values are unsigned, so only the upper ends need checking.
    if (obstacleAvoidanceType < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS && queryFilterType < DT_CROWD_MAX_QUERY_FILTER_TYPE) {
        return true;
    }
    logWarning("NavMeshAgent: an obstacle avoidance type of %d or a query filter type of %d is refused: the crowd "
               "has %d and %d",
               obstacleAvoidanceType, queryFilterType, DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS,
               DT_CROWD_MAX_QUERY_FILTER_TYPE);
    return false;
}

// The sizes and ranges whose boxes the crowd walks cell by cell reach no
// further than the mesh does.
dtCrowdAgentParams toCrowdParams(const NavMeshAgentParameters& p, float reach)
{
    dtCrowdAgentParams params{};
    // With a reach of 50, a query range of 7.2 stays and one of 1000 becomes 50. Only the crowd's
    // copy is cut: the getters still return the value set, and joining a larger mesh applies it
    // afresh.
    params.radius = std::min(p.radius, reach);
    params.height = p.height;
    params.maxAcceleration = p.maxAcceleration;
    params.maxSpeed = p.maxSpeed;
    params.collisionQueryRange = std::min(p.collisionQueryRange, reach);
    params.pathOptimizationRange = std::min(p.pathOptimizationRange, reach);
    params.separationWeight = p.separationWeight;
    params.updateFlags = p.updateFlags;
    params.obstacleAvoidanceType = p.obstacleAvoidanceType;
    params.queryFilterType = p.queryFilterType;
    params.userData = nullptr;
    return params;
}

} // namespace

NavMeshAgent* NavMeshAgent::create(const NavMeshAgentParameters& parameters)
{
    auto* agent = new (std::nothrow) NavMeshAgent;
    if (!agent) {
        return nullptr;
    }
    if (!agent->initWithParameters(parameters)) {
        delete agent;
        return nullptr;
    }
    agent->autorelease();
    return agent;
}

const std::string& NavMeshAgent::componentName()
{
    static const std::string name = "___NavMeshAgentComponent___";
    return name;
}

bool NavMeshAgent::initWithParameters(const NavMeshAgentParameters& parameters)
{
    setName(componentName());
    // All values are checked before any is stored, so a refusal leaves the earlier parameters
    // whole.
    for (const SizeField& size : kSizeFields) {
        if (!acceptedSize(size.name, parameters.*size.field)) {
            return false;
        }
    }
    if (!acceptedTypes(parameters.obstacleAvoidanceType, parameters.queryFilterType)) {
        return false;
    }
    _parameters = parameters;
    changed();
    return true;
}

void NavMeshAgent::setSize(float NavMeshAgentParameters::*field, float value)
{
    // The field must be listed in kSizeFields, because the search result is used without comparing
    // it with the end. A new setter built on this needs its field in that table.
    const auto named = std::find_if(std::begin(kSizeFields), std::end(kSizeFields),
                                    [field](const SizeField& size) { return size.field == field; });
    if (acceptedSize(named->name, value)) {
        _parameters.*field = value;
        changed();
    }
}

void NavMeshAgent::setRadius(float radius)
{
    setSize(&NavMeshAgentParameters::radius, radius);
}

void NavMeshAgent::setHeight(float height)
{
    setSize(&NavMeshAgentParameters::height, height);
}

void NavMeshAgent::setMaxAcceleration(float acceleration)
{
    setSize(&NavMeshAgentParameters::maxAcceleration, acceleration);
}

void NavMeshAgent::setMaxSpeed(float speed)
{
    setSize(&NavMeshAgentParameters::maxSpeed, speed);
}

void NavMeshAgent::setSeparationWeight(float weight)
{
    setSize(&NavMeshAgentParameters::separationWeight, weight);
}

void NavMeshAgent::setObstacleAvoidanceType(uint8_t type)
{
    // The stored filter type was accepted earlier, so the new avoidance type alone decides.
    if (acceptedTypes(type, _parameters.queryFilterType)) {
        _parameters.obstacleAvoidanceType = type;
        changed();
    }
}

// Only records the move, so it can be called outside a crowd; a second call before the next
// preUpdate replaces the first. The status goes back to UNDERWAY, which lets a new failure be
// logged, and the count tells preUpdate that a callback has started another move.
void NavMeshAgent::moveTo(const Vec3& destination, MoveCallback callback)
{
    _destination = destination;
    _moveCallback = std::move(callback);
    ++_moveCount;
    _parametersChanged = true;
    _moveRequested = true;
    _moveStatus = MoveStatus::UNDERWAY;
}

void NavMeshAgent::cannotArrive()
{
    // The crowd keeps reporting a failed or partial path in later frames; this keeps the log to
    // one line per move.
    if (_moveStatus == MoveStatus::UNREACHABLE) {
        return;
    }
    _moveStatus = MoveStatus::UNREACHABLE;
    logWarning("NavMeshAgent: the target (%g, %g, %g) is off the mesh or out of reach; the move cannot arrive",
               _destination.x, _destination.y, _destination.z);
}

void NavMeshAgent::pause()
{
    if (_state != INACTIVE) {
        _state = INACTIVE;
        changed();
    }
}

void NavMeshAgent::resume()
{
    if (_state == INACTIVE) {
        _state = WALKING;
        changed();
    }
}

void NavMeshAgent::finishOffMeshConnection()
{
    // Leaving OFF_MESH also releases a move that preUpdate was holding back.
    if (_crowd && _state == OFF_MESH) {
        _state = WALKING;
        changed();
    }
}

Vec3 NavMeshAgent::getVelocity() const
{
    if (!_crowd || _agentId < 0) {
        return Vec3();
    }
    // The crowd works in world coordinates, so this is a world velocity, not one in the parent's
    // space.
    const float* velocity = _crowd->getAgent(_agentId)->vel;
    return Vec3(velocity[0], velocity[1], velocity[2]);
}

void NavMeshAgent::joinNavMesh(NavMesh& mesh)
{
    mesh.addAgent(this);
}

void NavMeshAgent::leaveNavMesh(NavMesh& mesh)
{
    mesh.removeAgent(this);
}

void NavMeshAgent::joinCrowd(dtCrowd* crowd, float reach)
{
    _crowd = crowd;
    _reach = reach;
    // The agent starts at its node's world position, so the component must already have an owner.
    const Vec3 position = worldPositionOf(getOwner());
    const float at[3] = {position.x, position.y, position.z};
    const dtCrowdAgentParams params = toCrowdParams(_parameters, _reach);
    _agentId = crowd->addAgent(at, &params);
    if (_agentId == -1) {
        // A full crowd returns -1. Dropping the pointer makes the other methods treat the agent as
        // outside any crowd, and NavMesh::addAgent reads the id to give the slot back.
        _crowd = nullptr;
    }
}

void NavMeshAgent::leaveCrowd()
{
    if (_crowd && _agentId != -1) {
        _crowd->removeAgent(_agentId);
    }
    // Cleared so that a second call does nothing and a later occupant of the same crowd slot is
    // not touched through the old id.
    _crowd = nullptr;
    _agentId = -1;
}

// The callback runs first, so a moveTo made inside it can be requested in this same call. Node
// position and parameters follow, then the pending move.
void NavMeshAgent::preUpdate(float dt)
{
    if (_state != INACTIVE) {
        _totalTime += dt;
        if (_moveCallback) {
            // Held outside the agent while it runs: a callback that starts
            // the next move replaces the agent's callback, itself included.
            MoveCallback running = std::move(_moveCallback);
            _moveCallback = nullptr;
            const unsigned moves = _moveCount;
            // Read before the call because a moveTo inside the callback resets the status. The
            // callback is put back only if no new move began and this was not its final run.
            const bool lastCall = _moveStatus == MoveStatus::UNREACHABLE;
            running(this, _totalTime);
            if (_moveCount == moves && !lastCall) {
                _moveCallback = std::move(running);
            }
        }
    }
    // The crowd is tested here, after the callback, which may have taken the agent out of it.
    // Writing the node's position each time means that a node moved by other code takes its agent
    // along.
    if ((_syncFlags & NODE_TO_AGENT) && _crowd) {
        dtCrowdAgent* agent = _crowd->getEditableAgent(_agentId);
        const Vec3 position = worldPositionOf(getOwner());
        agent->npos[0] = position.x;
        agent->npos[1] = position.y;
        agent->npos[2] = position.z;
        if (_parametersChanged) {
            const dtCrowdAgentParams params = toCrowdParams(_parameters, _reach);
            _crowd->updateAgentParameters(_agentId, &params);
            agent->state = _state;
            _parametersChanged = false;
        }
    }
    // While the agent crosses an off-mesh connection, or has no crowd or query, the request stays
    // pending and is tried again at the next call.
    if (_moveRequested && _crowd && _query && _state != OFF_MESH) {
        _state = WALKING;
        // The clock restarts with the request: if the next step is 0.02 long, its callback sees
        // 0.02.
        _totalTime = 0.0f;
        const float destination[3] = {_destination.x, _destination.y, _destination.z};
        dtPolyRef polygon = 0;
        float nearest[3];
        // Looks for a polygon within the crowd's query extents around the destination. The
        // reference stays 0 if there is none, and nearest is read only when one was found. The
        // crowd is then sent to that point on the mesh, not to the raw destination.
        _query->findNearestPoly(destination, _crowd->getQueryExtents(), _crowd->getFilter(0), &polygon, nearest);
        if (polygon) {
            _crowd->requestMoveTarget(_agentId, polygon, nearest);
        } else {
            cannotArrive();
        }
        // Cleared on failure too, so an unreachable target is not searched for again every frame.
        _moveRequested = false;
    }
}

void NavMeshAgent::postUpdate(float)
{
    if (!(_syncFlags & AGENT_TO_NODE) || !_crowd) {
        return;
    }
    const dtCrowdAgent* agent = _crowd->getAgent(_agentId);
    if (!agent || !agent->active) {
        return;
    }
    // The crowd's position is in world space, while a node's position is relative to its parent.
    getOwner()->setPosition3D(pointInParentSpace(getOwner(), Vec3(agent->npos[0], agent->npos[1], agent->npos[2])));
    // This is how the agent learns that the crowd has put it on an off-mesh connection.
    _state = agent->state;
    // The crowd found no path, or only one that ends short of the target.
    if (_moveStatus == MoveStatus::UNDERWAY && !_moveRequested &&
        (agent->targetState == DT_CROWDAGENT_TARGET_FAILED ||
         (agent->targetState == DT_CROWDAGENT_TARGET_VALID && agent->partial))) {
        // Skipped while a request is pending, since the crowd's target state then still describes
        // the previous move.
        cannotArrive();
    }
    const Vec3 velocity(agent->vel[0], agent->vel[1], agent->vel[2]);
    if (_autoOrientation &&
        (std::abs(velocity.x) > kTurnSpeed || std::abs(velocity.y) > kTurnSpeed || std::abs(velocity.z) > kTurnSpeed)) {
        faceVelocity(velocity);
    }
}

void NavMeshAgent::faceVelocity(const Vec3& velocity)
{
    Vec3 axis = _orientationAxis;
    axis.normalize();
    // The rotation set below is relative to the parent, so the world velocity is first turned into
    // the parent's space.
    Vec3 direction = directionInParentSpace(getOwner(), velocity);
    direction.normalize();
    Vec3 turnAxis;
    Vec3::cross(axis, direction, &turnAxis);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // the clamp prevents that. With the default axis (0, 0, 1) and direction (1, 0, 0), the cross
    // product is (0, 1, 0) and the angle a quarter turn about Y.
    const float angle = std::acos(std::clamp(axis.dot(direction), -1.0f, 1.0f));
    // Parallel vectors have a zero cross product, which is no axis to turn about. For the default
    // axis and direction (0, 0, -1) the angle is a half turn, made about Y.
    if (turnAxis.lengthSquared() == 0.0f) {
        // Facing along the axis or against it: any perpendicular turns it.
        turnAxis = std::abs(axis.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    }
    getOwner()->setRotationQuat(Quaternion(turnAxis, angle));
}

} // namespace kite
