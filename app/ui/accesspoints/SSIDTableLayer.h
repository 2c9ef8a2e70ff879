#pragma once

#include "ui/accesspoints/AccessPointPanel.h"

struct LayerFactory;
namespace kite {
class Label;
}

// The table of the access points heard: a 2.4 GHz and a 5 GHz section
// (the band on display first), sortable by security, mode, SSID, level,
// BSSID, channel, frequency and seen count, with a button that clears the
// list and one that closes the panel.
class SSIDTableLayer : public AccessPointPanel {
public:
    // Autoreleased; null when initialisation fails.
    static SSIDTableLayer* create();

    bool init() override;
    kite::extension::TableViewCell* tableCellAtIndex(kite::extension::TableView* table, int64_t row) override;

    // Writes entry `index` of the table's copy into a row; nothing for an
    // index past its end.
    void fillAccessPointCell(SSIDTableViewCell& cell, size_t index) const;
    kite::Label* getInfoLabel() const { return infoLabel_; }

protected:
    friend struct LayerFactory;
    SSIDTableLayer() = default;
    ~SSIDTableLayer() override;

    void rebuildRowIndex() override;
    void fillEntry(SSIDTableViewCell& cell, size_t index) const override { fillAccessPointCell(cell, index); }
    void layoutEntry(SSIDTableViewCell& cell) const override;
    void updateHeaders() override;
    void onHeaderTouched(Criteria criterion) override;
    // Clears the list; the table follows on the next frame.
    void onTopButton() override;
    void onClose() override;

private:
    kite::Label* infoLabel_ = nullptr;
    float levelWidth_ = 0.0f;
};
