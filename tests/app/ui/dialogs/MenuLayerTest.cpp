/*
 * Exercises the MenuLayer base through a small subclass that notes its refresh and layout calls
 * and lets a test run its own work inside both. Menus are filled with plain widgets of fixed size,
 * so the expected heights, gaps and positions can be worked out by hand. Reading
 * getContentHeight() lays a dirty menu out at once, while tests that add the menu to the stage's
 * scene leave that to frame(), which visits it. The static factories and button helpers are mostly
 * checked without a menu, as they take the widget they work on.
 */
#include "../menus/MenuStage.h"

#include "2d/Label.h"
#include "ui/Button.h"
#include "ui/EditBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuLayer.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using kite::Size;
using kite::Vec2;
using kite::ui::Button;
using kite::ui::Layout;
using kite::ui::LinearLayoutParameter;
using kite::ui::Margin;
using kite::ui::Widget;
using menus_test::MenuStage;

// A menu that notes its refreshes and lets a test fill it.
class ProbeMenu : public MenuLayer {
public:
    static ProbeMenu* create() { return createNode<ProbeMenu>(); }
    void updateContent() override
    {
        // The base refresh is not called from here, so what a refresh changes is whatever the test
        // put in onUpdate, which may stay unset.
        calls.push_back("update");
        if (onUpdate)
            onUpdate();
    }
    void layoutContent() override
    {
        // Noted before the base runs, so the list keeps the order in which the menu was asked even
        // if the base calls back into it.
        calls.push_back("layout");
        MenuLayer::layoutContent();
    }
    void applyItemSpacing(Layout* row) override
    {
        // The base spaces the row first; the hook then runs inside the same layout pass, so a
        // width or title size it sets is not undone by the spacing.
        MenuLayer::applyItemSpacing(row);
        if (onSpacing)
            onSpacing(row);
    }
    std::vector<std::string> calls;
    std::function<void()> onUpdate;
    std::function<void(Layout*)> onSpacing;
};

// Gives a widget with an exact size. Adapting to content is switched off before the size is set,
// since an adapting widget would follow its own content instead. The linear parameter holds the
// margin, and the tests below use it without a null check.
Widget* sized(Size size)
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(size);
    widget->setLayoutParameter(LinearLayoutParameter::create());
    return widget;
}

// Works only for a widget that already has a layout parameter: neither the cast nor the pointer is
// checked, so the loose node of the spacing test must not be passed.
Margin marginOf(kite::Node* node) { return static_cast<Widget*>(node)->getLayoutParameter()->getMargin(); }

using MenuLayerTest = MenuStage;

TEST_F(MenuLayerTest, MeasuresLayoutsByTypeWithMarginsAndNesting)
{
    struct Case {
        Layout::Type type;
        // Outer sizes add up along the layout's axis and the largest one counts across it. With
        // margins the second child is 34 x 11, so the vertical case is max(10, 34, 7) = 34 wide
        // and 20 + 11 + 9 = 40 high, and the horizontal one is 10 + 34 + 7 = 51 wide and max(20,
        // 11, 9) = 20 high. An absolute layout measures zero even with children.
        Size expected;
    };
    // Children 10 x 20 and 30 x 5 with margins (1, 2, 3, 4) on the second,
    // and a nested horizontal layout of one 7 x 9 child.
    for (const Case& c :
         {Case{Layout::Type::VERTICAL, Size(34, 20 + 11 + 9)}, Case{Layout::Type::HORIZONTAL, Size(10 + 34 + 7, 20)},
          Case{Layout::Type::ABSOLUTE, Size(0, 0)}}) {
        Layout* layout = Layout::create();
        layout->setLayoutType(c.type);
        layout->addChild(sized(Size(10, 20)));
        Widget* second = sized(Size(30, 5));
        second->getLayoutParameter()->setMargin(Margin(1, 2, 3, 4));
        layout->addChild(second);
        // Never given a size in this test, so the 7 x 9 it adds can only come from measuring its
        // child in turn.
        Layout* nested = MenuLayer::createHorizontalLayout();
        nested->addChild(sized(Size(7, 9)));
        layout->addChild(nested);
        const Size measured = MenuLayer::measureLayout(layout);
        EXPECT_EQ(measured.width, c.expected.width) << static_cast<int>(c.type);
        EXPECT_EQ(measured.height, c.expected.height) << static_cast<int>(c.type);
    }
    // Without children there is no largest child to take, and the result must be a plain zero.
    EXPECT_EQ(MenuLayer::measureLayout(Layout::create()).height, 0.0f);
}

