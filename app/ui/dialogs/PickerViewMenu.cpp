/*
 * Runs a picker of side-by-side wheels whose centred rows are the selection. applyItemSpacing
 * rebuilds everything in a fixed order: it drops the old columns, reads the data source, builds
 * the frame images, draws the band and lays one list view over each wheel. Titles, colours, touch
 * states and lists are kept per column and share the column index. Touches and scrolls then move
 * the lists, and willClose turns the centred rows into selectedRows_, left empty when nothing was
 * chosen, before it tells the delegate.
 */
#include "ui/dialogs/PickerViewMenu.h"

#include "ui/dialogs/MenuController.h"

#include "2d/DrawNode.h"
#include "base/Director.h"
#include "platform/FontDefinition.h"
#include "records/Time.h"
#include "state/AppState.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/Text.h"
#include "ui/dialogs/FittedTitle.h"

#include <algorithm>
#include <cmath>
#include <utility>

using kite::Size;
using kite::Vec2;
using kite::ui::ImageView;
using kite::ui::Layout;
using kite::ui::LinearLayoutParameter;
using kite::ui::ListView;
using kite::ui::Margin;
using kite::ui::Widget;

namespace {

// The band and the lists are siblings in the menu, so row text is drawn over the band. The frames'
// order counts only among the children of columnsLayout_.
constexpr int kFrameZOrder = 10;
constexpr int kBandZOrder = 20;
constexpr int kListZOrder = 30;
constexpr float kScrollSeconds = 0.5f;
const Vec2 kCentre(0.5f, 0.5f);

// Stretches the image to the height but keeps its natural width, which must therefore be read
// before the content size is changed.
ImageView* frameImage(const char* file, float height)
{
    ImageView* image = ImageView::create(file, Widget::TextureResType::FILE);
    if (!image) {
        return nullptr;
    }
    const float width = image->getContentSize().width;
    image->setScale9Enabled(true);
    image->ignoreContentAdaptWithSize(false);
    image->setContentSize(Size(width, height));
    image->setLayoutParameter(LinearLayoutParameter::create());
    return image;
}

float widthOf(const ImageView* image) { return image ? image->getContentSize().width : 0.0f; }

// An empty list has no centre item and gives 0, the same as a list resting on its first row.
int indexOfCentreItem(const ListView* list)
{
    Widget* item = list->getCenterItemInCurrentView();
    return item ? static_cast<int>(list->getIndex(item)) : 0;
}

} // namespace

PickerViewMenu* PickerViewMenu::create() { return createNode<PickerViewMenu>(); }

// The source and the delegate are set before the controller gets the picker, so they are in place
// for its first layout. Null means that the picker could not be made or that the controller did
// not take it.
PickerViewMenu* PickerViewMenu::push(PickerViewDataSource* source, PickerViewDelegate* delegate)
{
    PickerViewMenu* picker = create();
    if (!picker)
        return nullptr;
    picker->setDataSource(source);
    picker->setDelegate(delegate);
    return MenuController::getInstance()->addMenu(picker, kite::Rect::ZERO) ? picker : nullptr;
}

// Gives back the two references init took. Either may be null when init stopped early.
PickerViewMenu::~PickerViewMenu()
{
    if (columnsLayout_) {
        columnsLayout_->release();
    }
    if (selectionBand_) {
        selectionBand_->release();
    }
}

bool PickerViewMenu::init()
{
    if (!MenuLayer::init()) {
        return false;
    }
    setScrollFeedbackEnabled(false);
    // Both nodes are retained because every rebuild uses them through these members; the
    // destructor holds the matching releases.
    columnsLayout_ = createHorizontalLayout();
    columnsLayout_->retain();
    addContent(columnsLayout_);
    selectionBand_ = kite::DrawNode::create(2.0f);
    selectionBand_->retain();
    addChild(selectionBand_, kBandZOrder);
    return true;
}

// The first three display classes take a share of the visible width: at 1000 wide they give 600,
// 450 and 300. Any other class gets a fixed 288.
float PickerViewMenu::getMenuWidth() const
{
    const float visibleWidth = kite::Director::getInstance()->getVisibleSize().width;
    switch (AppState::getInstance()->displayClass) {
    case 0:
        return 0.6f * visibleWidth;
    case 1:
        return 0.45f * visibleWidth;
    case 2:
        return 0.3f * visibleWidth;
    default:
        return 288.0f;
    }
}

