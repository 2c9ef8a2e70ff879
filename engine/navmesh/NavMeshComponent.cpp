#include "navmesh/NavMeshComponent.h"

#include "navmesh/NavMeshNodeSpace.h"

namespace kite {

void NavMeshComponent::onEnter()
{
    Component::onEnter();
    registerWithOwnersScene();
}

void NavMeshComponent::onExit()
{
    Component::onExit();
    unregister();
}

void NavMeshComponent::onAdd()
{
    Component::onAdd();
    if (getOwner()->isRunning()) {
        registerWithOwnersScene();
    }
}

void NavMeshComponent::onRemove()
{
    // Still owned here: the mesh's last use of the node comes before the
    // owner is cleared.
    unregister();
    Component::onRemove();
}

void NavMeshComponent::registerWithOwnersScene()
{
    if (_navMesh) {
        return;
    }
    if (NavMesh* mesh = navMeshOfOwner(this)) {
        joinNavMesh(*mesh);
    }
}

void NavMeshComponent::unregister()
{
    if (_navMesh) {
        leaveNavMesh(*_navMesh);
    }
}

} // namespace kite
