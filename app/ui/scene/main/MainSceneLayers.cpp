/*
 * Builds and tears down the plot layers for the view the settings ask for. relayoutIfNeeded
 * compares a key of those settings with the one last built and, on a difference or a request, has
 * setupLayers replace the whole set rather than adjust it. setupLayers empties plot_, then picks
 * the power view or one of three spectrum views, whose layers go through placePlotLayer into plot_
 * and the scene. The layers share one z order, so the order of the calls decides what lies on top.
 * Removal has to come first, since it also gives back the references plot_ holds.
 */
#include "ui/scene/main/MainScene.h"

#include "base/Director.h"
#include "base/RefHolding.h"
#include "state/AppState.h"
#include "ui/accesspoints/SSIDLayer.h"
#include "ui/scene/main/SceneGeometry.h"
#include "ui/scene/main/ScreenLog.h"
#include "ui/views/common/NetworkNames.h"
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

namespace {

// The per-band switches every band-aware layer has: only the selected band
// is on (none for a band value outside the four).
template <typename T>
void showOnlyBand(T& layer, SpectrumBand band)
{
    // All four switches are written, the off ones too, so a layer's own defaults don't matter.
    layer.setShows24GHzBand(band == SpectrumBand::Ghz2p4);
    layer.setShows5GHzBand(band == SpectrumBand::Ghz5);
    layer.setShows6EBand(band == SpectrumBand::Ghz6);
    layer.setShowsSubGHzBand(band == SpectrumBand::SubGhz);
}

SpectrumBand selectedBand() { return AppState::getInstance()->spectrumSettings.band; }

bool ssidModeOn() { return AppState::getInstance()->spectrumSettings.ssidScanOn != 0; }

} // namespace

// Holds the settings the layers read only while being built, such as the band and the SSID scan. A
// setting that newly affects which layers exist or how they are set up must be added here, or
// changing it won't rebuild them.
MainScene::LayoutKey MainScene::currentLayoutKey()
{
    const AppState& state = *AppState::getInstance();
    return {state.commonSettings.displayMode, state.spectrumSettings.viewMode,
            static_cast<int32_t>(state.spectrumSettings.band),
            static_cast<uint8_t>(state.spectrumSettings.subGhzRegion), state.spectrumSettings.ssidScanOn};
}

void MainScene::relayoutIfNeeded()
{
    // The key is read before building and stored afterwards, so a setting changed during the build
    // still differs on the next call.
    const LayoutKey key = currentLayoutKey();
    if (!needsRelayout_ && key == layoutKey_)
        return;
    setupLayers();
    needsRelayout_ = false;
    layoutKey_ = key;
}

void MainScene::removePlotLayers()
{
    // No time labels left for the on-screen log to keep clear of.
    ScreenLog::setLeftInset(0.0f);
    // Each layer pointer in PlotLayers has to be listed. One left out would stay in the scene with
    // its reference held, while the reset below forgets the pointer.
    kite::Node* const layers[] = {
        plot_.grid,     plot_.lowerGrid,        plot_.overlay,         plot_.lowerOverlay, plot_.ssid,
        plot_.spectrum, plot_.waterfall,        plot_.waterfallTouch,  plot_.power,        plot_.powerUI,
        plot_.cursors,  plot_.waterfallCursors, plot_.spectrumMeasure, plot_.channelGuide};
    for (kite::Node* layer : layers) {
        if (layer) {
            // The reference held by plot_ keeps the layer alive through its removal; the release
            // then gives back what placePlotLayer took.
            removeChild(layer, true);
            layer->release();
        }
    }
    // The pointers must be null again, as other code tests them to see which layers the view has.
    plot_ = PlotLayers{};
}

void MainScene::setupLayers()
{
    removePlotLayers();
    const SceneGeometry geometry = SceneGeometry::current();
    // The plots' black ground is the frame's clear: a black layer over the
    // whole window shaded every pixel again each frame, a third of a whole
    // frame's fragments at 192 dpi.
    kite::Director::getInstance()->setClearColor(kite::Color4F(0.0f, 0.0f, 0.0f, 1.0f));
    placeWatermarks(geometry);

    const AppState& state = *AppState::getInstance();
    if (state.commonSettings.displayMode == DisplayMode::power) {
        setupPowerView(geometry);
        return;
    }
    switch (state.spectrumSettings.viewMode) {
    case ViewMode::traces:
        setupSpectrumOnly(geometry);
        break;
    case ViewMode::waterfall:
        setupWaterfallOnly(geometry);
        break;
    case ViewMode::both:
        setupSpectrumAboveWaterfall(geometry);
        break;
    // An unknown view mode leaves the scene without plot layers.
    default:
        break;
    }
}

