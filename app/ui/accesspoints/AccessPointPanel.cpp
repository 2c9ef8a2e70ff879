/*
 * Puts a framed table of access points on screen and keeps its rows in step with the application's
 * list. buildFrame has to succeed before buildColumns, which measures the top button and relies on
 * the margins set there. reloadData copies the live list into entries_ and reloads the table view,
 * whose request for the row count makes the derived class rebuild rows_ from that copy. A row
 * starts in prepareCell with its elements hidden, and showTitleRow or showEntryRow then fills the
 * cell and reveals what the row uses. Touches on the headers and the two buttons end in virtual
 * handlers, so sorting and closing are decided by the derived class.
 */
#include "ui/accesspoints/AccessPointPanel.h"

#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "services/AppFiles.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"
#include "ui/accesspoints/AccessPointTablesHost.h"
#include "ui/accesspoints/AccessPointTexts.h"
#include "ui/accesspoints/HeaderSort.h"
#include "ui/accesspoints/SSIDTableViewCell.h"
#include "ui/dialogs/MenuController.h"

#include <algorithm>
#include <numeric>

using kite::extension::TableView;
using kite::ui::Button;
using kite::ui::Widget;

namespace {

constexpr auto localFile = Widget::TextureResType::FILE;
constexpr kite::Color3B buttonTitleColour{127, 127, 127};

// A handler that acts when the touch ends.
Widget::ccWidgetTouchCallback onTouchEnd(std::function<void()> action)
{
    // Began, moved and cancelled touches are ignored, so a press that is cancelled triggers
    // nothing.
    return [action = std::move(action)](kite::Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED)
            action();
    };
}

// Takes a reference of the panel's own besides the one the parent holds, so the member pointer
// stays valid even if the node leaves its parent. The destructor gives it back. A failed creation
// passes through as null for the caller to test.
template <typename T>
T* keep(kite::Node& parent, T* node, int zOrder = 0)
{
    if (node) {
        node->retain();
        parent.addChild(node, zOrder);
    }
    return node;
}

} // namespace

AccessPointPanel::~AccessPointPanel()
{
    // The table view holds plain pointers back to this panel. They are cut first, so a table that
    // something else still references cannot call into a destroyed data source or delegate.
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
    kite::releaseAndClear(background_);
    kite::releaseAndClear(topButton_);
    kite::releaseAndClear(closeButton_);
    kite::releaseAndClear(tableView_);
    kite::releaseAndClear(separator_);
}

float AccessPointPanel::textWidth(const std::string& text, float fontSize)
{
    // The width is measured on a real label built for the purpose, so it includes the font's own
    // metrics. A label that cannot be created counts as width 0.
    kite::Label* label = kite::Label::createWithTTF(text, regularFontPath, fontSize);
    return label ? label->getContentSize().width : 0.0f;
}

// Depends on outerMargin_, so it gives the final area only once buildFrame has set the margins.
// With a visible area of 800 x 480 at the origin and a menu bar of 40, the result is x 5, y 45,
// width 790 and height 430.
kite::Rect AccessPointPanel::panelRect() const
{
    const kite::Director* director = kite::Director::getInstance();
    const kite::Vec2 origin = director->getVisibleOrigin();
    const kite::Size size = director->getVisibleSize();
    return {origin.x + outerMargin_.left, origin.y + outerMargin_.bottom,
            size.width - outerMargin_.left - outerMargin_.right, size.height - outerMargin_.top - outerMargin_.bottom};
}

