#pragma once

#include "2d/Layer.h"
#include "base/Vector.h"
#include "extension/TableView.h"
#include "radio/AccessPoint.h"
#include "records/SpectrumSettings.h"
#include "ui/Button.h"
#include "ui/LayoutParameter.h"
#include "ui/accesspoints/SectionedRows.h"

#include <functional>
#include <string>
#include <vector>

class AppState;
class AccessPointTablesHost;
class SSIDTableViewCell;
namespace kite {
class Label;
}
namespace kite::ui {
class ImageView;
class Scale9Sprite;
} // namespace kite::ui

// What the access-point table and the channel-utilisation table share: the
// panel over the views (background, a button at the top left, a close
// button, sortable column headers, a separator and the table view) and the
// rows. The rows show a copy of the access-point list taken in reloadData,
// which the scene calls under the access-point lock, so a fill while the
// user scrolls never reads the live list, which other threads merge into
// and the scene's expiry deletes from.
class AccessPointPanel : public kite::Layer,
                         public kite::extension::TableViewDataSource,
                         public kite::extension::TableViewDelegate {
public:
    using Criteria = SpectrumSettings::SSIDSortCriteria;
    using Order = SpectrumSettings::SSIDSortOrder;

    static constexpr float headerFontSize = 16.0f;
    static constexpr float cellFontSize = 13.0f;
    static constexpr float rowHeight = 26.0f;
    static constexpr float gap = 3.0f;
    static constexpr float titleFontSize = 18.0f;
    static constexpr float closeButtonSize = 28.0f;

    // One sortable column: its header's first title, its localised title and its key.
    struct Column {
        const char* shortTitle;
        const char* titleKey;
        Criteria criterion;
    };

    // Copies the list and shows it, keeping the visible rows' distance from
    // the top. The caller holds the access-point lock.
    void reloadData();
    unsigned reloadCount() const { return reloadCount_; }

    kite::Size cellSizeForTable(kite::extension::TableView* table) override;
    int64_t numberOfCellsInTableView(kite::extension::TableView* table) override;
    void tableCellTouched(kite::extension::TableView*, kite::extension::TableViewCell*) override {}

    // The copy of the list the rows show and where each row points into it.
    const std::vector<AccessPoint>& entries() const { return entries_; }
    const SectionedRows& rows() const { return rows_; }
    kite::extension::TableView* getTableView() const { return tableView_; }
    const std::vector<float>& getColumnWidths() const { return columnWidths_; }
    const kite::Vector<kite::ui::Button*>& getHeaderButtons() const { return headerButtons_; }
    kite::ui::Button* getCloseButton() const { return closeButton_; }
    kite::ui::Button* getTopButton() const { return topButton_; }

    // The label's width for a text in the regular font.
    static float textWidth(const std::string& text, float fontSize);

protected:
    AccessPointPanel() = default;
    ~AccessPointPanel() override;

    // The visible area less 5 points all round and the menu bar below.
    kite::Rect panelRect() const;
    // The background, the top-left button (title in bold), the close button.
    bool buildFrame(const std::string& topButtonTitle);
    // Headers, separator and table under the top-left button; widths hold
    // every column but the one at restColumn, which takes what is left.
    void buildColumns(const std::vector<Column>& columns, std::vector<float> widths, size_t restColumn);
    // Header titles with the sort mark of the key in force.
    void markHeaders(Criteria criteria, Order order);

    // A cell for a row: a free one or a new one, in the cell font, every
    // element hidden.
    SSIDTableViewCell* prepareCell(kite::extension::TableView* table);
    // A section header or notice: one text at the left, no separators.
    void showTitleRow(SSIDTableViewCell& cell, const std::string& text, const kite::Color4B& background,
                      const kite::Color4B& textColour) const;
    // The centre, left and right of a column, from the row's left edge.
    float columnLeft(size_t column) const;
    float columnCentre(size_t column) const { return columnLeft(column) + columnWidths_.at(column) / 2.0f; }
    float columnRight(size_t column) const { return columnLeft(column) + columnWidths_.at(column); }
    // The signal bar and level text of a row in a column.
    void placeSignal(SSIDTableViewCell& cell, size_t column, float levelWidth) const;
    // An entry's name, signal bar and level.
    static void fillSignal(SSIDTableViewCell& cell, const AccessPoint& ap);
    // An access-point row: separators at the columns, the background, the
    // entry's texts (a row past the rows shows "!") and the layout.
    void showEntryRow(SSIDTableViewCell& cell, const SectionedRows::Row& row, const kite::Color4B& background) const;
    // Shows a row element at a place, white when it is a label.
    static void place(kite::Node* node, const kite::Vec2& anchor, float x, float y);
    static void setText(kite::Label* label, const std::string& text);

    // Leaves the scene through its hide function, else by removal.
    // On a scene that hosts the tables, hide runs with the panel kept alive; elsewhere the
    // panel leaves its parent.
    void closeThrough(const std::function<void(AccessPointTablesHost&)>& hide);

    // What else a table copies at a reload, under the same lock.
    virtual void snapshotExtras(const AppState&) {}
    virtual void rebuildRowIndex() = 0;
    virtual void fillEntry(SSIDTableViewCell& cell, size_t index) const = 0;
    virtual void layoutEntry(SSIDTableViewCell& cell) const = 0;
    virtual void updateHeaders() = 0;
    virtual void onHeaderTouched(Criteria criterion) = 0;
    virtual void onTopButton() = 0;
    virtual void onClose() = 0;

    kite::ui::Margin outerMargin_;
    kite::ui::Margin innerMargin_{10.0f, 10.0f, 10.0f, 10.0f};
    std::vector<float> columnWidths_;
    std::vector<AccessPoint> entries_;
    SectionedRows rows_;

private:
    std::vector<Column> columns_;
    kite::ui::Scale9Sprite* background_ = nullptr;
    kite::ui::Button* topButton_ = nullptr;
    kite::ui::Button* closeButton_ = nullptr;
    kite::extension::TableView* tableView_ = nullptr;
    kite::Vector<kite::ui::Button*> headerButtons_;
    kite::ui::ImageView* separator_ = nullptr;
    unsigned reloadCount_ = 0;
};
