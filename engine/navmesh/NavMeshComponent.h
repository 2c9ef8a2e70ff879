#pragma once

#include "2d/Component.h"

namespace kite {

class NavMesh;

// A component that puts its node into the navigation mesh of the scene the
// node is in: from the node's entering the scene, or the component's being
// added to a node already in one, until the node leaves the scene or the
// component is taken off it. The mesh it registered with is remembered, so
// that it leaves that mesh whatever the scene holds by then.
class NavMeshComponent : public Component {
public:
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

    // The mesh that lists the component; null while none does.
    NavMesh* getNavMesh() const { return _navMesh; }
    // Set by the mesh as it lists the component and as it lets it go.
    void setNavMesh(NavMesh* mesh) { _navMesh = mesh; }

protected:
    NavMeshComponent() = default;
    ~NavMeshComponent() override = default;

    // Ask the mesh to list or to let go of the component.
    virtual void joinNavMesh(NavMesh& mesh) = 0;
    virtual void leaveNavMesh(NavMesh& mesh) = 0;

private:
    void registerWithOwnersScene();
    void unregister();

    NavMesh* _navMesh = nullptr;
};

} // namespace kite