bool AccessPointPanel::buildFrame(const std::string& topButtonTitle)
{
    const float menuBar = MenuController::getInstance()->getMenuBarHeight();
    // Must come before panelRect below, which subtracts these margins.
    outerMargin_ = {5.0f, 5.0f, 5.0f, 5.0f + menuBar};
    const kite::Rect panel = panelRect();

    // The background is optional: without it the panel is still built, whereas a missing button
    // makes the whole call fail.
    background_ = keep(*this, kite::ui::Scale9Sprite::create("MenuBackground.png"));
    if (background_) {
        background_->setContentSize(panel.size);
        background_->setPosition({panel.getMidX(), panel.getMidY()});
    }

    topButton_ =
        keep(*this, Button::create("ButtonUnselected.png", "ButtonSelected.png", "ButtonDisabled.png", localFile));
    if (!topButton_)
        return false;
    topButton_->setScale9Enabled(true);
    topButton_->setAnchorPoint({0.0f, 1.0f});
    topButton_->setTitleText(topButtonTitle);
    topButton_->setTitleFontName(boldFontPath);
    topButton_->setTitleFontSize(headerFontSize);
    topButton_->setTitleColor(buttonTitleColour);
    // Measured only after text, font and size are set, because the button is sized around its
    // title: 10 points wider and one header font size (16) taller.
    const kite::Size title =
        topButton_->getTitleRenderer() ? topButton_->getTitleRenderer()->getContentSize() : kite::Size::ZERO;
    topButton_->setContentSize(title + kite::Size(10.0f, headerFontSize));
    topButton_->setPosition({panel.getMinX() + innerMargin_.left, panel.getMaxY() - innerMargin_.top});
    topButton_->addTouchEventListener(onTouchEnd([this] { onTopButton(); }));

    closeButton_ = keep(*this, Button::create("close_icon.png", "", "", localFile));
    if (!closeButton_)
        return false;
    closeButton_->setAnchorPoint({1.0f, 1.0f});
    // Lets the fixed 28-point size on the next line take effect instead of the icon's own size.
    closeButton_->ignoreContentAdaptWithSize(false);
    closeButton_->setContentSize({closeButtonSize, closeButtonSize});
    closeButton_->setPosition({panel.getMaxX() - innerMargin_.right, panel.getMaxY() - innerMargin_.top});
    closeButton_->addTouchEventListener(onTouchEnd([this] { onClose(); }));
    return true;
}

// Needs the top button from a successful buildFrame, one width fewer than there are columns, and a
// restColumn no greater than the number of widths. With an inner width of 300, widths {50, 70} and
// restColumn 0, the columns become {180, 50, 70}.
void AccessPointPanel::buildColumns(const std::vector<Column>& columns, std::vector<float> widths, size_t restColumn)
{
    const kite::Rect panel = panelRect();
    const float inner = panel.size.width - innerMargin_.left - innerMargin_.right;
    widths.insert(widths.begin() + static_cast<std::ptrdiff_t>(restColumn),
                  inner - std::accumulate(widths.begin(), widths.end(), 0.0f));
    // Widths and columns are stored before the table loads further down, since building rows reads
    // them.
    columnWidths_ = std::move(widths);
    columns_ = columns;

    const float left = topButton_->getBoundingBox().getMinX();
    const float headerTop = topButton_->getBoundingBox().getMinY() - 2.0f * gap;
    float x = left;
    for (size_t i = 0; i < columns_.size(); ++i) {
        Button* header = Button::create();
        if (!header)
            continue;
        header->setTitleText(columns_[i].shortTitle);
        header->setTitleFontName(regularFontPath);
        header->setTitleFontSize(headerFontSize);
        header->setAnchorPoint({0.5f, 1.0f});
        header->setPosition({x + columnWidths_[i] / 2.0f, headerTop});
        // Copied into a local so that each handler carries its own column's key.
        const Criteria criterion = columns_[i].criterion;
        header->addTouchEventListener(onTouchEnd([this, criterion] { onHeaderTouched(criterion); }));
        addChild(header);
        headerButtons_.pushBack(header);
        x += columnWidths_[i];
    }

    const float headerHeight = headerButtons_.empty() ? 0.0f : headerButtons_.at(0)->getBoundingBox().size.height;
    // The distance from the panel's top edge down to the separator. The three gaps are the two
    // between button and headers, already in headerTop, and one between headers and separator. A
    // button of 40 and headers of 20 give 10 + 40 + 20 + 9 = 79.
    const float above = innerMargin_.top + topButton_->getContentSize().height + headerHeight + 3.0f * gap;
    separator_ = keep(*this, kite::ui::ImageView::create("LineBar-grey.png", localFile));
    if (separator_) {
        separator_->setScale9Enabled(false);
        separator_->ignoreContentAdaptWithSize(false);
        separator_->setContentSize({inner, 2.0f * SSIDTableViewCell::displayScale()});
        separator_->setAnchorPoint({0.0f, 1.0f});
        separator_->setPosition({panel.getMinX() + innerMargin_.left, panel.getMaxY() - above});
    }

    // Placed on the lower inner margin, a table of this height reaches up exactly to the
    // separator's top edge.
    const kite::Size tableSize{inner, panel.size.height - innerMargin_.bottom - above};
    tableView_ = TableView::create(this, tableSize);
    if (!tableView_)
        return;
    // The panel's own reference, released in the destructor. It is separate from the one the
    // parent takes in addChild at the end.
    tableView_->retain();
    tableView_->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    tableView_->setDirection(kite::extension::ScrollView::Direction::VERTICAL);
    tableView_->setDelegate(this);
    tableView_->setPosition({panel.getMinX() + innerMargin_.left, panel.getMinY() + innerMargin_.bottom});
    tableView_->setBounceable(true);
    tableView_->setContentOffset(kite::Vec2::ZERO);
    tableView_->reloadData();
    addChild(tableView_);
}

