#pragma once

#include "2d/Scene.h"

#include <memory>

class HistoryReplayLoader;

// The application's one scene. It owns the history replay loader that fills
// the band buffers and the access-point list from the history files; the
// monitor thread runs the loader's steps and the connection thread asks for
// full reloads, so those two entry points are safe from any thread.
class MainScene : public kite::Scene {
public:
    // Autoreleased; null when initialisation fails.
    static MainScene* create();

    bool init() override;

    // Only sets a flag: the next replay step reloads the whole window.
    void requestHistoryReload();
    bool isHistoryReloadPending() const;
    // One loader step; called by the monitor thread, not the main thread.
    void updateHistoryReplay();

    HistoryReplayLoader* historyReplayLoader() const { return _historyReplayLoader.get(); }

protected:
    MainScene();
    ~MainScene() override;

private:
    std::unique_ptr<HistoryReplayLoader> _historyReplayLoader;
};