// A touch that never moved is a tap however long it lasted. One that moved is still a tap when it
// was short in both senses: 199 ms with an offset change of 3 is a tap, while 200 ms or a change
// of 4 makes it a drag.
bool PickerViewMenu::isTap(bool moved, int64_t durationMs, float offsetChange)
{
    return !moved || (durationMs <= 199 && std::fabs(offsetChange) < 4.0f);
}

// Empties all per-column state together, so that no index outlives its column. The lists are
// children of the menu, not of columnsLayout_, and have to be removed on their own. The selection
// survives unless a reset was asked for, which lets a plain relayout come back on the stored rows.
void PickerViewMenu::clearColumns()
{
    columnsLayout_->removeAllChildrenWithCleanup(true);
    numberOfComponents_ = 0;
    rowTitles_.clear();
    rowColors_.clear();
    if (resetSelection_) {
        selectedRows_.clear();
    }
    for (ListView* list : columnLists_) {
        list->removeFromParentAndCleanup(true);
    }
    columnLists_.clear();
    columnStates_.clear();
}

// Expects clearColumns to have run, since it appends one entry per column to each vector. Without
// a source the picker keeps zero columns. Negative counts are read as zero.
void PickerViewMenu::readDataSource()
{
    PickerViewDataSource* dataSource = dataSource_.get();
    if (!dataSource) {
        return;
    }
    numberOfComponents_ = std::max(0, dataSource->numberOfComponents());
    // Only grows, so rows stored before the layout are kept and new columns start on row 0.
    if (selectedRows_.size() < static_cast<size_t>(numberOfComponents_)) {
        selectedRows_.resize(static_cast<size_t>(numberOfComponents_), 0);
    }
    for (int c = 0; c < numberOfComponents_; ++c) {
        const int rows = std::max(0, dataSource->numberOfRowsInComponent(c));
        std::vector<std::string> titles;
        std::vector<int> colours;
        for (int r = 0; r < rows; ++r) {
            titles.push_back(dataSource->titleForRow(c, r));
            colours.push_back(dataSource->colorForRow(c, r));
        }
        rowTitles_.push_back(std::move(titles));
        rowColors_.push_back(std::move(colours));
        columnStates_.emplace_back();
        int& selected = selectedRows_[static_cast<size_t>(c)];
        // A stored row past the end moves to the last one: 12 in a column of 5 rows becomes 4. The
        // empty column is handled apart because std::clamp needs a lower bound no greater than the
        // upper, and here the upper would be -1.
        selected = rows == 0 ? 0 : std::clamp(selected, 0, rows - 1);
    }
}

// Adds left edge, wheel, divider, wheel and so on up to the right edge. With every image loaded,
// wheels sit at odd child indexes and dividers at even ones from 2 on, and both applyItemSpacing
// and buildLists rely on that order. The caller passes at least one column, as the width is
// divided by the count.
float PickerViewMenu::buildFrames(int columns)
{
    const float height = frameHeight(visibleRows_, getFontSize());
    ImageView* left = frameImage("left-edge.png", height);
    ImageView* right = frameImage("right-edge.png", height);
    // The first divider, made now because the wheels share what the edges leave.
    ImageView* firstMiddle = columns > 1 ? frameImage("middle-edge.png", height) : nullptr;
    const Margin& margin = getMargin();
    // With a menu 288 wide, margins of 10, edges of 8 and a divider of 4, two columns get (288 -
    // 20 - 16 - 4) / 2 = 124 each.
    const float wheelWidth = (getMenuWidth() - margin.left - margin.right - widthOf(left) - widthOf(right) -
                              static_cast<float>(columns - 1) * widthOf(firstMiddle)) /
                             static_cast<float>(columns);
    auto add = [this](ImageView* image) {
        if (image) {
            columnsLayout_->addChild(image, kFrameZOrder);
        }
    };
    add(left);
    for (int c = 0; c < columns; ++c) {
        if (c > 0) {
            add(c == 1 ? firstMiddle : frameImage("middle-edge.png", height));
        }
        add(frameImage("wheel.png", height));
    }
    add(right);
    return wheelWidth;
}

