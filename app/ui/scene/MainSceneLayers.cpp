/*
 * Builds the layers of the scene's plot area for the current display mode, view mode and band.
 * relayoutIfNeeded compares a key of those settings with the key of the last build; when they
 * differ, setupLayers discards the old layers and one of the set-up methods places new ones in
 * rectangles taken from SceneGeometry. Each layer is held both as a child of the scene and by a
 * retained pointer in _plot, so removal has to undo both. Layers are told their band once, while
 * being built, and some are wired to layers placed before them, so the order of the add calls
 * matters.
 */
#include "ui/scene/MainScene.h"

#include "2d/LayerColor.h"
#include "base/RefHolding.h"
#include "state/AppState.h"
#include "ui/accesspoints/SSIDLayer.h"
#include "ui/scene/SceneGeometry.h"
#include "ui/views/ChannelGuideLayer.h"
#include "ui/views/CursorsLayer.h"
#include "ui/views/GridLayer.h"
#include "ui/views/NetworkNames.h"
#include "ui/views/OverlayLayer.h"
#include "ui/views/PowerLayer.h"
#include "ui/views/PowerUIAndTouchLayer.h"
#include "ui/views/RssiLayer.h"
#include "ui/views/SpectrumMeasureLayer.h"
#include "ui/views/WaterfallLayer.h"
#include "ui/views/WaterfallThresholdAndTouchLayer.h"

namespace {

// The per-band switches every band-aware layer has: only the selected band
// is on (none for a band value outside the four).
template <typename T>
void showOnlyBand(T& layer, SpectrumBand band)
{
    // Each switch is written, not just the one for the selected band: Ghz5 gives false, true,
    // false, false.
    layer.setShows24GHzBand(band == SpectrumBand::Ghz2p4);
    layer.setShows5GHzBand(band == SpectrumBand::Ghz5);
    layer.setShows6EBand(band == SpectrumBand::Ghz6);
    layer.setShowsSubGHzBand(band == SpectrumBand::SubGhz);
}

SpectrumBand selectedBand() { return AppState::getInstance()->spectrumSettings.band; }

// The setting is a number, and anything but 0 counts as on.
bool ssidModeOn() { return AppState::getInstance()->spectrumSettings.ssidScanOn != 0; }

} // namespace

// A setting that the set-up methods read only while building has to be part of this key; without
// it a change to that setting would leave the old layers standing.
MainScene::LayoutKey MainScene::currentLayoutKey()
{
    const AppState& state = *AppState::getInstance();
    return {state.commonSettings.displayMode, state.spectrumSettings.viewMode,
            static_cast<int32_t>(state.spectrumSettings.band),
            static_cast<uint8_t>(state.spectrumSettings.subGhzRegion), state.spectrumSettings.ssidScanOn};
}

void MainScene::relayoutIfNeeded()
{
    // The key is taken before the build, so a setting that changes while the layers are being set
    // up still differs from the stored key and causes another build on the next call.
    const LayoutKey key = currentLayoutKey();
    if (!_needsRelayout && key == _layoutKey)
        return;
    // The flag is cleared only after the build, so a relayout requested from within setupLayers is
    // absorbed by the build already running.
    setupLayers();
    _needsRelayout = false;
    _layoutKey = key;
}

void MainScene::removePlotLayers()
{
    // Resetting _plot below forgets the pointers, so a layer left out of this list would stay in
    // the scene with its extra reference never released. Entries are null for layers the last view
    // did not use.
    kite::Node* const layers[] = {
        _plot.background, _plot.grid,     _plot.lowerGrid,        _plot.overlay,         _plot.lowerOverlay,
        _plot.ssid,       _plot.spectrum, _plot.waterfall,        _plot.waterfallTouch,  _plot.power,
        _plot.powerUI,    _plot.cursors,  _plot.waterfallCursors, _plot.spectrumMeasure, _plot.channelGuide};
    for (kite::Node* layer : layers) {
        if (layer) {
            // The reference held through _plot keeps the layer alive while the scene detaches it;
            // release then gives that reference up.
            removeChild(layer, true);
            layer->release();
        }
    }
    _plot = PlotLayers{};
}

