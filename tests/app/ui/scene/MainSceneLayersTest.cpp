/*
 * Checks which layers the main scene holds for each display and view mode, in what order and at
 * what place, and how its two network tables come and go. The tests write the shared state first,
 * then call setupLayers, updateAt or a table method on the fixture's scene, because the scene
 * picks its layers from the state at that call. They read the result back by walking the scene's
 * children and telling the layers apart with dynamic_cast. The tables are checked through both the
 * scene's accessors and the state's shown flags, which can differ.
 */
#include "SceneStage.h"

#include "2d/Layer.h"
#include "2d/LayerColor.h"
#include "ui/accesspoints/SSIDLayer.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/accesspoints/SSIDUtilizationTableLayer.h"
#include "ui/views/cursors/CursorsLayer.h"
#include "ui/views/guide/ChannelGuideLayer.h"
#include "ui/views/overlay/GridLayer.h"
#include "ui/views/overlay/OverlayLayer.h"
#include "ui/views/power/PowerLayer.h"
#include "ui/views/power/PowerUIAndTouchLayer.h"
#include "ui/views/spectrum/RssiLayer.h"
#include "ui/views/spectrum/SpectrumMeasureLayer.h"
#include "ui/views/waterfall/WaterfallLayer.h"
#include "ui/views/waterfall/WaterfallThresholdAndTouchLayer.h"

#include <sstream>
#include <string>
#include <vector>

