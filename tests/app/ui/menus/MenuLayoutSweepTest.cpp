// Every menu of both views, in English and in Japanese, in each state that
// changes what a row says and with the longest texts its rows can show:
// every label and button lies inside its menu, every text is one line that
// fits its widget (or breaks only where it has a space or a line feed), the
// value buttons that end the rows end together, every row of widgets ends
// at the menu's inner edge, and no two of them overlap.
// The access-point tables with a 32-byte name are held to the same rules,
// and so is the channel-guide popover with every plan's title.

#include "DataFolder.h"
#include "PowerViewMenuStage.h"

#include "../accesspoints/AccessPointStage.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/StringUtils.h"
#include "services/Localization.h"
#include "ui/ListView.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewBar.h"
#include "ui/Text.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/accesspoints/SSIDTableViewCell.h"
#include "ui/accesspoints/SSIDUtilizationTableLayer.h"
#include "ui/dialogs/FileListPickerMenu.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/menus/AccountMenu.h"
#include "ui/menus/DataLogPickerViewMenu.h"
#include "ui/menus/FilePickerViewMenu.h"
#include "ui/menus/SpectrumCursors.h"
#include "ui/views/guide/ChannelGuidePopoverLayer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kite::Rect;

// How far an edge may pass another before a rule counts it as broken, so that float rounding in
// the transforms raises no fault. Against an edge at 300, a box ending at 300.4 passes and one
// ending at 300.6 does not.
constexpr float slack = 0.5f;