void PickerViewMenu::applyItemSpacing(Layout* row)
{
    clearColumns();
    readDataSource();
    // A source without columns still shows one empty wheel frame, but buildLists gives it no list.
    const int columns = std::max(numberOfComponents_, 1);
    const float wheelWidth = buildFrames(columns);

    selectionBand_->clear();
    selectionBand_->setLineWidth(2.0f);
    // Runs once the frames are children of the row and before their margins are cleared below, so
    // no spacing set here can open gaps between the frames.
    MenuLayer::applyItemSpacing(row);
    if (row == columnsLayout_) {
        const auto& images = columnsLayout_->getChildren();
        for (ssize_t i = 0; i < images.size(); ++i) {
            auto* image = static_cast<Widget*>(images.at(i));
            if (auto* parameter = dynamic_cast<LinearLayoutParameter*>(image->getLayoutParameter())) {
                parameter->setMargin(Margin());
            }
            // The odd children are the wheels; edges and dividers keep their natural width.
            if (i % 2 == 1) {
                setWidgetWidth(image, wheelWidth);
            }
        }
    }

    const Margin& margin = getMargin();
    const float height = frameHeight(visibleRows_, getFontSize());
    const float rowH = rowHeight(getFontSize());
    // The band is one row high and centred on the wheels: with a height of 200, a row of 30 and a
    // bottom margin of 10 it runs from 95 to 125, around the wheels' middle at 110.
    selectionBand_->drawSolidRect(Vec2(margin.left, (height - rowH) / 2.0f + margin.bottom),
                                  Vec2(getMenuWidth() - margin.right, (height + rowH) / 2.0f + margin.bottom),
                                  kite::Color4F(0.0f, 0.6f, 0.937f, 0.5f));
    buildLists(wheelWidth);
    // A reset holds for one rebuild; later layouts keep the selection.
    resetSelection_ = false;
}

// Lays a list over each wheel image, so its positions must follow the widths buildFrames used.
// With a margin of 10, a left edge of 8, wheels of 124 and a divider of 4, column 1 starts at 10 +
// 8 + 128 = 146.
void PickerViewMenu::buildLists(float wheelWidth)
{
    const Margin& margin = getMargin();
    const float fontSize = getFontSize();
    const float height = frameHeight(visibleRows_, fontSize);
    const float leftWidth =
        columnsLayout_->getChildrenCount() > 0 ? columnsLayout_->getChildren().front()->getContentSize().width : 0.0f;
    // Child 2 is the first divider, after the left edge and the first wheel; it is there only with
    // more than one column.
    const float middleWidth =
        numberOfComponents_ > 1 ? columnsLayout_->getChildren().at(2)->getContentSize().width : 0.0f;
    for (int c = 0; c < numberOfComponents_; ++c) {
        ListView* list = ListView::create();
        list->setCascadeOpacityEnabled(true);
        list->setDirection(kite::ui::ScrollView::Direction::VERTICAL);
        list->setAnchorPoint(Vec2::ZERO);
        list->setPosition(
            Vec2(margin.left + leftWidth + static_cast<float>(c) * (wheelWidth + middleWidth), margin.bottom));
        list->setContentSize(Size(wheelWidth, height));
        list->setTouchEnabled(true);
        list->setBounceEnabled(true);
        list->setScrollBarEnabled(false);
        list->setMagneticType(ListView::MagneticType::CENTER);
        list->setItemsMargin(fontSize / 4.0f);
        list->setClippingType(Layout::ClippingType::SCISSOR);
        list->addEventListener(
            kite::ui::ScrollView::ccScrollViewCallback([this, c](kite::Ref*, kite::ui::ScrollView::EventType type) {
                onColumnScroll(c, static_cast<int>(type));
            }));
        list->addTouchEventListener(
            [this, c](kite::Ref*, Widget::TouchEventType type) { onColumnTouch(c, static_cast<int>(type)); });
        // Every row's cell at once, its label only as it comes near the
        // band: a folder of a thousand captures would otherwise hold the
        // window while a thousand names are measured and rasterised. The
        // cells share the height of one line, measured on the first label.
        const auto& titles = rowTitles_[static_cast<size_t>(c)];
        kite::ui::Text* firstLabel = titles.empty() ? nullptr : makeRowLabel(c, 0, wheelWidth);
        const float cellHeight = firstLabel ? firstLabel->getContentSize().height : rowHeight(fontSize);
        for (size_t r = 0; r < titles.size(); ++r) {
            Widget* cell = Widget::create();
            cell->ignoreContentAdaptWithSize(false);
            cell->setContentSize(Size(wheelWidth, cellHeight));
            // The label made for measuring becomes the first row's own, and labelRowsNearBand then
            // passes over that cell because it has a child.
            if (r == 0 && firstLabel) {
                cell->addChild(firstLabel);
            }
            list->pushBackCustomItem(cell);
        }
        addChild(list, kListZOrder, c);
        // The list has to be in columnLists_ before the jump and the labelling below, because the
        // scroll handler and labelRowsNearBand look it up there by column.
        columnLists_.pushBack(list);
        if (!titles.empty()) {
            const int row = std::min(selectedRows_[static_cast<size_t>(c)], static_cast<int>(titles.size()) - 1);
            list->jumpToItem(row, kCentre, kCentre);
        }
        labelRowsNearBand(c);
    }
    // Read from the wheels in the same way as in willClose, so that the two are compared like for
    // like. Each rebuild sets it anew.
    openedRows_ = getCurrentRows();
}

