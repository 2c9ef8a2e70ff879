/*
 * Creates the scene together with its history replay loader and passes reload requests and replay
 * steps on to it.
 */
#include "scene/MainScene.h"

#include "core/AppState.h"
#include "core/HistoryDatabase.h"
#include "core/HistoryReplayLoader.h"

#include <new>

MainScene::MainScene()
{
    AppState& state = *AppState::getInstance();
    // The loader gets plain pointers to the databases, which the application state owns, and no
    // channel analysis.
    _historyReplayLoader = std::make_unique<HistoryReplayLoader>(state, state.liveHistory.get(),
                                                                 state.captureHistory.get(), nullptr);
}

// Defined here because unique_ptr needs the complete loader type to delete it.
MainScene::~MainScene() = default;

MainScene* MainScene::create()
{
    auto* scene = new (std::nothrow) MainScene;
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool MainScene::init()
{
    return kite::Scene::init();
}

void MainScene::requestHistoryReload()
{
    _historyReplayLoader->requestFullReload();
}

bool MainScene::isHistoryReloadPending() const
{
    return _historyReplayLoader->isFullReloadPending();
}

void MainScene::updateHistoryReplay()
{
    _historyReplayLoader->update();
}