TEST_F(MenuLayerTest, EmptyMenuIsItsMargins)
{
    ProbeMenu* menu = ProbeMenu::create();
    ASSERT_NE(menu, nullptr);
    menu->setMargin(Margin(5, 7, 5, 3));
    // Only the top and bottom margins count: 7 + 3 = 10. The 5 on each side would show up here if
    // the order of the four values were mixed up.
    EXPECT_EQ(menu->getContentHeight(), 10.0f);
    // Asking for the height has already done the layout, so the mark must be gone.
    EXPECT_FALSE(menu->isLayoutDirty());
}

TEST_F(MenuLayerTest, LayoutSpacesRowsAndItemsWithNoTrailingGap)
{
    ProbeMenu* menu = ProbeMenu::create();
    menu->setMargin(Margin(5, 5, 5, 5));
    menu->setItemSpacing(2.5f);
    menu->setSectionSpacing(8.0f);
    Layout* row = MenuLayer::createHorizontalLayout();
    Widget* a = sized(Size(40, 20));
    Widget* b = sized(Size(50, 30));
    // A node that is no widget has no layout parameter: no gap after it.
    kite::Node* loose = kite::Node::create();
    loose->setContentSize(Size(10, 10));
    row->addChild(a);
    // The loose node stands between the two widgets, so the row shows both rules at once: a gap
    // follows a widget, and none follows a node without a parameter or the last child.
    row->addChild(loose);
    row->addChild(b);
    menu->addContent(row);
    Widget* item = sized(Size(100, 12));
    menu->addContent(item);

    // Row: 40 + 2.5 + 10 (no gap) + 50 = 102.5 wide, 30 high;
    // the row gets the section gap below, the last item none.
    EXPECT_EQ(menu->getContentHeight(), 30.0f + 8.0f + 12.0f + 10.0f);
    EXPECT_TRUE(marginOf(a).equals(Margin(0, 0, 2.5f, 0)));
    // A gap after the last child would widen the row from 102.5 to 105.
    EXPECT_TRUE(marginOf(b).equals(Margin()));
    // The layout also writes the measured size into the row itself; the test never sets it.
    EXPECT_EQ(row->getContentSize().width, 102.5f);
    EXPECT_EQ(row->getContentSize().height, 30.0f);
    EXPECT_FALSE(row->getLayoutParameter() == nullptr);
    EXPECT_TRUE(marginOf(row).equals(Margin(0, 0, 0, 8.0f)));
    EXPECT_TRUE(marginOf(item).equals(Margin()));
}

TEST_F(MenuLayerTest, ShortContentHangsFromTheTopWithoutScrollingAndTallContentScrolls)
{
    struct Case {
        float menuHeight;
        bool scrolls;
    };
    // With margins of 5 the scroll view is 190 or 30 high. Content of 60 fits into the first and
    // stands still, and is taller than the second and scrolls.
    for (const Case& c : {Case{200.0f, false}, Case{40.0f, true}}) {
        ProbeMenu* menu = ProbeMenu::create();
        menu->setMargin(Margin(5, 5, 5, 5));
        menu->addContent(sized(Size(100, 60)));
        menu->setContentSize(Size(300, c.menuHeight));
        // Called directly, so the check needs neither a scene nor a frame.
        menu->layoutContent();
        kite::ui::ScrollView* scroll = menu->getScrollView();
        EXPECT_EQ(scroll->getContentSize().height, c.menuHeight - 10.0f);
        EXPECT_EQ(scroll->getPosition(), Vec2(5, 5));
        EXPECT_EQ(scroll->isBounceEnabled(), c.scrolls);
        EXPECT_EQ(scroll->isScrollBarEnabled(), c.scrolls);
        EXPECT_EQ(menu->getContentLayout()->getAnchorPoint(), Vec2(0, 1));
        // The anchor is the top left corner, so y is where the content's top edge lies: max(190,
        // 60) = 190 puts short content against the top of the view, and max(30, 60) = 60 makes
        // tall content start at its own full height.
        EXPECT_EQ(menu->getContentLayout()->getPosition().y, std::max(c.menuHeight - 10.0f, 60.0f));
        EXPECT_EQ(menu->getBackground()->getContentSize(), Size(300, c.menuHeight));
        // The background ignores the margins: it covers the whole menu and is placed by its
        // centre, at y = 100 and y = 20.
        EXPECT_EQ(menu->getBackground()->getPosition(), Vec2(150, c.menuHeight / 2));
    }
}

