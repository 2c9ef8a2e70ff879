#pragma once

// A running scene of many nodes and the console lines that ask for its
// report: replies made on the main thread, each far larger than its line.

#include "2d/Scene.h"
#include "base/Director.h"

#include <string>

namespace kite::test {

inline Scene* runSceneOfManyNodes(int nodes)
{
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    for (int i = 0; i < nodes; ++i) {
        scene->addChild(Node::create());
    }
    director->runWithScene(scene);
    director->mainLoop();
    return scene;
}

inline std::string sceneGraphRequests(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i) {
        lines += "scenegraph\n";
    }
    return lines;
}

} // namespace kite::test
