#pragma once

// A running scene with the floor's navigation mesh, for the tests of the
// agents and obstacles: nodes carrying a component are put into it and the
// scene is stepped frame by frame.

#include "../base/EventStage.h"
#include "NavMeshStage.h"

#include "2d/Component.h"
#include "2d/Node.h"

#include <string>

namespace kite::test {

class NavMeshSceneStage {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    // The mesh's files are named after the test.
    explicit NavMeshSceneStage(const std::string& name)
    {
        const NavMeshFiles files(name, buildFloorTileCacheFile(), floorGeometry());
        mesh = NavMesh::create(files.tilePath, files.geometryPath);
        stage.scene->setNavMesh(mesh);
    }

    // A new node at that position holding the component, under the parent
    // or the scene.
    Node* nodeWith(Component* component, const Vec3& at, Node* parent = nullptr)
    {
        Node* node = Node::create();
        node->setPosition3D(at);
        node->addComponent(component);
        (parent ? parent : static_cast<Node*>(stage.scene))->addChild(node);
        return node;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            stage.scene->stepPhysicsAndNavigation(kFrameSeconds);
        }
    }

    EventStage stage;
    NavMesh* mesh = nullptr;
};

} // namespace kite::test