// The piece may be one character of several UTF-8 bytes, so the count is of pieces and not of
// bytes: ten times a three-byte character gives 30 bytes.
std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A node's box in world space.
Rect worldBox(const kite::Node* node)
{
    const kite::Size size = node->getContentSize();
    // Two opposite corners are transformed and then sorted by min and fabs, so a node flipped by a
    // negative scale still gets a box of positive size. For a rotated node this would not be the
    // full outline.
    const kite::Vec2 a = node->convertToWorldSpace(kite::Vec2::ZERO);
    const kite::Vec2 b = node->convertToWorldSpace(kite::Vec2(size.width, size.height));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// A node keeps its own visible flag when a parent is hidden, so the whole chain up to the root is
// asked. Position plays no part: a node scrolled out of view still counts as shown.
bool shownOnScreen(const kite::Node* node)
{
    for (; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

bool overlapping(const Rect& a, const Rect& b)
{
    return std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX()) > slack &&
           std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY()) > slack;
}

// With vertically false only the left and right edges are held to the outer box, which is what
// rows in a scrolled list need.
bool inside(const Rect& inner, const Rect& outer, bool vertically)
{
    const bool across = inner.getMinX() >= outer.getMinX() - slack && inner.getMaxX() <= outer.getMaxX() + slack;
    return across &&
           (!vertically || (inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack));
}

bool isAncestor(const kite::Node* ancestor, const kite::Node* node)
{
    // Starts at the parent, so a node is not its own ancestor.
    for (node = node->getParent(); node; node = node->getParent())
        if (node == ancestor)
            return true;
    return false;
}

// Whether a scroll view above the node holds more than it shows (the rows
// it holds may then lie above or below the menu).
bool inScrolledList(const kite::Node* node)
{
    // A ListView counts whatever its rows' height; a plain ScrollView counts only when its content
    // is taller than itself. A menu that fits its panel thus keeps the strict vertical rule.
    for (node = node->getParent(); node; node = node->getParent())
        if (auto* list = dynamic_cast<const kite::ui::ScrollView*>(node))
            if (dynamic_cast<const kite::ui::ListView*>(list) ||
                list->getInnerContainerSize().height > list->getContentSize().height + slack)
                return true;
    return false;
}

// Names a node in a failure message by its text and world box, such as label "Span" at 10..90 x
// 200..220. A node that is none of the three kinds, such as a panel, gets the box alone.
std::string describe(const kite::Node* node)
{
    std::ostringstream out;
    if (auto* text = dynamic_cast<const kite::ui::Text*>(node))
        out << "label \"" << text->getString() << "\"";
    else if (auto* button = dynamic_cast<const kite::ui::Button*>(node))
        out << "button \"" << button->getTitleText() << "\"";
    else if (auto* label = dynamic_cast<const kite::Label*>(node))
        out << "text \"" << label->getString() << "\"";
    const Rect box = worldBox(node);
    out << " at " << box.getMinX() << ".." << box.getMaxX() << " x " << box.getMinY() << ".." << box.getMaxY();
    return out.str();
}

// The shown labels and buttons below a node.
void collectWidgets(const kite::Node* node, std::vector<const kite::Node*>& found)
{
    for (const kite::Node* child : node->getChildren()) {
        // A hidden child is skipped together with everything below it.
        if (!shownOnScreen(child))
            continue;
        const bool widget = dynamic_cast<const kite::ui::Text*>(child) || dynamic_cast<const kite::ui::Button*>(child);
        // A widget of no width shows nothing and is left out, but its children are still visited.
        if (widget && child->getContentSize().width > 0.0f)
            found.push_back(child);
        // The walk also goes on below a widget it has found, so the list can hold a widget and its
        // own descendant; the overlap rule has to leave such pairs out.
        collectWidgets(child, found);
    }
}

// U+3000 is the full-width space of Japanese text, a fair place to break just like the Latin one.
bool isBreakingSpace(char32_t c) { return c == U' ' || c == U'\n' || c == U'\u3000'; }

// Where a laid-out text broke a line between two letters of one word: a
// title breaks only at a space or a line feed. Empty when it did not.
std::string wordBrokenAt(kite::Label& label)
{
    // The result is dropped: the call is here so that the label has laid out its lines before its
    // letters are read.
    label.getStringNumLines();
    const std::u32string& text = label.getUTF32String();
    const std::vector<kite::Label::LetterInfo>& letters = label.getLettersInfo();
    // Letters are matched to characters by index, so both lengths bound the loop. Writing i + 1 <
    // size, and not i < size - 1, keeps an empty text from wrapping the unsigned size round.
    for (size_t i = 0; i + 1 < text.size() && i + 1 < letters.size(); ++i) {
        if (isBreakingSpace(text[i]) || isBreakingSpace(text[i + 1]) || !letters[i].valid || !letters[i + 1].valid)
            continue;
        // Two neighbouring letters on different lines mean a broken word. If "Peak level" breaks
        // between "lev" and "el", the text up to the break, "Peak lev", is returned. Japanese text
        // without spaces fails at any line break.
        if (letters[i].lineIndex != letters[i + 1].lineIndex) {
            std::string head;
            kite::StringUtils::UTF32ToUTF8(text.substr(0, i + 1), head);
            return head;
        }
    }
    return {};
}

// The value buttons of the rows that hold a title and its value: a menu
// lines them up in one column, so all of them end where the widest does.
std::vector<std::string> unalignedValueButtons(const MenuLayer* menu)
{
    // Gathered first and judged afterwards, because the column's end is known only when every row
    // has been seen.
    std::vector<const kite::Node*> values;
    for (const kite::Node* item : menu->getContentItems()) {
        const auto* row = dynamic_cast<const kite::ui::Layout*>(item);
        if (!row || !shownOnScreen(row))
            continue;
        std::vector<const kite::Node*> shown;
        for (const kite::Node* child : row->getChildren())
            if (shownOnScreen(child) && child->getContentSize().width > 0.0f)
                shown.push_back(child);
        // Only rows that show exactly a label and then a button belong to the column. A row with a
        // title and two buttons is left to rowsOffTheInnerEdge().
        if (shown.size() == 2 && dynamic_cast<const kite::ui::Text*>(shown[0]) &&
            dynamic_cast<const kite::ui::Button*>(shown[1]))
            values.push_back(shown[1]);
    }
    // The furthest right end is the measure, so a value button can only fall short of it. With
    // ends at 280, 280 and 262 the third is reported; a lone value button sets its own measure and
    // passes.
    float right = 0.0f;
    for (const kite::Node* value : values)
        right = std::max(right, worldBox(value).getMaxX());
    std::vector<std::string> faults;
    for (const kite::Node* value : values)
        if (worldBox(value).getMaxX() < right - slack)
            faults.push_back(describe(value) + " ends short of the other value buttons' end at " +
                             std::to_string(right));
    return faults;
}

// The rows that hold more than one widget, or a button, end at the menu's
// inner edge: neither one gap short of it nor past it. A file picker's
// buttons keep their titles' widths from the left.
std::vector<std::string> rowsOffTheInnerEdge(const MenuLayer* menu)
{
    std::vector<std::string> faults;
    if (dynamic_cast<const FileListPickerMenu*>(menu))
        return faults;
    // The margin is in the menu's units and the box in world units, so the difference holds for a
    // menu drawn at scale 1. With a menu ending at 400 and a right margin of 10 the edge is 390,
    // and rows ending at 382 or 398 are both reported.
    const float edge = worldBox(menu).getMaxX() - menu->getMargin().right;
    for (const kite::Node* item : menu->getContentItems()) {
        const auto* row = dynamic_cast<const kite::ui::Layout*>(item);
        // Only horizontal rows have a last widget at their right; other layouts and plain items
        // are not judged here.
        if (!row || !shownOnScreen(row) || row->getLayoutType() != kite::ui::Layout::Type::HORIZONTAL)
            continue;
        std::vector<const kite::Node*> shown;
        for (const kite::Node* child : row->getChildren())
            if (shownOnScreen(child) && child->getContentSize().width > 0.0f)
                shown.push_back(child);
        // A label alone in its row may end anywhere, while a button alone must reach the edge.
        if (shown.empty() || (shown.size() == 1 && !dynamic_cast<const kite::ui::Button*>(shown.back())))
            continue;
        // The last shown child is taken as the row's right end, which relies on the children being
        // in order from left to right.
        const float end = worldBox(shown.back()).getMaxX();
        if (std::fabs(end - edge) > slack)
            faults.push_back(describe(shown.back()) + " ends its row at " + std::to_string(end) +
                             ", not at the inner edge " + std::to_string(edge));
    }
    return faults;
}

// A menu whose rows are taller than its panel shows its scroll bar from
// the start, before anyone scrolls: the panel's cut edge alone does not say
// that more lies below.
std::vector<std::string> unmarkedScroll(const MenuLayer* menu)
{
    std::vector<std::string> faults;
    const kite::ui::ScrollView* view = menu->getScrollView();
    // A menu without a scroll view, or whose rows fit, needs no bar.
    if (!view || view->getInnerContainerSize().height <= view->getContentSize().height + slack)
        return faults;
    const kite::Node* bar = view->getVerticalScrollBar();
    // The opacity is asked as well as the flag, because a bar that has faded out can still be
    // flagged visible.
    if (!bar || !bar->isVisible() || bar->getDisplayedOpacity() == 0)
        faults.push_back("rows of " + std::to_string(view->getInnerContainerSize().height) + " in a panel of " +
                         std::to_string(view->getContentSize().height) + " show no scroll bar");
    return faults;
}

// What breaks the rules among the widgets of a panel, one line each.
std::vector<std::string> layoutFaults(const kite::Node* panel)
{
    // Faults are returned as text and not raised here, so the caller can add the language and the
    // menu's state to each.
    std::vector<std::string> faults;
    std::vector<const kite::Node*> widgets;
    collectWidgets(panel, widgets);
    const Rect outer = worldBox(panel);
    for (const kite::Node* widget : widgets) {
        const Rect box = worldBox(widget);
        // Being in a scrolled list lifts only the vertical rule; a widget there must still not
        // stick out sideways.
        if (!inside(box, outer, !inScrolledList(widget)))
            faults.push_back(describe(widget) + " leaves its panel " + describe(panel));
        if (auto* text = dynamic_cast<const kite::ui::Text*>(widget)) {
            // A label is one line unless its menu gave it the height of
            // more (the measurement menu's two-line titles).
            const float natural = menuLabelWidth(text->getString(), text->getFontSize());
            const float line = menuLabelSize("X", text->getFontSize()).height;
            // The number of lines the label has height for. A label that sizes itself to its text
            // gets one. Otherwise the height is divided by that of a line: at 20 a line, a height
            // of 39.8 gives 40.3 / 20, so two lines, where without the slack it would round down
            // to one.
            const int room = text->isIgnoreContentAdaptWithSize()
                                 ? 1
                                 : std::max(1, static_cast<int>((text->getContentSize().height + slack) / line));
            // getVirtualRenderer() is not a const method, hence the cast. A text without a Label
            // behind it counts as one line.
            auto* renderer = dynamic_cast<kite::Label*>(const_cast<kite::ui::Text*>(text)->getVirtualRenderer());
            const int lines = renderer ? renderer->getStringNumLines() : 1;
            // Two ways to fail: more lines than there is room for, or a single line whose full
            // width exceeds the widget. The second catches text that is clipped and so still
            // reports one line.
            const bool cut = lines > room || (room == 1 && natural > text->getContentSize().width + slack);
            if (!text->getString().empty() && cut)
                faults.push_back(describe(widget) + " is cut or wrapped: its text needs " + std::to_string(natural) +
                                 " on " + std::to_string(lines) + " lines");
            // Asked even when the lines fit, since a two-line title may have the room and still
            // split a word.
            if (renderer && lines > 1)
                if (const std::string head = wordBrokenAt(*renderer); !head.empty())
                    faults.push_back(describe(widget) + " breaks a line inside a word after \"" + head + "\"");
        }
        if (auto* button = dynamic_cast<const kite::ui::Button*>(widget)) {
            const kite::Label* title = button->getTitleRenderer();
            // Buttons without a title are passed over. A title is held to its own button on all
            // four sides, even inside a scrolled list.
            if (title && !button->getTitleText().empty() && !inside(worldBox(title), box, true))
                faults.push_back(describe(widget) + ": its title runs out to " + describe(title));
        }
    }
    // Each pair is compared once. A widget naturally lies over the one that contains it, so pairs
    // of ancestor and descendant are left out.
    for (size_t i = 0; i < widgets.size(); ++i)
        for (size_t j = i + 1; j < widgets.size(); ++j)
            if (!isAncestor(widgets[i], widgets[j]) && !isAncestor(widgets[j], widgets[i]) &&
                overlapping(worldBox(widgets[i]), worldBox(widgets[j])))
                faults.push_back(describe(widgets[i]) + " overlaps " + describe(widgets[j]));
    // These three rules need a menu's rows, margin and scroll view, so another kind of panel is
    // held only to the general rules above.
    if (const auto* menu = dynamic_cast<const MenuLayer*>(panel))
        for (const auto& check : {unalignedValueButtons, rowsOffTheInnerEdge, unmarkedScroll})
            for (const std::string& fault : check(menu))
                faults.push_back(fault);
    return faults;
}

// What breaks the rules in a channel-guide popover: its texts lie inside
// its box, within its margins, and clear of its close button.
std::vector<std::string> popoverFaults(ChannelGuidePopoverLayer& popover)
{
    std::vector<std::string> faults;
    // The comparison is made in the popover's own space, where its box starts at zero and
    // getBoundingBox() places its children, so no world transform is needed.
    const Rect box(kite::Vec2::ZERO, popover.getContentSize());
    const Rect close = popover.closeButton()->getBoundingBox();
    for (kite::Label* text : {popover.titleLabel(), popover.rangeLabel()}) {
        const Rect place = text->getBoundingBox();
        const std::string what = "text \"" + text->getString() + "\" at " + std::to_string(place.getMinX()) + ".." +
                                 std::to_string(place.getMaxX()) + " x " + std::to_string(place.getMinY()) + ".." +
                                 std::to_string(place.getMaxY());
        if (!inside(place, box, true))
            faults.push_back(what + " leaves its box of " + std::to_string(box.size.width) + " x " +
                             std::to_string(box.size.height));
        // Tested apart from the box rule, so one text can be reported for both.
        if (overlapping(place, close))
            faults.push_back(what + " runs under the close button at " + std::to_string(close.getMinX()) + ".." +
                             std::to_string(close.getMaxX()));
    }
    return faults;
}

// Opens menus on the stage it inherits and holds them to the rules above. A case sets the state
// first, then opens or pushes a menu, then calls check(), which measures whichever menu is on top.
class MenuLayoutSweepTest : public menus_test::PowerViewMenuStage {
protected:
    // The language is set through a static call and would outlast this fixture, so it is put back
    // to English, along with the account fields the sweep fills. This also runs when a test stops
    // at an ASSERT.
    ~MenuLayoutSweepTest() override
    {
        Localization::reload(kite::Language::ENGLISH);
        state.accountName.clear();
        state.accountAddress.clear();
        state.siteEvaluationTarget = {};
    }

    // The longest texts a row shows: the widest Latin letter, or a
    // full-width character in Japanese.
    std::string widest(size_t count) const { return repeated(japanese ? "\xE6\xBC\xA2" : "W", count); }

    // The frame after the removal lets the scene run once without the menus before anything new is
    // opened.
    void closeMenus()
    {
        controller->removeAllMenus();
        frame();
    }
    // Closing first means that each call builds a new menu from the present state, so settings
    // must be changed before the call to show in its rows.
    MenuLayer* openToolbarMenu(int type)
    {
        closeMenus();
        return open<MenuLayer>(type);
    }
    // For menus made directly by create() and not by toolbar type. Time is moved on by 0.6 seconds
    // between two frames, so what the menu does in that span is over before it is measured.
    MenuLayer* push(MenuLayer* menu)
    {
        controller->addMenu(menu, Rect::ZERO);
        frame();
        advance(0.6f);
        frame();
        return menu;
    }
    // Lays the top menu out after a change and holds it to the rules.
    void check(const std::string& what)
    {
        // Two frames run before measuring, so a layout that a change asks for in the first has
        // another frame to settle.
        frame();
        frame();
        // Keeps back() from being called on an empty list. The ASSERT leaves only check(); the
        // calling case goes on with its next state.
        ASSERT_FALSE(controller->getMenus().empty()) << what;
        for (const std::string& fault : layoutFaults(controller->getMenus().back()))
            ADD_FAILURE() << (japanese ? "[ja] " : "[en] ") << what << ": " << fault;
    }

    // The access-point table's rows, each cell a panel.
    template <typename Table>
    void checkTable(const std::string& what)
    {
        // Table must offer create(), getTableView() and the cell methods used here, and its cells
        // must be SSIDTableViewCell, because the cast below is unchecked.
        Table* table = Table::create();
        ASSERT_NE(table, nullptr);
        stage.scene->addChild(table);
        {
            // The access points are shared under this mutex, so the caller fills them under it and
            // the reload reads them under it. Unlocking is by hand: no return or ASSERT may come
            // between the two calls.
            lockMutexPolling(state.accessPointMutex);
            table->reloadData();
            state.accessPointMutex.unlock();
        }
        frame();
        kite::extension::TableView* view = table->getTableView();
        const int64_t rows = table->numberOfCellsInTableView(view);
        // Cells are asked for by index and not taken from the screen, so rows below the visible
        // part are checked too.
        for (int64_t row = 0; row < rows; ++row) {
            auto* cell = static_cast<SSIDTableViewCell*>(table->tableCellAtIndex(view, row));
            kite::Label* name = cell->getSsidLabel();
            // Rows without a name have nothing to measure.
            if (!name || name->getString().empty())
                continue;
            const float height = AccessPointPanel::rowHeight;
            EXPECT_EQ(name->getStringNumLines(), 1) << what << " row " << row << ": " << name->getString();
            const kite::Rect box = name->getBoundingBox();
            EXPECT_LE(box.size.height * name->getScaleY(), height + slack)
                << what << " row " << row << ": " << name->getString();
        }
        // Taken off the scene so that the next table is checked on its own.
        stage.scene->removeChild(table, true);
    }

    // Set by the language loop together with the reload. It picks the character for widest() and
    // the tag in the messages, but does not itself change the language.
    bool japanese = false;
};

// A named group of menu states. The closure runs once per language, so it must set up all it needs
// and not count on a first run.
struct SweepCase {
    const char* name;
    std::function<void()> run;
};

} // namespace