TEST_F(MenuLayerTest, MetricSettersMarkTheLayoutOnlyOnChange)
{
    ProbeMenu* menu = ProbeMenu::create();
    menu->getContentHeight();
    ASSERT_FALSE(menu->isLayoutDirty());
    // These four values are the ones a new menu starts with, so setting them must count as no
    // change. If a default is altered, this block has to follow.
    menu->setFontSize(10.0f);
    menu->setItemSpacing(5.0f);
    menu->setSectionSpacing(5.0f);
    menu->setMargin(Margin());
    EXPECT_FALSE(menu->isLayoutDirty());
    for (const std::function<void()>& change : std::vector<std::function<void()>>{
             [&] { menu->setFontSize(16.0f); }, [&] { menu->setItemSpacing(2.5f); },
             [&] { menu->setSectionSpacing(8.0f); }, [&] { menu->setMargin(Margin(0, 0, 0, 1)); },
             [&] { menu->setContentSize(Size(10, 10)); }}) {
        // Clears the mark before every change; otherwise the mark left by one setter would let the
        // next one pass without doing anything.
        menu->getContentHeight();
        change();
        EXPECT_TRUE(menu->isLayoutDirty());
    }
}

TEST_F(MenuLayerTest, VisitRefreshesContentBeforeLayingOutOncePerFrame)
{
    ProbeMenu* menu = ProbeMenu::create();
    stage.scene->addChild(menu);
    // Both marks are set, so a single frame has to serve both. The refresh goes first because it
    // may change the content that the layout then measures.
    menu->setNeedsContentUpdate();
    menu->setNeedsLayout();
    frame();
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"update", "layout"}));
    // Nothing was marked since the last frame, so the list must not grow beyond its two entries.
    frame();
    EXPECT_EQ(menu->calls.size(), 2u);
}

TEST_F(MenuLayerTest, FactoriesBuildTheMenuStyle)
{
    Button* button = MenuLayer::createButton("Raw", 10.0f);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->getTitleRenderer(), nullptr);
    const Size title = button->getTitleRenderer()->getContentSize();
    // A title made at size 10 gets 10 of padding in width and 5 in height. A menu's layout fits
    // the button again with other padding, as the device class test shows.
    EXPECT_EQ(button->getContentSize(), title + Size(10, 5));
    EXPECT_EQ(button->getTitleColor(), MenuLayer::kTitleNormal);
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(button->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getGravity(), LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);

    // A position outside the accepted range gives null instead of a button, so callers that
    // compute the position have to check the result.
    EXPECT_EQ(MenuLayer::createSegmentButton("x", 4, 10.0f), nullptr);
    EXPECT_EQ(MenuLayer::createSegmentButton("x", -1, 10.0f), nullptr);
    Button* segment = MenuLayer::createSegmentButton("Mid", 1, 10.0f);
    ASSERT_NE(segment, nullptr);
    // An odd size set by hand: had setSegmentPosition() fitted the button again, these numbers
    // would be lost.
    segment->setContentSize(Size(77, 33));
    MenuLayer::setSegmentPosition(segment, 2);
    EXPECT_EQ(segment->getContentSize(), Size(77, 33));

    kite::ui::EditBox* box = MenuLayer::createEditBox("name", "placeholder", 16.0f);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContentSize(), Size(32, 26));

    kite::ui::Slider* slider = MenuLayer::createSlider();
    ASSERT_NE(slider, nullptr);
    // A new slider stands in the middle, not at zero.
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_EQ(slider->getContentSize(), Size(100, 12));

    kite::ui::Text* label = MenuLayer::createLabel("Span", 12.0f);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontSize(), 12.0f);
}

