#pragma once

#include "2d/Layer.h"
#include "ui/accesspoints/MarkerGeometry.h"
#include "ui/dialogs/AlertViewDelegate.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"
#include "ui/views/common/NetworkNames.h"
#include "ui/views/common/PlotClip.h"

#include <string>
#include <vector>

struct LayerFactory;
class PickerViewMenu;
class SpectrumMeasureLayer;
class AppState;
namespace kite {
class DrawNode;
class Label;
} // namespace kite

// The access-point markers over the spectrum plot, one per network of the
// bands switched on: a dome or an open trapezoid over its channel span,
// as high as its level, with its name above (moved below the expanded
// channel guide's buttons where they hang over it). Markers fade in and glide to
// new levels. With the SSID-info mode on, the network chosen for the site
// evaluation is white and the others grey, and a click on a marker or its
// name chooses that network (after a question, or through a picker when
// several lie under the pointer).
class SSIDLayer : public kite::Layer, public PickerViewDataSource, public PickerViewDelegate, public AlertViewDelegate {
public:
    using MarkerRecord = ::MarkerRecord;

    static constexpr float lineWidth = 2.0f;
    static constexpr float nameFontSize = networkNameFontSize;

    // Autoreleased; null when initialisation fails.
    static SSIDLayer* create();

    bool init() override;
    void update(float dt) override;
    // Rebuilds the markers before the children are visited, clipped to the layer.
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    using kite::Node::visit;

    void setShows24GHzNetworks(bool on) { shows24GHzNetworks_ = on; }
    bool shows24GHzNetworks() const { return shows24GHzNetworks_; }
    void setShows5GHzNetworks(bool on) { shows5GHzNetworks_ = on; }
    bool shows5GHzNetworks() const { return shows5GHzNetworks_; }
    // The network read-out over the same plot, whose box the names keep
    // off as they keep off the channel guide's buttons; null for none.
    void setReadOut(SpectrumMeasureLayer* readOut);

    // Walks the access-point list under its lock, glides each marker by the
    // last frame time and lays out the nodes and names.
    void rebuildMarkers();
    bool onTouchBegan(kite::Touch* touch, kite::Event* event) override;

    int numberOfComponents() override { return 1; }
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;
    void alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex) override;

    const std::vector<MarkerRecord>& markerRecords() const { return records_; }
    const std::vector<MarkerRecord>& candidates() const { return candidates_; }
    const std::vector<kite::DrawNode*>& markerNodes() const { return markerNodes_; }
    const std::vector<kite::Label*>& nameLabels() const { return nameLabels_; }
    AlertViewLayer* openAlert() const { return openAlert_; }
    PickerViewMenu* openPicker() const { return openPicker_; }

    // A picker row's text: the SSID, or the BSSID in brackets for a hidden
    // network; 26 characters and more keep their first and last 11.
    static std::string candidateTitle(const MarkerRecord& record);

protected:
    friend struct LayerFactory;
    SSIDLayer() : clip_(*this) {}
    ~SSIDLayer() override;

private:
    kite::DrawNode* markerNode(size_t index);
    kite::Label* nameLabel(size_t index, const std::string& text);
    void collectCandidates(const kite::Vec2& point);
    void choose(const MarkerRecord& record);
    void forgetDialogs();
    // How far below the top the guide's buttons or the read-out's box hang
    // over the span.
    float hangingDepth(const AppState& state, float left, float right) const;

    bool shows24GHzNetworks_ = false;
    bool shows5GHzNetworks_ = false;
    float frameTime_ = 0.0f;
    std::vector<kite::DrawNode*> markerNodes_;
    std::vector<kite::Label*> nameLabels_;
    std::vector<MarkerRecord> records_;
    std::vector<MarkerRecord> candidates_;
    PlotClip clip_;
    SpectrumMeasureLayer* readOut_ = nullptr;
    AlertViewLayer* openAlert_ = nullptr;
    PickerViewMenu* openPicker_ = nullptr;
};