namespace kite::test {
namespace {

// A plot layer as "kind x,y wxh"; flags that matter follow the kind.
std::string describe(Node* node)
{
    // The first cast that succeeds names the node, so a type derived from another one in this
    // chain has to be tested before its base, or it would be reported under the base's name.
    std::ostringstream out;
    if (dynamic_cast<LayerColor*>(node))
        out << "background";
    else if (auto* grid = dynamic_cast<GridLayer*>(node))
        out << "grid" << (grid->options().hasHorizontalLines() ? "+h" : "");
    else if (dynamic_cast<RssiLayer*>(node))
        out << "spectrum";
    else if (dynamic_cast<WaterfallLayer*>(node))
        out << "waterfall";
    else if (dynamic_cast<WaterfallThresholdAndTouchLayer*>(node))
        out << "touch";
    else if (dynamic_cast<SSIDLayer*>(node))
        out << "ssid";
    else if (auto* cursors = dynamic_cast<CursorsLayer*>(node))
        out << "cursors" << (cursors->showsFrequencyCursors() ? "+f" : "") << (cursors->isWaterfallMode() ? "+w" : "");
    else if (dynamic_cast<SpectrumMeasureLayer*>(node))
        out << "measure";
    else if (auto* overlay = dynamic_cast<OverlayLayer*>(node))
        out << "overlay" << (overlay->showsBandEdgeLabels() ? "+edges" : "")
            << (overlay->showsTimeAxis() ? "+time" : "") << (overlay->labelsVisible() ? "" : "-labels");
    else if (dynamic_cast<ChannelGuideLayer*>(node))
        out << "guide";
    else if (dynamic_cast<PowerUIAndTouchLayer*>(node))
        out << "powerUI";
    else if (dynamic_cast<PowerLayer*>(node))
        out << "power";
    else
        out << "other";
    // The stream's default number format drops trailing zeros: 960.0f prints as "960" and 337.5f
    // as "337.5". The expected strings in the table below rely on that.
    out << ' ' << node->getPosition().x << ',' << node->getPosition().y << ' ' << node->getContentSize().width << 'x'
        << node->getContentSize().height;
    return out.str();
}

// Keeps only children that are Layers at z-order 0, so anything the scene puts at another z-order
// stays out of the comparison. The order is that of getChildren, and the tests compare the lists
// element by element, so a swap of two layers fails as surely as a lost one.
std::vector<std::string> plotLayers(const Node& scene)
{
    std::vector<std::string> out;
    for (Node* child : scene.getChildren())
        if (child->getLocalZOrder() == 0 && dynamic_cast<Layer*>(child))
            out.push_back(describe(child));
    return out;
}

class MainSceneLayersTest : public SceneStage {};

// 960 x 600 points with the 75-point menu bar of the desktop class: the
// plot P is (0, 75) 960 x 525, the halves U and L 262.5 high each.
TEST_F(MainSceneLayersTest, ChildListAndOrderForEachDisplayAndViewMode)
{
    // The modes are raw bytes rather than enumerators so that a view mode without a named layout,
    // such as 7, can stand in the table as well.
    struct Case {
        uint8_t displayMode;
        uint8_t viewMode;
        std::vector<std::string> layers;
    };
    // The grids fill their plot, the other layers lie one point inside it: 960x525 at 0,75 becomes
    // 958x523 at 1,76. In the split view each half is 525 / 2 = 262.5 high, so the upper one
    // starts at 75 + 262.5 = 337.5 and its inner layers are 260.5 high from 338.5. The touch and
    // guide layers still span both halves there.
    const std::vector<Case> cases{
        {0,
         2,
         {"grid+h 0,75 960x525", "power 1,76 958x523", "cursors 1,76 958x523", "powerUI 1,76 958x523",
          "overlay 1,76 958x523"}},
        {1,
         0,
         {"grid+h 0,75 960x525", "spectrum 1,76 958x523", "ssid 1,76 958x523", "cursors+f 1,76 958x523",
          "measure 1,76 958x523", "overlay+edges 1,76 958x523", "guide 1,76 958x523"}},
        {1,
         1,
         {"grid 0,75 960x525", "waterfall 1,76 958x523", "cursors+f+w 1,76 958x523", "touch 1,76 958x523",
          "overlay+edges+time 1,76 958x523", "guide 1,76 958x523"}},
        {1,
         2,
         {"grid+h 0,337.5 960x262.5", "grid 0,75 960x262.5", "waterfall 1,76 958x260.5", "spectrum 1,338.5 958x260.5",
          "ssid 1,338.5 958x260.5", "cursors+f 1,338.5 958x260.5", "cursors+f+w 1,76 958x260.5",
          "measure 1,338.5 958x260.5", "touch 1,76 958x523", "overlay+edges 1,338.5 958x260.5",
          "overlay+edges+time-labels 1,76 958x260.5", "guide 1,76 958x523"}},
        {1, 7, {}},
    };
    // The cases share one scene, so an exact match also proves that setupLayers took away the
    // layers of the case before. The last case shows it best: it must leave an empty list after
    // the split view's twelve layers.
    for (const Case& c : cases) {
        state.commonSettings.displayMode = static_cast<DisplayMode>(c.displayMode);
        state.spectrumSettings.viewMode = static_cast<ViewMode>(c.viewMode);
        // White beforehand, so that black afterwards can only come from setupLayers.
        Director::getInstance()->setClearColor(Color4F(1.0f, 1.0f, 1.0f, 1.0f));
        scene->setupLayers();
        EXPECT_EQ(plotLayers(*scene), c.layers) << "display " << int(c.displayMode) << " view " << int(c.viewMode);
        // No layer paints the plots' black ground: the frame's clear does.
        EXPECT_EQ(Director::getInstance()->getClearColor(), Color4F(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

TEST_F(MainSceneLayersTest, SpectrumAboveWaterfallKeepsTheTouchLayersPlotInTheLowerHalf)
{
    // The test sets no view mode of its own; it needs the fixture to start in the split view.
    scene->setupLayers();
    WaterfallThresholdAndTouchLayer* touch = nullptr;
    GridLayer* lowerGrid = nullptr;
    for (Node* child : scene->getChildren()) {
        if (auto* t = dynamic_cast<WaterfallThresholdAndTouchLayer*>(child))
            touch = t;
        // The last match wins. In the split view the upper grid comes before the lower one, so the
        // pointer ends on the lower grid, the one without horizontal lines.
        if (auto* g = dynamic_cast<GridLayer*>(child))
            lowerGrid = g;
    }
    ASSERT_NE(touch, nullptr);
    // The plot rectangle is in the touch layer's own coordinates. The layer is 958x523 and covers
    // both halves, so an origin of (0, 0) with a height of 262.5 - 2 = 260.5 is the waterfall's
    // half at the bottom.
    EXPECT_EQ(touch->getPlotRect().origin, Vec2(0, 0));
    EXPECT_EQ(touch->getPlotRect().size, Size(958, 260.5f));
    ASSERT_NE(lowerGrid, nullptr);
    EXPECT_FALSE(lowerGrid->options().hasHorizontalLines());

    // In the waterfall-only view the plot rectangle keeps its default.
    state.spectrumSettings.viewMode = ViewMode::waterfall;
    scene->setupLayers();
    for (Node* child : scene->getChildren()) {
        if (auto* t = dynamic_cast<WaterfallThresholdAndTouchLayer*>(child)) {
            EXPECT_EQ(t->getPlotRect(), Rect());
        }
    }
}

TEST_F(MainSceneLayersTest, BandChangeLeavesOneLayerOfEachKindForTheNewBand)
{
    scene->setupLayers();
    // Nothing calls setupLayers after the band changes: updateAt has to notice the new band and
    // rebuild the layers itself.
    state.spectrumSettings.band = SpectrumBand::SubGhz;
    scene->updateAt(0.016f, 0);
    // Counting catches leftovers: if the old band's layers stayed, the counts would be 2. The
    // networks layer must be gone altogether, since the sub-GHz band shows none.
    int spectra = 0, waterfalls = 0, touches = 0, ssids = 0;
    for (Node* child : scene->getChildren()) {
        if (auto* s = dynamic_cast<RssiLayer*>(child)) {
            ++spectra;
            EXPECT_TRUE(s->showsSubGHzBand());
            EXPECT_FALSE(s->shows24GHzBand());
        }
        if (auto* w = dynamic_cast<WaterfallLayer*>(child)) {
            ++waterfalls;
            EXPECT_TRUE(w->getShowsSubGHzBand());
        }
        if (auto* t = dynamic_cast<WaterfallThresholdAndTouchLayer*>(child)) {
            ++touches;
            EXPECT_TRUE(t->showsSubGHzBand());
            EXPECT_FALSE(t->shows24GHzBand());
        }
        if (dynamic_cast<SSIDLayer*>(child))
            ++ssids;
    }
    EXPECT_EQ(spectra, 1);
    EXPECT_EQ(waterfalls, 1);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(ssids, 0);
    // The views' host reaches the new main cursors layer.
    EXPECT_NE(scene->cursorsLayer(), nullptr);
    EXPECT_EQ(scene->cursorsLayer()->getParent(), scene);
}

TEST_F(MainSceneLayersTest, SsidModeOffBuildsNeitherTheNetworksNorTheMeasurement)
{
    // The traces view in the 5 GHz band is one where both layers can exist, so their absence comes
    // from the scan switch alone. The second half turns the switch on in the same view to prove
    // it.
    state.spectrumSettings.ssidScanOn = 0;
    state.spectrumSettings.viewMode = ViewMode::traces;
    state.spectrumSettings.band = SpectrumBand::Ghz5;
    scene->setupLayers();
    for (const std::string& layer : plotLayers(*scene)) {
        EXPECT_EQ(layer.find("ssid"), std::string::npos);
        EXPECT_EQ(layer.find("measure"), std::string::npos);
    }
    state.spectrumSettings.ssidScanOn = 1;
    scene->setupLayers();
    int ssids = 0;
    for (Node* child : scene->getChildren()) {
        if (auto* ssid = dynamic_cast<SSIDLayer*>(child)) {
            ++ssids;
            // The networks layer takes its band from the state too: 5 GHz on, 2.4 GHz off.
            EXPECT_TRUE(ssid->shows5GHzNetworks());
            EXPECT_FALSE(ssid->shows24GHzNetworks());
        }
    }
    EXPECT_EQ(ssids, 1);
}

TEST_F(MainSceneLayersTest, TablesExcludeEachOtherAndExistOnlyWhileShown)
{
    scene->showUtilizationTable();
    EXPECT_TRUE(scene->isUtilizationTableVisible());
    EXPECT_TRUE(state.utilizationTableShown);
    // Marks an analysis as under way. These two values are looked at after the second change of
    // tables, when both must have been cleared.
    state.utilizationEditMode = true;
    state.utilizationResults[5] = 9;

    scene->showSSIDTable();
    EXPECT_FALSE(scene->isUtilizationTableVisible());
    EXPECT_FALSE(state.utilizationTableShown);
    EXPECT_TRUE(scene->isSSIDTableVisible());
    EXPECT_TRUE(state.ssidTableShown);
    EXPECT_EQ(scene->ssidTableLayer()->getParent(), scene);
    EXPECT_EQ(scene->ssidTableLayer()->getLocalZOrder(), MainScene::tableZOrder);

    // A second show makes nothing new.
    SSIDTableLayer* table = scene->ssidTableLayer();
    scene->showSSIDTable();
    EXPECT_EQ(scene->ssidTableLayer(), table);
    // Each comparison adds 0 or 1, so the sum is the number of SSID tables on the scene. It would
    // catch a second table that the accessor does not return.
    int tables = 0;
    for (Node* child : scene->getChildren())
        tables += dynamic_cast<SSIDTableLayer*>(child) != nullptr;
    EXPECT_EQ(tables, 1);

    // The utilisation table takes the SSID table away the way hiding does.
    scene->showUtilizationTable();
    EXPECT_FALSE(scene->isSSIDTableVisible());
    EXPECT_FALSE(state.ssidTableShown);
    EXPECT_FALSE(state.utilizationEditMode);
    EXPECT_EQ(state.utilizationResults[5], 0);
    EXPECT_TRUE(state.utilizationTableShown);

    // Hiding without a table still clears the flags and the analysis.
    scene->hideUtilizationTable();
    // All three values are set by hand while no SSID table exists, so hideSSIDTable must not
    // return early just because there is nothing to remove.
    state.utilizationEditMode = true;
    state.ssidTableShown = true;
    state.utilizationResults[0] = 1;
    scene->hideSSIDTable();
    EXPECT_FALSE(state.utilizationEditMode);
    EXPECT_FALSE(state.ssidTableShown);
    EXPECT_EQ(state.utilizationResults[0], 0);
    EXPECT_FALSE(scene->isUtilizationTableVisible());
}

TEST_F(MainSceneLayersTest, PowerViewTakesTheTablesAwayButKeepsTheirFlags)
{
    scene->showSSIDTable();
    state.commonSettings.displayMode = DisplayMode::power;
    scene->setupLayers();
    // Unlike hideSSIDTable, the switch to the power view removes the table but leaves its flag
    // set, so the state still records that the table was open.
    EXPECT_FALSE(scene->isSSIDTableVisible());
    EXPECT_TRUE(state.ssidTableShown);
}

TEST_F(MainSceneLayersTest, OnlyAShownTableIsSortedAndReloaded)
{
    // The last byte of each address is the id. The levels are chosen so that the two sorts differ:
    // by falling level the ids are 2, 3, 1, by rising address 1, 2, 3.
    for (auto [id, level] : {std::pair{1, -80.0f}, {2, -40.0f}, {3, -60.0f}}) {
        auto* ap = new AccessPoint();
        ap->bssid = {0x02, 0, 0, 0, 0, static_cast<uint8_t>(id)};
        ap->levelDbm = level;
        state.accessPoints.push_back(ap);
    }
    const auto ids = [this] {
        std::vector<int> out;
        for (const AccessPoint* ap : state.accessPoints)
            out.push_back(ap->bssid[5]);
        return out;
    };
    state.spectrumSettings.ssidSortCriteria = SpectrumSettings::SSIDSortCriteria::Level;
    state.spectrumSettings.ssidSortOrder = SpectrumSettings::SSIDSortOrder::Descending;
    state.spectrumSettings.utilizationSortCriteria = SpectrumSettings::SSIDSortCriteria::Bssid;
    state.spectrumSettings.utilizationSortOrder = SpectrumSettings::SSIDSortOrder::Ascending;

    // Asking for a sort while the table is hidden must leave the list alone.
    scene->refreshSSIDTable(true);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
    scene->showSSIDTable();
    // A refresh with false reloads the rows without sorting them.
    scene->refreshSSIDTable(false);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
    scene->refreshSSIDTable(true);
    EXPECT_EQ(ids(), (std::vector<int>{2, 3, 1}));
    // Counts the two refreshes made while the table was shown, not the one made before it existed.
    EXPECT_EQ(scene->ssidTableLayer()->reloadCount(), 2u);

    scene->refreshUtilizationTable(true); // not shown: the order stays
    EXPECT_EQ(ids(), (std::vector<int>{2, 3, 1}));
    scene->showUtilizationTable();
    scene->refreshUtilizationTable(true);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
    // One refresh since this table was shown; the call made while it was hidden does not count.
    EXPECT_EQ(scene->utilizationTableLayer()->reloadCount(), 1u);
}

} // namespace
} // namespace kite::test