TEST_F(MenuLayerTest, LayoutGivesTheFontSizeAndPadsButtonsByDeviceClass)
{
    struct Case {
        int deviceClass;
        float extra;
    };
    for (const Case& c : {Case{0, 10}, Case{1, 10}, Case{2, 12}, Case{3, 10}}) {
        // Set before the menu is created and laid out, since the padding depends on it.
        state.displayClass = c.deviceClass;
        ProbeMenu* menu = ProbeMenu::create();
        menu->setFontSize(16.0f);
        Layout* row = MenuLayer::createHorizontalLayout();
        // The button, text and edit box are all made at size 10 while the menu's size is 16, so a
        // 16 read back afterwards was given by the layout.
        Button* button = MenuLayer::createButton("Average", 10.0f);
        kite::ui::Text* text = MenuLayer::createLabel("Span", 10.0f);
        kite::ui::EditBox* box = MenuLayer::createEditBox("", "", 10.0f);
        row->addChild(button);
        row->addChild(text);
        row->addChild(box);
        menu->addContent(row);
        menu->getContentHeight();
        // The title is measured after the layout, when it already has size 16. The padding in
        // width is then 16 for every class, and in height 12 for class 2 and 10 for the others.
        EXPECT_EQ(button->getContentSize(), button->getTitleRenderer()->getContentSize() + Size(16, c.extra));
        EXPECT_EQ(text->getFontSize(), 16.0f);
        EXPECT_EQ(box->getFontSize(), 16);
        EXPECT_EQ(box->getPlaceholderFontSize(), 16);
    }
}

// A button given a title size of its own keeps it through every refresh,
// and a title too wide for its button shrinks from the size its button was
// fitted with, and grows back to it, never to the menu's.
TEST_F(MenuLayerTest, ButtonTitlesShrinkFromTheSizeTheirButtonWasFittedWith)
{
    ProbeMenu* menu = ProbeMenu::create();
    menu->setFontSize(16.0f);
    stage.scene->addChild(menu);
    Layout* row = MenuLayer::createHorizontalLayout();
    Button* own = MenuLayer::createButton("Average", 10.0f);
    Button* plain = MenuLayer::createButton("Average", 10.0f);
    row->addChild(own);
    row->addChild(plain);
    menu->addContent(row);
    // The hook holds these widths by reference, so a later assignment takes effect at the next
    // layout. 300 leaves ample room for the title at either size.
    float ownWidth = 300.0f;
    float plainWidth = 300.0f;
    // The fit comes before the widths, because setWidgetWidth() shrinks a title starting from the
    // size its button was fitted with. Only one button is fitted here, at 11; the other keeps the
    // 16 it got from the menu's own layout.
    menu->onSpacing = [&](Layout*) {
        MenuLayer::fitButtonToTitle(own, true, 11.0f);
        MenuLayer::setWidgetWidth(own, ownWidth);
        MenuLayer::setWidgetWidth(plain, plainWidth);
    };
    menu->setContentSize(Size(700, 200));
    frame();
    EXPECT_EQ(own->getTitleFontSize(), 11.0f);
    EXPECT_EQ(plain->getTitleFontSize(), 16.0f);
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_EQ(own->getTitleFontSize(), 11.0f) << "a refresh gives the menu's size";

    // Too narrow for the title at 11 as well as at 16, so both have to shrink.
    ownWidth = plainWidth = 30.0f;
    // Changing the captured widths marks nothing by itself, so the layout must be asked for.
    menu->setNeedsLayout();
    frame();
    EXPECT_LT(own->getTitleFontSize(), 11.0f);
    EXPECT_LT(plain->getTitleFontSize(), 16.0f);
    EXPECT_LE(own->getTitleRenderer()->getContentSize().width, 30.0f);

    ownWidth = plainWidth = 300.0f;
    menu->setNeedsLayout();
    frame();
    EXPECT_EQ(own->getTitleFontSize(), 11.0f);
    EXPECT_EQ(plain->getTitleFontSize(), 16.0f);
}