// Needs the column's titles and colours to be read already, and a row within them. The text area
// is as wide as the wheel so that centring works across it, and a height of 0 leaves the height to
// the text.
kite::ui::Text* PickerViewMenu::makeRowLabel(int column, size_t row, float wheelWidth)
{
    const float fontSize = getFontSize();
    // One line inside the wheel, however long the name it shows.
    kite::ui::Text* label =
        createLabel(titleFittingWidth(rowTitles_[static_cast<size_t>(column)][row], wheelWidth, fontSize), fontSize);
    if (!label) {
        return nullptr;
    }
    const int colour = rowColors_[static_cast<size_t>(column)][row];
    label->setCascadeOpacityEnabled(true);
    // The colour is packed as 0xRRGGBB: 0xff8000 gives 255, 128 and 0, always fully opaque.
    label->setTextColor(kite::Color4B(static_cast<uint8_t>((colour >> 16) & 0xff),
                                      static_cast<uint8_t>((colour >> 8) & 0xff), static_cast<uint8_t>(colour & 0xff),
                                      255));
    label->setAnchorPoint(Vec2::ZERO);
    label->setTag(static_cast<int>(row));
    label->setTextHorizontalAlignment(kite::TextHAlignment::CENTER);
    label->setTextAreaSize(Size(wheelWidth, 0.0f));
    return label;
}

// Called after a list is built and on every scroll event, so it has to be cheap when nothing is
// new.
void PickerViewMenu::labelRowsNearBand(int column)
{
    if (column < 0 || column >= static_cast<int>(columnLists_.size())) {
        return;
    }
    ListView* list = columnLists_.at(column);
    const auto& items = list->getItems();
    if (items.empty()) {
        return;
    }
    // The rows the wheel shows and as many again on each side, so that a
    // scroll meets labelled rows while the next ones are made.
    const int reach = 2 * visibleRows_;
    // If five rows were visible, the reach would be 10: around row 20 of 100 it labels rows 10 to
    // 30, and around row 3 it stops at the start and labels 0 to 13.
    const int centre = indexOfCentreItem(list);
    const int last = static_cast<int>(items.size()) - 1;
    for (int r = std::max(0, centre - reach); r <= std::min(last, centre + reach); ++r) {
        Widget* cell = items.at(r);
        // A cell with a child has its label already, and keeps it until the next rebuild. A label
        // that could not be made is tried again on the next call.
        if (cell->getChildrenCount() > 0) {
            continue;
        }
        if (kite::ui::Text* label = makeRowLabel(column, static_cast<size_t>(r), cell->getContentSize().width)) {
            cell->addChild(label);
        }
    }
}