TEST_F(MenuLayoutSweepTest, EveryRowOfEveryMenuFitsItsPanelInBothLanguages)
{
    // Declared before the cases, which capture it by reference, and kept for both language passes.
    menus_test::DataFolder folder;
    connectInstrument();
    // Sets the view that the following menus are opened in: 1 for the spectrum view and 0 for the
    // power view.
    const auto inView = [this](int displayMode) {
        state.commonSettings.displayMode = static_cast<DisplayMode>(displayMode);
    };
    const std::vector<SweepCase> cases{
        {"toolbar menus of the spectrum view",
         [&] {
             inView(1);
             // Types 2, 8 and 9 are opened in both views, as their rows are checked under each.
             for (int type : {0, 2, 3, 5, 8, 9, 10}) {
                 openToolbarMenu(type);
                 check("spectrum view menu " + std::to_string(type));
             }
         }},
        {"toolbar menus of the power view",
         [&] {
             inView(0);
             for (int type : {1, 2, 4, 8, 9}) {
                 openToolbarMenu(type);
                 check("power view menu " + std::to_string(type));
             }
         }},
        {"measurement menu with every row and every peak title",
         [&] {
             inView(1);
             // A reference into the state: the flags set here are what the measurement menu finds
             // when it opens.
             HardwareInfo& h = state.hardware;
             h.supports2p4GHz = h.supports5GHz = h.ssid2p4GHz = h.ssid5GHz = 1;
             h.supports6GHz = 1;
             h.supportsSsid = 1;
             state.spectrumSettings.ssidScanOn = 1;
             // There are three trace slots for five wave values, so two sets are needed to show
             // them all; the 1 in the second set only fills its last slot. With two view modes
             // this makes four menus.
             const std::array<uint8_t, 3> waveSets[] = {{1, 2, 3}, {4, 5, 1}};
             for (uint8_t viewMode : {0, 1})
                 for (const auto& waves : waveSets) {
                     state.spectrumSettings.viewMode = static_cast<ViewMode>(viewMode);
                     for (size_t slot = 0; slot < waves.size(); ++slot)
                         state.spectrumSettings.traceWave[slot] = static_cast<TraceWave>(waves[slot]);
                     openToolbarMenu(3);
                     check("measurement menu view " + std::to_string(viewMode) + " first wave " +
                           std::to_string(waves[0]));
                 }
             // Puts the settings back for the cases that follow. The hardware record is emptied
             // before the instrument is connected again, so none of the flags set above stay
             // behind.
             state.spectrumSettings.ssidScanOn = 0;
             state.spectrumSettings.viewMode = ViewMode::traces;
             h = HardwareInfo{};
             connectInstrument();
         }},
        {"trigger menu in each mode",
         [&] {
             inView(0);
             // Both values of both settings, so four menus, each opened after its settings are in
             // place.
             for (uint8_t automatic : {0, 1})
                 for (uint8_t power : {0, 1}) {
                     state.powerSettings.triggerAuto = static_cast<TriggerMode>(automatic);
                     state.powerSettings.triggerPower = static_cast<TriggerSource>(power);
                     openToolbarMenu(7);
                     check("trigger auto " + std::to_string(automatic) + " power " + std::to_string(power));
                 }
         }},
        {"cursors menu through every unit option",
         [&] {
             inView(0);
             // One menu stays open through the whole case, unlike the others, so this also checks
             // that its rows lay themselves out again after a change. A failed cast ends this case
             // only.
             auto* cursors = dynamic_cast<SpectrumCursors*>(openToolbarMenu(2));
             ASSERT_NE(cursors, nullptr);
             for (uint8_t units : {0, 1, 2}) {
                 state.commonSettings.units = static_cast<PowerUnits>(units);
                 for (bool vertical : {true, false})
                     for (uint8_t type = SpectrumCursors::Base; type <= SpectrumCursors::Ratio; ++type)
                         for (uint8_t option : {0, 1}) {
                             cursors->setVertical(vertical);
                             cursors->chooseUnitType(type);
                             cursors->chooseUnitOption(option);
                             check("cursors units " + std::to_string(units) + (vertical ? " vertical" : " horizontal") +
                                   " type " + std::to_string(type) + " option " + std::to_string(option));
                         }
             }
             // As a person does it: touches on the buttons.
             cursors->setVertical(true);
             // The last touch goes back to a type already shown, to catch rows that do not return
             // to their place. The units are still 2 here, the last value of the loop above.
             for (uint8_t type : {SpectrumCursors::Base, SpectrumCursors::Phase, SpectrumCursors::Base}) {
                 frame();
                 tapCentreOf(cursors->unitTypeButton(type));
                 check("cursors touched to type " + std::to_string(type));
             }
         }},
        {"account menu with and without a name",
         [&] {
             inView(1);
             state.accountName.clear();
             state.accountAddress.clear();
             state.siteEvaluationTarget = {};
             // The account menu is made anew after each change of the account, so that it is built
             // with the fields as they stand.
             closeMenus();
             push(AccountMenu::create());
             check("account menu without a name");
             // Counted in characters: in Japanese the 17 take 51 bytes and the 100 take 300.
             state.accountName = widest(17);
             state.accountAddress = widest(100);
             SiteEvaluationTarget& target = state.siteEvaluationTarget;
             target.bssid = {0, 1, 2, 3, 4, 5};
             // The name is copied without an ending zero, so ssidLength must be set to match.
             // std::copy does not check the room either: ssid has to hold at least these 25 bytes.
             const std::string network = repeated("W", 25);
             std::copy(network.begin(), network.end(), target.ssid.begin());
             target.ssidLength = static_cast<uint8_t>(network.size());
             closeMenus();
             push(AccountMenu::create());
             check("account menu with a name");
         }},
        {"stored-file pickers with long names",
         [&] {
             // The files are written before either picker is created. The long names have 42 to 54
             // characters with their endings, and the short one stands beside them as an ordinary
             // row.
             for (const std::string& name :
                  {repeated("W", 39) + ".db", repeated("M", 50) + ".db", repeated("W", 39) + ".csv",
                   repeated("M", 50) + ".png", std::string("short.db")})
                 folder.write(name);
             closeMenus();
             push(FilePickerViewMenu::create());
             check("capture-file picker");
             closeMenus();
             push(DataLogPickerViewMenu::create());
             check("stored-file list");
         }},
        {"access-point tables with 32-byte names",
         [&] {
             closeMenus();
             lockMutexPolling(state.accessPointMutex);
             state.clearAccessPoints();
             // An SSID holds at most 32 bytes, not characters. The Japanese name reaches that with
             // ten characters of three bytes and two Latin letters, so it is 12 characters long.
             state.accessPoints.push_back(accesspoints_test::network(repeated("W", 32), 1));
             state.accessPoints.push_back(accesspoints_test::network("Warehouse Long Name Of 5GHz AP!", 2));
             state.accessPoints.push_back(accesspoints_test::network(repeated("\xE6\xBC\xA2", 10) + "AB", 3));
             // Must come before checkTable(), which takes the same mutex itself.
             state.accessPointMutex.unlock();
             checkTable<SSIDTableLayer>("access-point table");
             checkTable<SSIDUtilizationTableLayer>("utilisation table");
             // The list is emptied again so that the long names do not stay for later cases.
             lockMutexPolling(state.accessPointMutex);
             state.clearAccessPoints();
             state.accessPointMutex.unlock();
         }},
        {"channel-guide popover with every plan",
         [&] {
             closeMenus();
             // Thirteen plans with three channels each make 39 popovers per language, each
             // created, measured and removed on its own.
             for (int plan = 1; plan <= 13; ++plan)
                 for (uint16_t channel : {8, 165, 233}) {
                     ChannelGuidePopoverLayer* popover = ChannelGuidePopoverLayer::create(state);
                     ASSERT_NE(popover, nullptr);
                     stage.scene->addChild(popover);
                     popover->setChannel(plan, channel, 5945.0f, 7125.0f);
                     // The popover is measured only after a frame has run with its new texts.
                     frame();
                     for (const std::string& fault : popoverFaults(*popover))
                         ADD_FAILURE() << (japanese ? "[ja] " : "[en] ") << "plan " << plan << " channel " << channel
                                       << ": " << fault;
                     stage.scene->removeChild(popover, true);
                 }
         }},
    };
    for (const kite::Language language : {kite::Language::ENGLISH, kite::Language::JAPANESE}) {
        // The flag and the texts change together, before any case runs, so that every menu is
        // created in the language its messages name.
        japanese = language == kite::Language::JAPANESE;
        Localization::reload(language);
        for (const SweepCase& sweep : cases) {
            // Adds the case and language to every failure raised while it runs, including those
            // from an ASSERT inside the closure.
            SCOPED_TRACE(std::string(sweep.name) + (japanese ? " (Japanese)" : " (English)"));
            sweep.run();
            // Runs even when a case stopped early at an ASSERT, since that leaves only the
            // closure; the next case starts without open menus.
            closeMenus();
        }
    }
}