void MainScene::setupLayers()
{
    // Starting from an empty _plot also lets the add methods treat a null pointer as "not part of
    // this view".
    removePlotLayers();
    const SceneGeometry geometry = SceneGeometry::current();
    placePlotLayer(_plot.background, kite::LayerColor::create(kite::Color4B(0, 0, 0, 255)),
                   {geometry.origin, geometry.visible});
    placeWatermarks(geometry);

    const AppState& state = *AppState::getInstance();
    // Power mode is decided first, so the stored view mode has no effect on it. In spectrum mode a
    // view mode outside the three cases leaves just the background and the watermarks.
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
    // Made without addGrid, so none of the division and line settings of the spectrum grids are
    // applied here.
    if (placePlotLayer(_plot.grid, GridLayer::create(), plot))
        _plot.grid->redraw();
    placePlotLayer(_plot.power, PowerLayer::create(), inner);
    // addCursors turns the frequency cursors on, so they have to be turned off after it, not
    // before.
    addCursors(_plot.cursors, inner, false);
    if (_plot.cursors)
        _plot.cursors->setShowsFrequencyCursors(false);
    placePlotLayer(_plot.powerUI, PowerUIAndTouchLayer::create(*AppState::getInstance(), this), inner);
    if (placePlotLayer(_plot.overlay, OverlayLayer::create(), inner))
        _plot.overlay->setShowsBandEdgeLabels(false);
}

void MainScene::setupSpectrumOnly(const SceneGeometry& geometry)
{
    const kite::Rect plot = geometry.plot();
    const kite::Rect inner = innerRect(plot);
    if (GridLayer* grid = addGrid(_plot.grid, plot, true))
        grid->redraw();
    addSpectrum(inner);
    addSsidLayer(inner);
    addCursors(_plot.cursors, inner, false);
    // Has to follow addSsidLayer, because it hands the read-out to the network layer if there is
    // one.
    addSpectrumMeasure(inner);
    addOverlay(_plot.overlay, inner, false);
    addChannelGuide(inner);
}

void MainScene::setupWaterfallOnly(const SceneGeometry& geometry)
{
    const kite::Rect plot = geometry.plot();
    const kite::Rect inner = innerRect(plot);
    if (GridLayer* grid = addGrid(_plot.grid, plot, false))
        grid->redraw();
    addWaterfall(inner);
    addCursors(_plot.cursors, inner, true);
    addWaterfallTouch(inner);
    addOverlay(_plot.overlay, inner, true);
    addChannelGuide(inner);
}

void MainScene::setupSpectrumAboveWaterfall(const SceneGeometry& geometry)
{
    const kite::Rect upper = geometry.upperHalf();
    const kite::Rect lower = geometry.lowerHalf();
    const kite::Rect innerPlot = innerRect(geometry.plot());
    const kite::Rect innerUpper = innerRect(upper);
    const kite::Rect innerLower = innerRect(lower);
    // Pointers to the _plot members are passed along so that addGrid fills the members themselves
    // and removePlotLayers later finds both grids.
    for (auto [member, rect, horizontalLines] :
         {std::tuple{&_plot.grid, upper, true}, std::tuple{&_plot.lowerGrid, lower, false}}) {
        if (GridLayer* grid = addGrid(*member, rect, horizontalLines)) {
            // addGrid skips the row divisions for a grid without horizontal lines, so for the
            // lower grid this is the call that sets them; for the upper one it repeats the same
            // values.
            grid->setRowDivisions(0, 50);
            grid->redraw();
        }
    }
    addWaterfall(innerLower);
    addSpectrum(innerUpper);
    addSsidLayer(innerUpper);
    addCursors(_plot.cursors, innerUpper, false);
    addCursors(_plot.waterfallCursors, innerLower, true);
    // As in the spectrum-only view, this comes after addSsidLayer. It shares innerUpper with the
    // network layer, so both work in the same coordinates.
    addSpectrumMeasure(innerUpper);
    // The touch layer spans the whole plot, to take drags that start on the
    // spectrum, and measures its thresholds in the waterfall's half.
    if (WaterfallThresholdAndTouchLayer* touch = addWaterfallTouch(innerPlot))
        touch->setPlotRect({innerLower.origin - innerPlot.origin, innerLower.size});
    addOverlay(_plot.overlay, innerUpper, false);
    if (OverlayLayer* lowerOverlay = addOverlay(_plot.lowerOverlay, innerLower, true))
        lowerOverlay->setLabelsVisible(false);
    // Unlike the overlays, a single guide covers both halves. Its button room is the distance from
    // the bottom of the upper plot to the top of the whole: with edges at 400 and 700 it gets 300.
    addChannelGuide(innerPlot);
    // The guide dims both plots but names its channels over the spectrum.
    if (_plot.channelGuide)
        _plot.channelGuide->setButtonRoom(innerPlot.getMaxY() - innerUpper.getMinY());
}