void MainScene::setupPowerView(const SceneGeometry& geometry)
{
    // The tables belong to the spectrum; their flags stay for its return.
    dropSSIDTable();
    dropUtilizationTable();
    const kite::Rect plot = geometry.plot();
    const kite::Rect inner = innerRect(plot);
    // Placed without addGrid, so none of that method's line and division settings apply. The grid
    // takes the full plot rectangle, the other layers the inner one.
    if (placePlotLayer(plot_.grid, GridLayer::create(), plot))
        plot_.grid->redraw();
    placePlotLayer(plot_.power, PowerLayer::create(), inner);
    addCursors(plot_.cursors, inner, false);
    // addCursors switches the frequency cursors on, so this has to follow it.
    if (plot_.cursors)
        plot_.cursors->setShowsFrequencyCursors(false);
    placePlotLayer(plot_.powerUI, PowerUIAndTouchLayer::create(*AppState::getInstance(), this), inner);
    if (placePlotLayer(plot_.overlay, OverlayLayer::create(), inner))
        plot_.overlay->setShowsBandEdgeLabels(false);
}

// addSsidLayer must run before addSpectrumMeasure, which passes its read-out to the SSID layer if
// there is one. In the reverse order the names would not keep off the read-out.
void MainScene::setupSpectrumOnly(const SceneGeometry& geometry)
{
    const kite::Rect plot = geometry.plot();
    const kite::Rect inner = innerRect(plot);
    if (GridLayer* grid = addGrid(plot_.grid, plot, true))
        grid->redraw();
    addSpectrum(inner);
    addSsidLayer(inner);
    addCursors(plot_.cursors, inner, false);
    addSpectrumMeasure(inner);
    addOverlay(plot_.overlay, inner, false);
    addChannelGuide(inner);
}

// The waterfall's counterpart: cursors in waterfall mode and an overlay with a time axis, but no
// network names or spectrum read-out.
void MainScene::setupWaterfallOnly(const SceneGeometry& geometry)
{
    const kite::Rect plot = geometry.plot();
    const kite::Rect inner = innerRect(plot);
    if (GridLayer* grid = addGrid(plot_.grid, plot, false))
        grid->redraw();
    addWaterfall(inner);
    addCursors(plot_.cursors, inner, true);
    addWaterfallTouch(inner);
    addOverlay(plot_.overlay, inner, true);
    addChannelGuide(inner);
}

void MainScene::setupSpectrumAboveWaterfall(const SceneGeometry& geometry)
{
    const kite::Rect upper = geometry.upperHalf();
    const kite::Rect lower = geometry.lowerHalf();
    const kite::Rect innerPlot = innerRect(geometry.plot());
    const kite::Rect innerUpper = innerRect(upper);
    const kite::Rect innerLower = innerRect(lower);
    // The tuples carry the addresses of the plot_ members, so addGrid stores each new grid in its
    // own member.
    for (auto [member, rect, horizontalLines] :
         {std::tuple{&plot_.grid, upper, true}, std::tuple{&plot_.lowerGrid, lower, false}}) {
        if (GridLayer* grid = addGrid(*member, rect, horizontalLines)) {
            // addGrid gives starting rows only to a grid with horizontal lines; this covers the
            // lower grid as well.
            grid->setRowDivisions(0, 50);
            grid->redraw();
        }
    }
    addWaterfall(innerLower);
    addSpectrum(innerUpper);
    addSsidLayer(innerUpper);
    addCursors(plot_.cursors, innerUpper, false);
    addCursors(plot_.waterfallCursors, innerLower, true);
    addSpectrumMeasure(innerUpper);
    // The touch layer spans the whole plot, to take drags that start on the
    // spectrum, and measures its thresholds in the waterfall's half.
    if (WaterfallThresholdAndTouchLayer* touch = addWaterfallTouch(innerPlot))
        touch->setPlotRect({innerLower.origin - innerPlot.origin, innerLower.size});
    addOverlay(plot_.overlay, innerUpper, false);
    if (OverlayLayer* lowerOverlay = addOverlay(plot_.lowerOverlay, innerLower, true))
        lowerOverlay->setLabelsVisible(false);
    addChannelGuide(innerPlot);
    // The guide dims both plots but names its channels over the spectrum.
    if (plot_.channelGuide)
        plot_.channelGuide->setButtonRoom(innerPlot.getMaxY() - innerUpper.getMinY());
}

