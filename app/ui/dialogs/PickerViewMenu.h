#pragma once

#include "base/Vector.h"
#include "ui/dialogs/DialogDelegate.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kite {
class DrawNode;
}
namespace kite::ui {
class ListView;
class Text;
} // namespace kite::ui

// The sub-menu through which a menu has the user choose values: one or
// more wheels of text rows with a highlighted band across the middle. The
// rows in the band when the picker leaves the scene are the chosen ones,
// once the person touched or turned a wheel (or a subclass's button chose);
// a picker closed without a choice chooses nothing, so that its menu keeps
// the value it opened on. The delegate is told when it leaves. The columns
// are rebuilt from the data source in every layout.
class PickerViewMenu : public MenuLayer {
public:
    static PickerViewMenu* create();
    // Makes a picker that asks source for its rows and tells delegate when it
    // closes, and pushes it over the menus; null when it cannot be made or
    // the controller refuses it.
    static PickerViewMenu* push(PickerViewDataSource* source, PickerViewDelegate* delegate);

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void onEnter() override;
    void onExit() override;
    void willClose() override;
    // Return closes the picker on the rows in the band; Escape puts the
    // wheels back on the rows it opened with first, so it chooses nothing.
    void onDialogKey(DialogKey key) override;
    bool delegateIsLeaving() const override { return delegate_.isLeaving() || dataSource_.isLeaving(); }

    void setDataSource(PickerViewDataSource* dataSource) { dataSource_.set(dataSource); }
    void setDelegate(PickerViewDelegate* delegate) { delegate_.set(delegate); }
    void setSelectedRows(const std::vector<int>& rows);
    // Valid after the picker closed: empty when it closed without a choice.
    std::vector<int> getSelectedRows() const { return selectedRows_; }
    // The row centred in each column now; 0 for an empty column.
    std::vector<int> getCurrentRows() const;
    // The next layout rebuilds every column at row 0.
    void reloadAllComponents();
    // Scrolls (over half a second when animated) or jumps so the row is centred.
    void selectRow(int column, int row, bool animated);

    int getNumberOfComponents() const { return numberOfComponents_; }
    int getVisibleRows() const { return visibleRows_; }
    kite::ui::Layout* getColumnsLayout() const { return columnsLayout_; }
    kite::DrawNode* getSelectionBand() const { return selectionBand_; }
    const kite::Vector<kite::ui::ListView*>& getColumnLists() const { return columnLists_; }

    // Row height, wheel frame height and wheel width for the font size.
    static float rowHeight(float fontSize) { return 1.5f * fontSize; }
    static float frameHeight(int visibleRows, float fontSize) { return visibleRows * (rowHeight(fontSize) + 3.0f); }
    // A touch on a wheel that stayed still, or was short and barely
    // scrolled it, picks the row under it.
    static bool isTap(bool moved, int64_t durationMs, float offsetChange);

protected:
    friend class kite::Node;
    PickerViewMenu() = default;
    ~PickerViewMenu() override;

    // The rows in the band are chosen, as by a Select button, whether or
    // not a wheel was turned.
    void markChosen() { chosen_ = true; }

private:
    struct ColumnTouch {
        bool touching = false;
        bool moved = false;
        int64_t touchStartTime = 0;
        float touchStartOffset = 0.0f;
    };

    void clearColumns();
    void readDataSource();
    float buildFrames(int columns);
    void buildLists(float wheelWidth);
    kite::ui::Text* makeRowLabel(int column, size_t row, float wheelWidth);
    // Gives the rows near the column's band the labels they lack.
    void labelRowsNearBand(int column);
    void onColumnTouch(int column, int touchEvent);
    void onColumnScroll(int column, int scrollEvent);

    int numberOfComponents_ = 0;
    kite::ui::Layout* columnsLayout_ = nullptr;
    kite::DrawNode* selectionBand_ = nullptr;
    bool resetSelection_ = true;
    int visibleRows_ = 5;
    std::vector<std::vector<std::string>> rowTitles_;
    std::vector<std::vector<int>> rowColors_;
    kite::Vector<kite::ui::ListView*> columnLists_;
    std::vector<int> selectedRows_;
    // The rows the wheels were laid out on, and whether a wheel was touched
    // since: a close with neither reports no choice.
    std::vector<int> openedRows_;
    bool chosen_ = false;
    // Told since the picker last came on screen: once as it begins to close
    // (Select's work starts then), not again as it leaves.
    bool closeReported_ = false;
    std::vector<ColumnTouch> columnStates_;
    DialogDelegate<PickerViewDataSource> dataSource_;
    DialogDelegate<PickerViewDelegate> delegate_;
};