// Common path of all plot layers: retain, place, size, add. A layer whose creation failed leaves
// the member as it was, null after removePlotLayers, and the false result tells callers not to
// touch it.
template <typename T>
bool MainScene::placePlotLayer(T*& member, T* layer, const kite::Rect& rect)
{
    if (!layer)
        return false;
    kite::assignRetained(member, layer);
    layer->setPosition(rect.origin);
    layer->setContentSize(rect.size);
    // The layers all get the same z order, so their stacking follows the order in which the set-up
    // methods add them.
    addChild(layer, 0);
    return true;
}

// Returns null when the grid could not be made. The caller has to call redraw itself, once it has
// finished changing the divisions.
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
    if (placePlotLayer(_plot.spectrum, RssiLayer::create(*AppState::getInstance()), rect))
        showOnlyBand(*_plot.spectrum, selectedBand());
}

void MainScene::addWaterfall(const kite::Rect& rect)
{
    if (placePlotLayer(_plot.waterfall, WaterfallLayer::create(), rect))
        showOnlyBand(*_plot.waterfall, selectedBand());
}

WaterfallThresholdAndTouchLayer* MainScene::addWaterfallTouch(const kite::Rect& rect)
{
    if (!placePlotLayer(_plot.waterfallTouch, WaterfallThresholdAndTouchLayer::create(*AppState::getInstance(), this),
                        rect))
        return nullptr;
    showOnlyBand(*_plot.waterfallTouch, selectedBand());
    return _plot.waterfallTouch;
}

void MainScene::addSsidLayer(const kite::Rect& rect)
{
    // Networks are drawn over the two Wi-Fi bands the instruments scan.
    const SpectrumBand band = selectedBand();
    if (!plotShowsNetworkNames(*AppState::getInstance()))
        return;
    if (placePlotLayer(_plot.ssid, SSIDLayer::create(), rect)) {
        // With a band other than these two, both switches are off.
        _plot.ssid->setShows24GHzNetworks(band == SpectrumBand::Ghz2p4);
        _plot.ssid->setShows5GHzNetworks(band == SpectrumBand::Ghz5);
    }
}

void MainScene::addCursors(CursorsLayer*& member, const kite::Rect& rect, bool waterfallMode)
{
    if (!placePlotLayer(member, CursorsLayer::create(*AppState::getInstance()), rect))
        return;
    member->setShowsFrequencyCursors(true);
    member->setWaterfallMode(waterfallMode);
}

void MainScene::addSpectrumMeasure(const kite::Rect& rect)
{
    // The mode is tested first, so no measure layer is even created while network scanning is off.
    if (!ssidModeOn() ||
        !placePlotLayer(_plot.spectrumMeasure, SpectrumMeasureLayer::create(*AppState::getInstance()), rect))
        return;
    // Over the same rectangle: the names keep off the read-out's box.
    if (_plot.ssid)
        _plot.ssid->setReadOut(_plot.spectrumMeasure);
}

OverlayLayer* MainScene::addOverlay(OverlayLayer*& member, const kite::Rect& rect, bool timeAxis)
{
    if (!placePlotLayer(member, OverlayLayer::create(*AppState::getInstance()), rect))
        return nullptr;
    // Band-edge labels are on for the spectrum views; setupPowerView creates its overlay directly
    // and turns them off.
    member->setShowsBandEdgeLabels(true);
    showOnlyBand(*member, selectedBand());
    member->setShowsTimeAxis(timeAxis);
    return member;
}

void MainScene::addChannelGuide(const kite::Rect& rect)
{
    placePlotLayer(_plot.channelGuide, ChannelGuideLayer::create(*AppState::getInstance(), this), rect);
}