void AccessPointPanel::markHeaders(Criteria criteria, Order order)
{
    // Bounded by both lists, because a header that could not be created leaves fewer buttons than
    // columns.
    for (size_t i = 0; i < columns_.size() && i < static_cast<size_t>(headerButtons_.size()); ++i) {
        headerButtons_.at(static_cast<int64_t>(i))
            ->setTitleText(headerTitle(LOCALIZE(columns_[i].titleKey), columns_[i].criterion, criteria, order));
    }
}

void AccessPointPanel::reloadData()
{
    ++reloadCount_;
    const AppState& state = *AppState::getInstance();
    // Indexes in rows_ refer to the old copy from here until the table reload below rebuilds them.
    // Null pointers in the live list are dropped, so entries_ can be shorter than it.
    entries_.clear();
    entries_.reserve(state.accessPoints.size());
    for (const AccessPoint* ap : state.accessPoints) {
        if (ap)
            entries_.push_back(*ap);
    }
    // Runs before the table reload so that the row index can be built from extras and entries of
    // the same moment.
    snapshotExtras(state);
    if (!tableView_) {
        updateHeaders();
        return;
    }
    // Both values are read before the reload, which changes the content height and with it the
    // minimum. The minimum offset is the one that shows the top of the list, so offset minus
    // minimum is how far the user has scrolled down.
    const kite::Vec2 offset = tableView_->getContentOffset();
    const kite::Vec2 minimum = tableView_->minContainerOffset();
    tableView_->reloadData();
    updateHeaders();
    const kite::Vec2 newMinimum = tableView_->minContainerOffset();
    // Restores the position only when the new content is taller than the view and the list was not
    // pulled past its end. A negative new minimum also keeps the bounds of the clamp below in
    // order.
    if (tableView_->getContainer()->getContentSize().height > 0.0f && offset.y <= 0.0f && newMinimum.y < 0.0f) {
        // With an old minimum of -260 and an offset of -208 the user is 52 points down. A new
        // minimum of -520 gives -468, which is again 52 down. A new minimum of -30 would give 22,
        // which is held to 0, the end of the list.
        const float y = std::clamp(newMinimum.y + (offset.y - minimum.y), newMinimum.y, 0.0f);
        tableView_->setContentOffset({offset.x, y}, false);
    }
}

kite::Size AccessPointPanel::cellSizeForTable(TableView* table)
{
    return {table ? table->getViewSize().width : 0.0f, rowHeight};
}

int64_t AccessPointPanel::numberOfCellsInTableView(TableView*)
{
    // Rebuilding here, when the table asks for its size, ties the row count and the row-to-entry
    // mapping to the current entries_.
    rebuildRowIndex();
    return rows_.count();
}

SSIDTableViewCell* AccessPointPanel::prepareCell(TableView* table)
{
    // A reused cell still carries its previous row's state. Font and opacity are therefore reset
    // for every row, while the size is set only on new cells. Returns null when no cell can be
    // created.
    auto* cell = dynamic_cast<SSIDTableViewCell*>(table->dequeueCell());
    if (!cell) {
        cell = SSIDTableViewCell::create();
        if (!cell)
            return nullptr;
        cell->setCellSize(cellSizeForTable(table));
    }
    cell->setFontSize(cellFontSize);
    cell->setFontFile(regularFontPath);
    for (kite::Node* element : cell->elements()) {
        if (element)
            element->setOpacity(0);
    }
    return cell;
}