// Takes a newly created layer, holds a reference to it in member, and adds it to the scene at the
// given rectangle. If creation failed it returns false and leaves member as it was, which is null
// after removePlotLayers, so callers must check before using it.
template <typename T>
bool MainScene::placePlotLayer(T*& member, T* layer, const kite::Rect& rect)
{
    if (!layer)
        return false;
    kite::assignRetained(member, layer);
    layer->setPosition(rect.origin);
    layer->setContentSize(rect.size);
    addChild(layer, 0);
    return true;
}

// Returns null when no grid could be made. The divisions of 50 are only starting values;
// updateGridDivisions later replaces them with ones fitted to the levels and the time window.
GridLayer* MainScene::addGrid(GridLayer*& member, const kite::Rect& rect, bool horizontalLines)
{
    if (!placePlotLayer(member, GridLayer::create(), rect))
        return nullptr;
    member->setFixedDivisions(false);
    member->setHorizontalLines(horizontalLines);
    member->setVerticalLines(true);
    if (horizontalLines)
        member->setRowDivisions(0, 50);
    member->setLeftAxisDivisions(0, 50);
    return member;
}

void MainScene::addSpectrum(const kite::Rect& rect)
{
    // The band is read once, at creation; a later change of band reaches the layer through a
    // rebuild.
    if (placePlotLayer(plot_.spectrum, RssiLayer::create(*AppState::getInstance()), rect))
        showOnlyBand(*plot_.spectrum, selectedBand());
}

void MainScene::addWaterfall(const kite::Rect& rect)
{
    if (placePlotLayer(plot_.waterfall, WaterfallLayer::create(), rect))
        showOnlyBand(*plot_.waterfall, selectedBand());
}

// Returns the layer so that the combined view can narrow its threshold area, or null when it could
// not be created.
WaterfallThresholdAndTouchLayer* MainScene::addWaterfallTouch(const kite::Rect& rect)
{
    if (!placePlotLayer(plot_.waterfallTouch, WaterfallThresholdAndTouchLayer::create(*AppState::getInstance(), this),
                        rect))
        return nullptr;
    showOnlyBand(*plot_.waterfallTouch, selectedBand());
    return plot_.waterfallTouch;
}

void MainScene::addSsidLayer(const kite::Rect& rect)
{
    // Networks are drawn over the two Wi-Fi bands the instruments scan.
    const SpectrumBand band = selectedBand();
    if (!plotShowsNetworkNames(*AppState::getInstance()))
        return;
    if (placePlotLayer(plot_.ssid, SSIDLayer::create(), rect)) {
        // For a band other than these two both switches are off.
        plot_.ssid->setShows24GHzNetworks(band == SpectrumBand::Ghz2p4);
        plot_.ssid->setShows5GHzNetworks(band == SpectrumBand::Ghz5);
    }
}

// The member is passed by reference so that one method serves the main plot's cursors and the
// lower waterfall's.
void MainScene::addCursors(CursorsLayer*& member, const kite::Rect& rect, bool waterfallMode)
{
    if (!placePlotLayer(member, CursorsLayer::create(*AppState::getInstance()), rect))
        return;
    member->setShowsFrequencyCursors(true);
    member->setWaterfallMode(waterfallMode);
}

void MainScene::addSpectrumMeasure(const kite::Rect& rect)
{
    // With the scan off the first test fails and no layer is created at all, which is one reason
    // the key includes ssidScanOn.
    if (!ssidModeOn() ||
        !placePlotLayer(plot_.spectrumMeasure, SpectrumMeasureLayer::create(*AppState::getInstance()), rect))
        return;
    // Over the same rectangle: the names keep off the read-out's box.
    if (plot_.ssid)
        plot_.ssid->setReadOut(plot_.spectrumMeasure);
}

// The combined view calls this once per half; the upper call has no time axis and leaves the log's
// inset alone.
OverlayLayer* MainScene::addOverlay(OverlayLayer*& member, const kite::Rect& rect, bool timeAxis)
{
    if (!placePlotLayer(member, OverlayLayer::create(*AppState::getInstance()), rect))
        return nullptr;
    member->setShowsBandEdgeLabels(true);
    showOnlyBand(*member, selectedBand());
    member->setShowsTimeAxis(timeAxis);
    // The on-screen log's lines start past the time labels: a line over
    // them hid both.
    if (timeAxis)
        ScreenLog::setLeftInset(rect.getMinX() + OverlayLayer::timeAxisColumnWidth);
    return member;
}

// The spectrum views add this last, so that the guide lies above the plots it covers.
void MainScene::addChannelGuide(const kite::Rect& rect)
{
    placePlotLayer(plot_.channelGuide, ChannelGuideLayer::create(*AppState::getInstance(), this), rect);
}
