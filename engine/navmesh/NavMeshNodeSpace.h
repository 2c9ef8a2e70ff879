#pragma once

// Where the navigation components' nodes are: the world position of a node,
// a world point or direction in the space of its parent, and the navigation
// mesh of the scene it is in, which the components join.

#include "2d/Component.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Mat4.h"
#include "base/Vec3.h"
#include "navmesh/NavMesh.h"

namespace kite {

inline Vec3 worldPositionOf(const Node* node)
{
    const Mat4 transform = node->getNodeToWorldTransform();
    return Vec3(transform.m[12], transform.m[13], transform.m[14]);
}

// The parent's world-to-node transform, identity without a parent.
inline Mat4 parentWorldToNode(const Node* node)
{
    const Node* parent = node->getParent();
    return parent ? parent->getWorldToNodeTransform() : Mat4::IDENTITY;
}

inline Vec3 pointInParentSpace(const Node* node, const Vec3& point)
{
    Vec3 result;
    parentWorldToNode(node).transformVector(point.x, point.y, point.z, 1.0f, &result);
    return result;
}

inline Vec3 directionInParentSpace(const Node* node, const Vec3& direction)
{
    Vec3 result;
    parentWorldToNode(node).transformVector(direction, &result);
    return result;
}

// Null when the owner is not in a scene or the scene has no mesh.
inline NavMesh* navMeshOfOwner(const Component* component)
{
    Scene* scene = component->getOwner() ? component->getOwner()->getScene() : nullptr;
    return scene ? scene->getNavMesh() : nullptr;
}

} // namespace kite