void AccessPointPanel::showTitleRow(SSIDTableViewCell& cell, const std::string& text, const kite::Color4B& background,
                                    const kite::Color4B& textColour) const
{
    cell.setColumnSeparators({});
    cell.setBackgroundColor(background);
    // Titles borrow the label that entry rows use for the name, so its overflow, dimensions,
    // anchor and position are all set again here rather than inherited from an earlier row.
    kite::Label* label = cell.getSsidLabel();
    if (!label)
        return;
    label->setOverflow(kite::Label::Overflow::RESIZE_HEIGHT);
    label->setDimensions(0.0f, 0.0f);
    label->setAnchorPoint({0.0f, 0.5f});
    label->setPosition({5.0f, rowHeight / 2.0f});
    label->setOpacity(255);
    label->setTextColor(textColour);
    label->setString(text);
}

float AccessPointPanel::columnLeft(size_t column) const
{
    // A column past the last one yields the full width of the row instead of reading out of range.
    // For widths {180, 50, 70}, column 2 starts at 230 and column 3 gives 300.
    const size_t end = std::min(column, columnWidths_.size());
    return std::accumulate(columnWidths_.begin(), columnWidths_.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
}

void AccessPointPanel::placeSignal(SSIDTableViewCell& cell, size_t column, float levelWidth) const
{
    const float y = rowHeight / 2.0f;
    // The level ends a gap inside its column, so that it never runs into
    // the next column's text, which may start at the edge.
    if (kite::ui::LoadingBar* bar = cell.getSignalBar()) {
        place(bar, {0.0f, 0.5f}, columnLeft(column), y);
        // In a column of 120 with a level text of 50, the bar is 64 wide and the text runs from 67
        // to 117, which leaves one gap of 3 between them and one at the right edge.
        bar->setContentSize({columnWidths_.at(column) - levelWidth - 2.0f * gap, bar->getContentSize().height});
    }
    place(cell.getRssiLabel(), {1.0f, 0.5f}, columnRight(column) - gap, y);
}

void AccessPointPanel::closeThrough(const std::function<void(AccessPointTablesHost&)>& hide)
{
    auto* scene = dynamic_cast<AccessPointTablesHost*>(kite::Director::getInstance()->getRunningScene());
    if (!scene) {
        removeFromParentAndCleanup(true);
        return;
    }
    // Hiding may drop the last other reference while a handler of this panel is still on the call
    // stack. The extra reference is given back through autorelease, so the object outlives the
    // rest of that call.
    retain();
    hide(*scene);
    autorelease();
}

void AccessPointPanel::place(kite::Node* node, const kite::Vec2& anchor, float x, float y)
{
    if (!node)
        return;
    node->setAnchorPoint(anchor);
    node->setPosition({x, y});
    // Undoes the hiding done in prepareCell. An element that a row's layout never places therefore
    // stays invisible, whatever text it still holds.
    node->setOpacity(255);
    if (auto* label = dynamic_cast<kite::Label*>(node))
        label->setTextColor(kite::Color4B::WHITE);
}

void AccessPointPanel::setText(kite::Label* label, const std::string& text)
{
    if (label)
        label->setString(text);
}

// Sets contents only. The elements become visible when they are placed, for instance by
// placeSignal.
void AccessPointPanel::fillSignal(SSIDTableViewCell& cell, const AccessPoint& ap)
{
    setText(cell.getSsidLabel(), accesspoint_texts::ssidText(ap));
    if (kite::ui::LoadingBar* bar = cell.getSignalBar()) {
        const accesspoint_texts::SignalBar signal = accesspoint_texts::signalBar(ap.levelDbm);
        bar->setPercent(signal.percent);
        bar->setColor(signal.colour);
    }
    setText(cell.getRssiLabel(), accesspoint_texts::levelText(ap.levelDbm));
}

void AccessPointPanel::showEntryRow(SSIDTableViewCell& cell, const SectionedRows::Row& row,
                                    const kite::Color4B& background) const
{
    cell.setColumnSeparators(columnWidths_);
    cell.setBackgroundColor(background);
    if (row.kind == SectionedRows::Kind::Entry)
        fillEntry(cell, row.entry);
    else
        setText(cell.getSsidLabel(), "!");
    // Comes after the texts are set, so a layout that measures a label sees this row's text and
    // not the previous one's.
    layoutEntry(cell);
}