TEST_F(MenuLayerTest, ButtonLooksAndOnlySelectingRevivesADisabledButton)
{
    Button* button = MenuLayer::createButton("Hold", 10.0f);
    MenuLayer::setButtonSelected(button, true);
    EXPECT_EQ(button->getBrightStyle(), Widget::BrightStyle::HIGHLIGHT);
    EXPECT_EQ(button->getTitleColor(), MenuLayer::kTitleSelected);
    // Disabling a selected button also drops its highlight, so no trace of the selection stays in
    // its style or title colour.
    MenuLayer::disableButton(button);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->isBright());
    EXPECT_EQ(button->getBrightStyle(), Widget::BrightStyle::NORMAL);
    EXPECT_EQ(button->getTitleColor(), MenuLayer::kTitleDisabled);
    // Setting the selection enables the button again even when the value is false. Code that wants
    // a button both unselected and disabled must therefore disable it last.
    MenuLayer::setSegmentSelected(button, false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->isBright());
    EXPECT_EQ(button->getTitleColor(), MenuLayer::kTitleNormal);

    kite::ui::Slider* slider = MenuLayer::createSlider();
    // A slider has no title to recolour, so its own colour shows the state, and the same call with
    // false takes it back to white.
    MenuLayer::setWidgetDisabled(slider, true);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->getColor(), MenuLayer::kTitleDisabled);
    MenuLayer::setWidgetDisabled(slider, false);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(slider->getColor(), kite::Color3B::WHITE);
}

TEST_F(MenuLayerTest, MenuWidthByDeviceClass)
{
    ProbeMenu* menu = ProbeMenu::create();
    // One menu serves all classes, so the width has to be worked out at each call and not kept
    // from its creation.
    for (const auto& [cls, width] : std::vector<std::pair<int, float>>{{0, 720}, {1, 384}, {2, 384}, {3, 384}}) {
        state.displayClass = cls;
        EXPECT_EQ(menu->getMenuWidth(), width) << cls;
    }
}

// A slider handler that stores a rounded setting: setting the slider from
// the refresh raises the same event, which must not write the setting.
TEST_F(MenuLayerTest, RefreshingASliderWritesNoSetting)
{
    ProbeMenu* menu = ProbeMenu::create();
    kite::ui::Slider* slider = MenuLayer::createSlider();
    menu->addContent(slider);
    float stored = 2.37f;
    int writes = 0;
    slider->addEventListener([&](kite::Ref*, kite::ui::Slider::EventType) {
        // Without this guard the refresh would store the slider's whole step, turning 2.37 into
        // 2.4 merely because the menu was shown.
        if (!menu->isRefreshingContent()) {
            stored = static_cast<float>(slider->getPercent()) / 10.0f;
            ++writes;
        }
    });
    // Rounds to the nearest step: 2.37 * 10 + 0.5 = 24.2, cut to 24.
    menu->onUpdate = [&] { slider->setPercent(static_cast<int>(stored * 10.0f + 0.5f)); };
    stage.scene->addChild(menu);
    // The first frame in the scene refreshes the menu although the test did not ask for it.
    frame();
    EXPECT_EQ(slider->getPercent(), 24);
    EXPECT_EQ(stored, 2.37f);
    EXPECT_EQ(writes, 0);
    // The same call outside a refresh counts as the user's and is stored: 30 / 10 = 3.
    slider->setPercent(30);
    EXPECT_EQ(stored, 3.0f);
    EXPECT_EQ(writes, 1);
}

} // namespace