// Moves the wheel only and leaves selectedRows_ to the caller. The row is clamped to the list; an
// unknown column or an empty one is ignored.
void PickerViewMenu::selectRow(int column, int row, bool animated)
{
    if (column < 0 || column >= static_cast<int>(columnLists_.size())) {
        return;
    }
    ListView* list = columnLists_.at(column);
    const auto rows = static_cast<int>(list->getItems().size());
    if (rows == 0) {
        return;
    }
    row = std::clamp(row, 0, rows - 1);
    if (animated) {
        list->scrollToItem(row, kCentre, kCentre, kScrollSeconds);
    } else {
        list->jumpToItem(row, kCentre, kCentre);
    }
}

// Works in two ways. While a layout is pending the rows are only stored, unchecked, and
// readDataSource clamps them once the columns are known. After that the wheels scroll to the new
// rows at once, and a row outside its column is ignored instead of clamped.
void PickerViewMenu::setSelectedRows(const std::vector<int>& rows)
{
    if (isLayoutDirty()) {
        // Without this the coming rebuild would clear the rows stored here.
        resetSelection_ = false;
        if (selectedRows_.size() < rows.size()) {
            selectedRows_.resize(rows.size(), 0);
        }
        std::copy(rows.begin(), rows.end(), selectedRows_.begin());
        return;
    }
    const size_t columns = std::min({static_cast<size_t>(numberOfComponents_), rows.size(), selectedRows_.size()});
    for (size_t c = 0; c < columns; ++c) {
        const int row = rows[c];
        if (row != selectedRows_[c] && row >= 0 && row < static_cast<int>(rowTitles_[c].size())) {
            selectedRows_[c] = row;
            selectRow(static_cast<int>(c), row, true);
        }
    }
}

std::vector<int> PickerViewMenu::getCurrentRows() const
{
    std::vector<int> rows;
    for (const ListView* list : columnLists_) {
        rows.push_back(indexOfCentreItem(list));
    }
    return rows;
}

// Call this before setSelectedRows, not after it: the flag makes the next rebuild drop the rows
// stored so far.
void PickerViewMenu::reloadAllComponents()
{
    resetSelection_ = true;
    setNeedsLayout();
}

// Keeps the column's touch state, which onColumnScroll reads as well, and turns a tap on a row
// into a scroll to it.
void PickerViewMenu::onColumnTouch(int column, int touchEvent)
{
    if (column >= static_cast<int>(columnStates_.size())) {
        return;
    }
    ColumnTouch& state = columnStates_[static_cast<size_t>(column)];
    ListView* list = columnLists_.at(column);
    switch (static_cast<Widget::TouchEventType>(touchEvent)) {
    case Widget::TouchEventType::BEGAN:
        // Touching a wheel counts as a choice even if it ends on the row it opened on, so
        // willClose then reports the rows.
        chosen_ = true;
        state.touching = true;
        state.moved = false;
        state.touchStartTime = monotonicMillis();
        state.touchStartOffset = list->getInnerContainerPosition().y;
        break;
    case Widget::TouchEventType::MOVED:
        state.touching = true;
        state.moved = true;
        break;
    case Widget::TouchEventType::ENDED: {
        state.touching = false;
        const bool tap = isTap(state.moved, monotonicMillis() - state.touchStartTime,
                               list->getInnerContainerPosition().y - state.touchStartOffset);
        // After a drag the list's own centre magnet settles the wheel, so nothing is done here.
        if (!tap || list->getItems().empty()) {
            break;
        }
        // The touch's end is converted to the inner container's space, where the rows lie and the
        // closest one is looked for. A tap on the centred row needs no scroll.
        const Vec2 inside = list->getInnerContainer()->convertToNodeSpace(list->getTouchEndPosition());
        Widget* item = list->getClosestItemToPosition(inside, kCentre);
        if (item && item != list->getCenterItemInCurrentView()) {
            selectRow(column, static_cast<int>(list->getIndex(item)), true);
        }
        break;
    }
    case Widget::TouchEventType::CANCELED:
        state.touching = false;
        break;
    }
}

