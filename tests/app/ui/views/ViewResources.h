#pragma once

// The views' images, fonts and texts for the layer tests: the resource
// folder the build makes is searched while a test runs, and the English
// texts are read from it for each test.

#include "ViewStage.h"

#include "../../../support/EnglishTexts.h"
#include "../../../support/KeptSearchPaths.h"

#include "2d/Scene.h"
#include "platform/FileUtils.h"
#include "services/Localization.h"
#include "ui/views/common/ViewHost.h"

#include <array>
#include <string>
#include <vector>

namespace kite::test {

class ViewResources {
public:
    ViewResources()
    {
        FileUtils::getInstance()->setSearchPaths(
            {std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd", SCOUT_RESOURCE_ROOT});
        loadEnglishTexts();
    }
    ViewResources(const ViewResources&) = delete;
    ViewResources& operator=(const ViewResources&) = delete;

private:
    KeptSearchPaths kept_;
};

// The layer tests' stage: the layers a test adds to the scene go before
// the director is purged, so their labels hand their glyph atlases back to
// the atlas cache while it is still there.
class ViewLayerStage : public ViewStage {
protected:
    ~ViewLayerStage() override
    {
        stage.scene->removeAllChildrenWithCleanup(true);
        stage.pool.clear();
    }

    ViewResources resources;
};

// A host that records what the layers ask of it.
class RecordingHost : public ViewHost {
public:
    struct SettingsRequest {
        bool resend;
        bool clear;
        bool keepAccessPoints;
        bool operator==(const SettingsRequest&) const = default;
    };

    ScalingPopoverLayer* scalingPopover() override { return popover; }
    CursorsLayer* cursorsLayer() override { return cursors; }
    void requestHistoryReload() override { ++reloads; }
    void requestSettingsChange(bool resend, bool clear, bool keep) override
    {
        requests.push_back({resend, clear, keep});
    }

    ScalingPopoverLayer* popover = nullptr;
    CursorsLayer* cursors = nullptr;
    int reloads = 0;
    std::vector<SettingsRequest> requests;
};

} // namespace kite::test
