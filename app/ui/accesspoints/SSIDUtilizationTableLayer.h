#pragma once

#include "ui/accesspoints/AccessPointPanel.h"
#include "ui/dialogs/AlertViewDelegate.h"

#include <array>
#include <cstdint>

struct LayerFactory;
namespace kite {
class Label;
class Sprite;
} // namespace kite

// The channel analysis of the band on display: the networks the user put
// on the optimisation list first (with the channel each should move to),
// then the band's other networks, each with its grade. In edit mode a
// click on a row moves its network onto the list or off it, after a
// question. Two spinning wheels show while the band has too few sweeps to
// grade.
class SSIDUtilizationTableLayer : public AccessPointPanel, public AlertViewDelegate {
public:
    // The sweeps a band needs before its networks are graded.
    static constexpr size_t gradingSweeps = 100;

    // Autoreleased; null when initialisation fails.
    static SSIDUtilizationTableLayer* create();

    bool init() override;
    void update(float dt) override;
    kite::extension::TableViewCell* tableCellAtIndex(kite::extension::TableView* table, int64_t row) override;
    void tableCellTouched(kite::extension::TableView* table, kite::extension::TableViewCell* cell) override;
    void alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex) override;

    // Writes entry `index` of the table's copy into a row; nothing for an
    // index past its end.
    void fillUtilizationCell(SSIDTableViewCell& cell, size_t index) const;
    // Edit mode on or off, every row refreshed.
    void toggleEditing();
    // The grading notice shows while the band has too few sweeps.
    void updateWaitingIndicator();
    kite::Label* getGradingLabel() const { return gradingLabel_; }
    AlertViewLayer* openAlert() const { return openAlert_; }

protected:
    friend struct LayerFactory;
    SSIDUtilizationTableLayer() = default;
    ~SSIDUtilizationTableLayer() override;

    void snapshotExtras(const AppState& state) override;
    void rebuildRowIndex() override;
    void fillEntry(SSIDTableViewCell& cell, size_t index) const override { fillUtilizationCell(cell, index); }
    void layoutEntry(SSIDTableViewCell& cell) const override;
    void updateHeaders() override;
    void onHeaderTouched(Criteria criterion) override;
    void onTopButton() override { toggleEditing(); }
    void onClose() override;

private:
    using Bssid = std::array<uint8_t, 6>;

    bool isOptimised(const AccessPoint& ap) const;
    void ask(AlertViewLayer* alert);
    // Adds or removes the pending network under the access-point lock and
    // reloads; false when it could not.
    bool commitPending();

    Bssid pendingBssid_{};
    bool pendingIsAdd_ = false;
    std::array<Bssid, 20> optimised_{};
    float levelWidth_ = 0.0f;
    kite::Label* titleLabel_ = nullptr;
    kite::Label* gradingLabel_ = nullptr;
    kite::Sprite* outerWheel_ = nullptr;
    kite::Sprite* innerWheel_ = nullptr;
    AlertViewLayer* openAlert_ = nullptr;
};