// Labels the rows coming into reach on every event, then corrects short columns, whose rows do not
// fill the wheel and could otherwise come to rest beyond the last one.
void PickerViewMenu::onColumnScroll(int column, int scrollEvent)
{
    if (column >= static_cast<int>(columnStates_.size())) {
        return;
    }
    labelRowsNearBand(column);
    ListView* list = columnLists_.at(column);
    const auto& items = list->getItems();
    if (items.empty()) {
        return;
    }
    const float margin = list->getItemsMargin();
    float rowsHeight = 0.0f;
    for (const Widget* item : items) {
        rowsHeight += item->getContentSize().height;
    }
    // Columns long enough to fill the wheel stop here. At a height of 200, five rows of 30 with
    // gaps of 5 take 175 and go on; ten take 350 and return.
    if (list->getContentSize().height < rowsHeight + margin * static_cast<float>(items.size())) {
        return;
    }
    using EventType = kite::ui::ScrollView::EventType;
    const auto event = static_cast<EventType>(scrollEvent);
    // While a finger still holds the wheel, a bounce is left alone so that the correction does not
    // pull against it.
    const bool bouncedBelow = event == EventType::BOUNCE_BOTTOM && !columnStates_[static_cast<size_t>(column)].touching;
    // For those five rows and an inner container 200 high, the limit is 150 - 100 - 5 = 45: a
    // wheel that stops with its container at 45 or higher is sent back to the last row.
    const bool restedBelow =
        event == EventType::AUTOSCROLL_ENDED &&
        list->getInnerContainerPosition().y >= rowsHeight - list->getInnerContainerSize().height / 2.0f - margin;
    if (bouncedBelow || restedBelow) {
        list->scrollToItem(static_cast<int64_t>(items.size()) - 1, kCentre, kCentre, kScrollSeconds);
    }
}

void PickerViewMenu::onDialogKey(DialogKey key)
{
    if (key == DialogKey::none) {
        return;
    }
    // Return takes the rows in the band, as Select does; Escape puts the
    // wheels back where they opened, so that the close chooses nothing.
    chosen_ = key == DialogKey::confirm;
    if (key == DialogKey::cancel) {
        const size_t columns = std::min(openedRows_.size(), static_cast<size_t>(columnLists_.size()));
        for (size_t c = 0; c < columns; ++c) {
            // A scroll still running could carry the wheel away again after the jump. The jump is
            // not animated because the close reads the centred rows: opened on 3 and turned to 7,
            // the wheel must show 3 by then to count as unchanged.
            columnLists_.at(static_cast<ssize_t>(c))->stopAutoScroll();
            selectRow(static_cast<int>(c), openedRows_[c], false);
        }
    }
    MenuController::getInstance()->hideTopMenu(true);
}

// Arms the close report again, so a picker that enters the scene a second time can report a second
// time.
void PickerViewMenu::onEnter()
{
    MenuLayer::onEnter();
    closeReported_ = false;
}

// Reached from the controller as the close begins and again from onExit; the flag lets only the
// first call through. It is set before the delegate is called, so a close started from inside the
// delegate does not report twice.
void PickerViewMenu::willClose()
{
    if (closeReported_) {
        return;
    }
    closeReported_ = true;
    // A wheel turned without a touch (a key, the mouse's wheel) is a choice
    // too: only the rows it opened on tell it from one left alone.
    std::vector<int> shown = getCurrentRows();
    selectedRows_.clear();
    // Opened on rows 2 and 5 and turned by the mouse's wheel to 2 and 6, the picker reports 2 and
    // 6 without any touch. Left on 2 and 5 it reports an empty list, which tells the delegate that
    // nothing was chosen.
    if (chosen_ || shown != openedRows_) {
        selectedRows_ = std::move(shown);
    }
    if (PickerViewDelegate* delegate = delegate_.get()) {
        delegate->pickerViewMenuDidClose(this);
    }
}

// Covers a picker that leaves the scene without having been told that it closes. The report comes
// before the base class's exit, while the lists can still be read.
void PickerViewMenu::onExit()
{
    willClose();
    MenuLayer::onExit();
}
