#pragma once

#include "base/Vec3.h"
#include "navmesh/NavMeshComponent.h"

#include <cstdint>
#include <functional>
#include <string>

class dtCrowd;
class dtNavMeshQuery;

namespace kite {

// The crowd's agent parameters, in its order.
struct NavMeshAgentParameters {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 7.2f;
    float pathOptimizationRange = 18.0f;
    float separationWeight = 2.0f;
    // Anticipate turns, obstacle avoidance, visibility and topology
    // optimisation.
    uint8_t updateFlags = 27;
    uint8_t obstacleAvoidanceType = 3;
    uint8_t queryFilterType = 0;
};

// Makes its node a member of the scene's navigation-mesh crowd: the node
// walks to a destination, keeps apart from others and faces its way.
// Parameters that are not finite, negative or past the navigation world,
// and types past the crowd's tables, are refused with a log line: a setter
// then leaves the agent as it was, and create returns null. In the crowd
// the radius and the query ranges reach no further than the mesh.
class NavMeshAgent : public NavMeshComponent {
public:
    enum SyncFlag { NODE_TO_AGENT = 1, AGENT_TO_NODE = 2, NODE_AND_AGENT = 3 };
    enum State : uint8_t { INACTIVE = 0, WALKING = 1, OFF_MESH = 2 };
    using MoveCallback = std::function<void(NavMeshAgent* agent, float totalTime)>;
    // Where the last moveTo stands: none asked, on its way (or waiting for a
    // crowd), or unable to arrive (the target off the mesh, or no path
    // reaching it: the agent then walks as near as the mesh lets it).
    enum class MoveStatus : uint8_t { NONE, UNDERWAY, UNREACHABLE };

    // Autoreleased and named.
    static NavMeshAgent* create(const NavMeshAgentParameters& parameters);
    // "___NavMeshAgentComponent___".
    static const std::string& componentName();
    bool initWithParameters(const NavMeshAgentParameters& parameters);

    void setRadius(float radius);
    float getRadius() const { return _parameters.radius; }
    void setHeight(float height);
    float getHeight() const { return _parameters.height; }
    void setMaxAcceleration(float acceleration);
    float getMaxAcceleration() const { return _parameters.maxAcceleration; }
    void setMaxSpeed(float speed);
    float getMaxSpeed() const { return _parameters.maxSpeed; }
    void setSeparationWeight(float weight);
    float getSeparationWeight() const { return _parameters.separationWeight; }
    void setObstacleAvoidanceType(uint8_t type);
    uint8_t getObstacleAvoidanceType() const { return _parameters.obstacleAvoidanceType; }
    const NavMeshAgentParameters& getParameters() const { return _parameters; }

    // Requested at the next pre-update; the callback then sees the time
    // since, every frame while the agent is active. A move that cannot
    // arrive is logged once; its callback runs once more, seeing
    // getMoveStatus() UNREACHABLE, and is then let go.
    void moveTo(const Vec3& destination, MoveCallback callback = nullptr);
    MoveStatus getMoveStatus() const { return _moveStatus; }
    void pause();
    void resume();
    void setOrientationAxis(const Vec3& axis) { _orientationAxis = axis; }
    void setAutoOrientation(bool enabled) { _autoOrientation = enabled; }
    void setSyncFlags(int flags) { _syncFlags = flags; }
    bool isOnOffMeshConnection() const { return _state == OFF_MESH; }
    void finishOffMeshConnection();
    uint8_t getState() const { return _state; }
    int getAgentId() const { return _agentId; }
    // Zero while not in a crowd.
    Vec3 getVelocity() const;

    // Used by the navigation mesh; reach is the mesh's longest distance.
    void joinCrowd(dtCrowd* crowd, float reach);
    void leaveCrowd();
    void setNavigationQuery(dtNavMeshQuery* query) { _query = query; }
    void preUpdate(float dt);
    void postUpdate(float dt);

protected:
    void joinNavMesh(NavMesh& mesh) override;
    void leaveNavMesh(NavMesh& mesh) override;

private:
    NavMeshAgent() = default;
    ~NavMeshAgent() override = default;
    void changed() { _parametersChanged = true; }
    void setSize(float NavMeshAgentParameters::*field, float value);
    void faceVelocity(const Vec3& velocity);
    // Logs the target that cannot be reached, once per moveTo.
    void cannotArrive();

    MoveCallback _moveCallback;
    NavMeshAgentParameters _parameters;
    int _syncFlags = NODE_AND_AGENT;
    Vec3 _destination;
    Vec3 _orientationAxis = Vec3(0.0f, 0.0f, 1.0f);
    uint8_t _state = WALKING;
    bool _autoOrientation = true;
    int _agentId = -1;
    bool _parametersChanged = true;
    bool _moveRequested = false;
    MoveStatus _moveStatus = MoveStatus::NONE;
    // Counts the moveTo calls.
    unsigned _moveCount = 0;
    float _totalTime = 0.0f;
    dtCrowd* _crowd = nullptr;
    float _reach = 0.0f;
    dtNavMeshQuery* _query = nullptr;
};

} // namespace kite
