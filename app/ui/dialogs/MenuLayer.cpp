/*
 * Builds the scrolling panel that menus share, and makes and restyles the widgets they put in it.
 * Setters and size changes mostly just raise a flag; visit then updates the content, lays it out
 * and fits the button titles before it draws. The layout works from the inside out: rows get their
 * fonts and gaps, are measured, and are stacked in a column inside the scroll view.
 * getContentHeight can run that layout early, because the controller needs the height before the
 * first frame. Whether a menu is on its way out is kept in its shared Presence.
 */
#include "ui/dialogs/MenuLayer.h"

#include "2d/Label.h"
#include "base/Director.h"
#include "services/AppFiles.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/EditBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuAppState.h"
#include "ui/dialogs/MenuController.h"

#include <algorithm>
#include <array>
#include <cmath>

using kite::Size;
using kite::Vec2;
using kite::ui::Button;
using kite::ui::Layout;
using kite::ui::LinearLayoutParameter;
using kite::ui::Margin;
using kite::ui::Widget;

const kite::Color3B MenuLayer::kTitleNormal{127, 127, 127};
const kite::Color3B MenuLayer::kTitleSelected{255, 255, 255};
// Also the tint setWidgetDisabled lays over a whole widget.
const kite::Color3B MenuLayer::kTitleDisabled{64, 64, 64};

namespace {

constexpr auto kLocal = Widget::TextureResType::FILE;

// A fresh parameter for a widget that takes part in the menu's spacing.
void giveLinearParameter(Widget* widget)
{
    // The gaps between widgets are margins kept in this parameter. A widget without one is still
    // measured, but gets no gap.
    LinearLayoutParameter* parameter = LinearLayoutParameter::create();
    parameter->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    parameter->setMargin(Margin());
    widget->setLayoutParameter(parameter);
}

// Null for a null node, a node that is no widget, or a widget with another kind of parameter;
// callers then leave the margins out.
LinearLayoutParameter* linearParameterOf(kite::Node* node)
{
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget) {
        return nullptr;
    }
    return dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter());
}

struct SegmentImages {
    const char* normal;
    const char* selected;
    const char* disabled;
};

// Indexed by segment position: 0 start, 1 middle, 2 end, 3 a segment on its own.
constexpr std::array<SegmentImages, 4> kSegmentImages{{
    {"SegmentedControlStartUnselected.png", "SegmentedControlStartSelected.png", "SegmentedControlStartDisabled.png"},
    {"SegmentedControlMiddleUnselected.png", "SegmentedControlMiddleSelected.png",
     "SegmentedControlMiddleDisabled.png"},
    {"SegmentedControlEndUnselected.png", "SegmentedControlEndSelected.png", "SegmentedControlEndDisabled.png"},
    {"SegmentedControlSingleUnselected.png", "SegmentedControlSingleSelected.png",
     "SegmentedControlSingleDisabled.png"},
}};

// The title size a button was made or last fitted with, kept on the
// button: a title shrunk to fit its button grows back to it, never past.
class FullTitleSize : public kite::Ref {
public:
    explicit FullTitleSize(float size) : size(size) {}
    const float size;
};

void keepFullTitleSize(Button* button, float size)
{
    auto* kept = new FullTitleSize(size);
    // The button takes its own reference, so the one from new is dropped next. This uses up the
    // button's user object: storing something else there loses the size, and fullTitleSize returns
    // its fallback.
    button->setUserObject(kept);
    kept->release();
}

float fullTitleSize(const Button* button, float fallback)
{
    const auto* kept = dynamic_cast<const FullTitleSize*>(button->getUserObject());
    return kept ? kept->size : fallback;
}

Size titleSize(Button* button)
{
    kite::Label* title = button->getTitleRenderer();
    return title ? title->getContentSize() : Size::ZERO;
}

Button* styledButton(const std::string& title, const SegmentImages& images, float fontSize)
{
    Button* button = Button::create(images.normal, images.selected, images.disabled, kLocal);
    if (!button) {
        return nullptr;
    }
    button->setScale9Enabled(true);
    button->setTitleText(title);
    button->setTitleFontName(boldFontPath);
    button->setTitleFontSize(fontSize);
    keepFullTitleSize(button, fontSize);
    button->setTitleColor(MenuLayer::kTitleNormal);
    button->setCascadeOpacityEnabled(true);
    giveLinearParameter(button);
    // Measured last, once text, font and size are set. A title 60 by 20 at size 16 gives a button
    // 76 by 25.
    button->setContentSize(titleSize(button) + Size(fontSize, 5.0f));
    return button;
}

} // namespace

void MenuLayer::onDialogKey(DialogKey key)
{
    // The other keys do nothing here; a menu with a use for them overrides this.
    if (key == DialogKey::cancel) {
        MenuController::getInstance()->hideTopMenu(true);
    }
}

float MenuLayer::menuWidthForClass(int deviceClass)
{
    const float visibleWidth = kite::Director::getInstance()->getVisibleSize().width;
    // In a window 320 wide class 0 gets 240; in one 1000 wide classes 1 and 2 get 400. Other
    // classes get a fixed width, whatever the window.
    switch (deviceClass) {
    case 0:
        return visibleWidth * 3.0f * 0.25f;
    case 1:
    case 2:
        return visibleWidth * 0.4f;
    default:
        return 384.0f;
    }
}

float MenuLayer::buttonExtraHeightForClass(int deviceClass) { return deviceClass == 2 ? 12.0f : 10.0f; }

// Gives back the references init took. Each pointer is checked because init may have stopped
// partway.
MenuLayer::~MenuLayer()
{
    if (background_) {
        background_->release();
        background_ = nullptr;
    }
    if (contentLayout_) {
        contentLayout_->release();
        contentLayout_ = nullptr;
    }
    if (scrollView_) {
        scrollView_->release();
        scrollView_ = nullptr;
    }
}

bool MenuLayer::init()
{
    if (!kite::Layer::init()) {
        return false;
    }
    setCascadeOpacityEnabled(true);
    // A part that already exists is kept, so a second init does not add it twice. When a later
    // part fails, the earlier ones stay for the destructor to release.
    if (!background_) {
        background_ = kite::ui::ImageView::create("MenuBackground.png", kLocal);
        if (!background_) {
            return false;
        }
        background_->retain();
        background_->setScale9Enabled(true);
        // Added before the scroll view so that it is drawn beneath it.
        addChild(background_);
    }
    if (!scrollView_) {
        scrollView_ = kite::ui::ScrollView::create();
        if (!scrollView_) {
            return false;
        }
        scrollView_->retain();
        scrollView_->setDirection(kite::ui::ScrollView::Direction::VERTICAL);
        scrollView_->setBounceEnabled(true);
        scrollView_->setCascadeOpacityEnabled(true);
        scrollView_->setClippingType(Layout::ClippingType::SCISSOR);
        addChild(scrollView_);
    }
    if (!contentLayout_) {
        contentLayout_ = Layout::create();
        if (!contentLayout_) {
            return false;
        }
        contentLayout_->retain();
        contentLayout_->setLayoutType(Layout::Type::VERTICAL);
        contentLayout_->setTouchEnabled(false);
        contentLayout_->setCascadeOpacityEnabled(true);
        scrollView_->addChild(contentLayout_);
    }
    // Both flags start raised, so the first visit fills the menu and lays it out.
    layoutDirty_ = true;
    contentDirty_ = true;
    return true;
}

void MenuLayer::enterMenus()
{
    // The dialogs of an earlier stay let go of it then; they stay let go.
    if (isClosing()) {
        // A new object rather than a cleared flag: whoever still holds the old Presence goes on
        // seeing it as closing.
        presence_ = std::make_shared<Presence>();
    }
}

void MenuLayer::beginClosing()
{
    // The flag goes up before willClose, so a call that comes back here from inside it does
    // nothing, and willClose runs once for each stay.
    if (presence_ && !presence_->closing) {
        presence_->closing = true;
        willClose();
    }
}

void MenuLayer::setContentSize(const Size& size)
{
    kite::Layer::setContentSize(size);
    // Rows, scroll view and background are placed from this size, so a new one needs a new layout.
    setNeedsLayout();
}

void MenuLayer::setNeedsContentUpdate()
{
    // The work itself is done in visit, so a frame is asked for along with the flag.
    contentDirty_ = true;
    kite::Director::setNeedsDraw();
}

void MenuLayer::setNeedsLayout()
{
    layoutDirty_ = true;
    kite::Director::setNeedsDraw();
}

void MenuLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    // Taken before the flags are cleared, as the titles need fitting after either kind of change.
    const bool changed = contentDirty_ || layoutDirty_;
    if (contentDirty_) {
        // Cleared before the call, so that a request made during updateContent is kept for the
        // next visit. Content comes before layout because it may change what has to be laid out.
        contentDirty_ = false;
        refreshingContent_ = true;
        updateContent();
        refreshingContent_ = false;
    }
    if (layoutDirty_) {
        layoutDirty_ = false;
        layoutContent();
    }
    if (changed) {
        // Has to follow the layout, which sets the buttons back to their full title size.
        fitButtonTitles();
    }
    kite::Layer::visit(renderer, parentTransform, parentFlags);
}

float MenuLayer::getMenuWidth() const { return menuWidthForClass(deviceClass()); }

void MenuLayer::setFontSize(float size)
{
    // An equal value costs no layout. The flag raised here is acted on by the next visit or by
    // getContentHeight, whichever comes first.
    if (size != fontSize_) {
        fontSize_ = size;
        layoutDirty_ = true;
    }
}

void MenuLayer::setMargin(const Margin& margin)
{
    if (!margin.equals(margin_)) {
        margin_ = margin;
        layoutDirty_ = true;
    }
}

void MenuLayer::setItemSpacing(float spacing)
{
    if (spacing != itemSpacing_) {
        itemSpacing_ = spacing;
        layoutDirty_ = true;
    }
}

void MenuLayer::setSectionSpacing(float spacing)
{
    if (spacing != sectionSpacing_) {
        sectionSpacing_ = spacing;
        layoutDirty_ = true;
    }
}

void MenuLayer::addContent(kite::Node* item)
{
    if (contentLayout_ && item) {
        // Does not flag the layout: an item added to a menu already laid out gets its fonts and
        // gaps at the next layout.
        contentLayout_->addChild(item);
    }
}

void MenuLayer::removeAllContent()
{
    if (contentLayout_) {
        contentLayout_->removeAllChildrenWithCleanup(true);
    }
}

kite::Vector<kite::Node*> MenuLayer::getContentItems() const
{
    // A copy of the list, so a caller can loop over it while the children change.
    kite::Vector<kite::Node*> items;
    if (contentLayout_) {
        for (kite::Node* child : contentLayout_->getChildren()) {
            items.pushBack(child);
        }
    }
    return items;
}

void MenuLayer::setScrollFeedbackEnabled(bool enabled)
{
    if (scrollView_) {
        // layoutContent sets both again from whether the content overflows, so a choice made here
        // holds until the next layout.
        scrollView_->setBounceEnabled(enabled);
        scrollView_->setScrollBarEnabled(enabled);
    }
}

float MenuLayer::getContentHeight()
{
    // Fonts and gaps must be applied before measuring, so a waiting layout is run now. A waiting
    // content update is not: the rows have to be there already. Rows measuring 280 with margins of
    // 5 above and below give 290.
    if (layoutDirty_) {
        layoutDirty_ = false;
        layoutContent();
    }
    const float measured = contentLayout_ ? measureLayout(contentLayout_).height : 0.0f;
    return measured + margin_.top + margin_.bottom;
}

Size MenuLayer::measureLayout(Layout* layout)
{
    if (!layout) {
        return Size::ZERO;
    }
    const Layout::Type type = layout->getLayoutType();
    // Other layout types do not place their children in a line, so there is no sum to take and
    // they count as zero.
    if (type != Layout::Type::VERTICAL && type != Layout::Type::HORIZONTAL) {
        return Size::ZERO;
    }
    const kite::Vector<kite::Node*> children(layout->getChildren());
    Size total;
    for (kite::Node* child : children) {
        auto* nested = dynamic_cast<Layout*>(child);
        // A nested layout is measured from its children, as its own content size may be out of
        // date.
        Size size = nested ? measureLayout(nested) : child->getContentSize();
        if (LinearLayoutParameter* parameter = linearParameterOf(child)) {
            const Margin& m = parameter->getMargin();
            size.width += m.left + m.right;
            size.height += m.top + m.bottom;
        }
        // Sizes add up along the layout's direction and the largest counts across it. A column of
        // 100 by 30 with a bottom margin of 6, then 120 by 30, measures 120 by 66.
        if (type == Layout::Type::VERTICAL) {
            total.height += size.height;
            total.width = std::max(total.width, size.width);
        } else {
            total.width += size.width;
            total.height = std::max(total.height, size.height);
        }
    }
    return total;
}

void MenuLayer::layoutContent()
{
    if (!scrollView_ || !contentLayout_) {
        return;
    }
    const Size size = getContentSize();
    // What the margins leave: a menu 240 by 300 with margins of 5 has a view of 230 by 290, placed
    // at 5, 5.
    scrollView_->setContentSize(
        Size(size.width - margin_.left - margin_.right, size.height - margin_.top - margin_.bottom));
    scrollView_->setPosition(Vec2(margin_.left, margin_.bottom));

    const kite::Vector<kite::Node*> items = getContentItems();
    for (ssize_t i = 0; i < items.size(); ++i) {
        kite::Node* item = items.at(i);
        if (auto* row = dynamic_cast<Layout*>(item)) {
            // Comes before the measuring, because it changes the fonts and margins that the row's
            // size is made of.
            applyItemSpacing(row);
            row->setContentSize(measureLayout(row));
            // Its widgets may have new sizes in a row of the same size, which
            // alone would leave them where the old sizes put them.
            row->forceDoLayout();
        }
        if (LinearLayoutParameter* parameter = linearParameterOf(item)) {
            const bool last = i + 1 == items.size();
            // The section gap goes below each item but the last, so the panel does not end in an
            // empty strip.
            parameter->setMargin(last ? Margin() : Margin(0.0f, 0.0f, 0.0f, sectionSpacing_));
        }
    }

    contentLayout_->forceDoLayout();
    contentLayout_->setAnchorPoint(Vec2(0.0f, 1.0f));
    const Size content = measureLayout(contentLayout_);
    contentLayout_->setContentSize(content);
    const Size view = scrollView_->getContentSize();
    // The column hangs by its top left corner from the top of the scrolled area. In a view 290
    // high, content of 200 is placed at 290 and leaves its free room below; content of 400 is
    // placed at 400.
    contentLayout_->setPosition(Vec2(0.0f, std::max(view.height, content.height)));
    scrollView_->setInnerContainerSize(content);

    // Content that fits neither bounces nor shows a bar.
    const bool scrolls = view.height < scrollView_->getInnerContainerSize().height;
    scrollView_->setBounceEnabled(scrolls);
    scrollView_->setScrollBarEnabled(scrolls);
    if (scrolls) {
        // Shown while the menu is open, not only while it moves: a panel
        // cut at a row's middle says so that more lies below. It lies over
        // the rows' right edges, so it is opaque and light enough to read as
        // a bar, not as a button's border.
        scrollView_->setScrollBarAutoHideEnabled(false);
        scrollView_->setScrollBarWidth(3.0f);
        scrollView_->setScrollBarPositionFromCornerForVertical(Vec2(2.0f, 8.0f));
        scrollView_->setScrollBarColor(kite::Color3B(224, 224, 224));
        scrollView_->setScrollBarOpacity(255);
    }

    if (background_) {
        background_->setContentSize(size);
        background_->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    }
}

void MenuLayer::fitButtonTitles()
{
    for (kite::Node* item : getContentItems()) {
        auto* row = dynamic_cast<Layout*>(item);
        if (!row) {
            continue;
        }
        for (kite::Node* child : row->getChildren()) {
            if (auto* button = dynamic_cast<Button*>(child)) {
                // The size kept on the button, not its present one, so a title shrunk earlier can
                // grow again when there is room.
                const float full = fullTitleSize(button, fontSize_);
                // Half the font size stays free beside the title: a button 90 wide at size 16
                // leaves it 82. A button still as wide as fitButtonToTitle made it has a whole
                // font size to spare, so its title is not shrunk.
                fitTitleInside(button, button->getContentSize().width - full / 2.0f, full);
            }
        }
    }
}

void MenuLayer::fitTitleInside(Button* button, float width, float fontSize)
{
    if (!button || !button->getTitleRenderer()) {
        return;
    }
    // Kept and put back at the end, so that changing the title's size does not change the
    // button's.
    const Size size = button->getContentSize();
    float fitted = fontSize;
    button->setTitleFontSize(fitted);
    // A smaller size is not exactly proportionally narrower: measure again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const float title = titleSize(button).width;
        if (title <= width || title <= 0.0f || width <= 0.0f) {
            break;
        }
        // Scaled by the overshoot and rounded down to a quarter: a title 100 wide at size 16 with
        // room for 82 comes to 13.12 and is set at 13. After four tries the last size stands.
        fitted = std::floor(fitted * width / title * 4.0f) / 4.0f;
        button->setTitleFontSize(fitted);
    }
    button->setContentSize(size);
}

void MenuLayer::applyItemSpacing(Layout* row)
{
    if (!row) {
        return;
    }
    // The gap goes below a widget in a column and to its right in a row.
    const Margin gap = row->getLayoutType() == Layout::Type::VERTICAL ? Margin(0.0f, 0.0f, 0.0f, itemSpacing_)
                                                                      : Margin(0.0f, 0.0f, itemSpacing_, 0.0f);
    const kite::Vector<kite::Node*> children(row->getChildren());
    for (ssize_t i = 0; i < children.size(); ++i) {
        if (LinearLayoutParameter* parameter = linearParameterOf(children.at(i))) {
            // The last widget gets no gap, so the row measures no wider or taller than its widgets
            // need.
            parameter->setMargin(i + 1 == children.size() ? Margin() : gap);
        }
    }
    for (kite::Node* child : children) {
        applyFontSize(child, true);
    }
}

void MenuLayer::applyFontSize(kite::Node* node, bool padded)
{
    if (auto* button = dynamic_cast<Button*>(node)) {
        // This sets the button's size anew as well, so a width from setWidgetWidth lasts only if
        // it is given after this step of the layout.
        fitButtonToTitle(button, padded, fontSize_);
    } else if (auto* text = dynamic_cast<kite::ui::Text*>(node)) {
        if (text->getFontSize() != fontSize_) {
            text->setFontSize(fontSize_);
        }
    } else if (auto* box = dynamic_cast<kite::ui::EditBox*>(node)) {
        // Edit boxes take whole sizes, so the fraction is dropped: 16.5 becomes 16.
        box->setFontSize(static_cast<int>(fontSize_));
        box->setPlaceholderFontSize(static_cast<int>(fontSize_));
    }
}

void MenuLayer::setWidgetDisabled(Widget* widget, bool disabled)
{
    if (!widget) {
        return;
    }
    widget->setBright(!disabled);
    widget->setEnabled(!disabled);
    // White leaves the widget's images in their own colours.
    widget->setColor(disabled ? kTitleDisabled : kite::Color3B::WHITE);
}

Layout* MenuLayer::createHorizontalLayout()
{
    Layout* layout = Layout::create();
    if (layout) {
        layout->setLayoutType(Layout::Type::HORIZONTAL);
        // Without this the row's widgets would not fade with the menu.
        layout->setCascadeOpacityEnabled(true);
    }
    return layout;
}

Button* MenuLayer::createButton(const std::string& title, float fontSize)
{
    return styledButton(title, {"ButtonUnselected.png", "ButtonSelected.png", "ButtonDisabled.png"}, fontSize);
}

Button* MenuLayer::createSegmentButton(const std::string& title, int position, float fontSize)
{
    // Null for a position outside 0 to 3, so a caller must check what it gets.
    if (position < 0 || position >= static_cast<int>(kSegmentImages.size())) {
        return nullptr;
    }
    return styledButton(title, kSegmentImages[static_cast<size_t>(position)], fontSize);
}

void MenuLayer::setSegmentPosition(Button* button, int position)
{
    if (!button || position < 0 || position >= static_cast<int>(kSegmentImages.size())) {
        return;
    }
    // Loading other images can change the button's size, so it is kept and put back once the
    // stretching is on again. A position out of range leaves the button as it was.
    const Size size = button->getContentSize();
    const SegmentImages& images = kSegmentImages[static_cast<size_t>(position)];
    button->setScale9Enabled(false);
    button->loadTextures(images.normal, images.selected, images.disabled, kLocal);
    button->setScale9Enabled(true);
    button->setContentSize(size);
}

kite::ui::Text* MenuLayer::createLabel(const std::string& text, float fontSize)
{
    kite::ui::Text* label = kite::ui::Text::create(text, boldFontPath, fontSize);
    if (label) {
        label->setCascadeOpacityEnabled(true);
        giveLinearParameter(label);
    }
    return label;
}

kite::ui::EditBox* MenuLayer::createEditBox(const std::string& text, const std::string& placeholder, float fontSize)
{
    kite::ui::EditBox* box = kite::ui::EditBox::create(Size(fontSize, fontSize + 5.0f), "sliderwhite.png", kLocal);
    if (!box) {
        return nullptr;
    }
    box->setText(text.c_str());
    box->setPlaceHolder(placeholder.c_str());
    const int size = static_cast<int>(fontSize);
    box->setPlaceholderFont(boldFontPath, size);
    box->setPlaceholderFontColor(kite::Color3B(166, 166, 166));
    box->setFont(boldFontPath, size);
    box->setFontColor(kite::Color4B(0, 0, 0, 255));
    giveLinearParameter(box);
    // A small starting size, the font's size wider and 5 higher than the box was made; the menu
    // that uses it gives it its real width.
    box->setContentSize(box->getContentSize() + Size(fontSize, 5.0f));
    return box;
}

kite::ui::Slider* MenuLayer::createSlider()
{
    kite::ui::Slider* slider = kite::ui::Slider::create("sliderwhite.png", "balldarkblue.png", kLocal);
    if (!slider) {
        return nullptr;
    }
    slider->loadProgressBarTexture("sliderlightblue.png", kLocal);
    // The bar image's own height, read before stretching is turned on, so that the slider is
    // stretched in width alone.
    const float barHeight = slider->getVirtualRendererSize().height;
    slider->setScale9Enabled(true);
    slider->setCascadeOpacityEnabled(true);
    // Makes the slider use the size set next instead of taking its image's.
    slider->ignoreContentAdaptWithSize(false);
    slider->setContentSize(Size(100.0f, barHeight));
    slider->setPercent(50);
    giveLinearParameter(slider);
    return slider;
}

void MenuLayer::fitButtonToTitle(Button* button, bool padded, float fontSize)
{
    if (!button) {
        return;
    }
    button->setTitleFontSize(fontSize);
    // The size becomes the new upper limit for fitTitleInside.
    keepFullTitleSize(button, fontSize);
    const float extra = padded ? buttonExtraHeightForClass(deviceClass()) : 0.0f;
    // On class 2 a title 80 by 22 at size 18 gives 98 by 34 when padded and 98 by 22 when not.
    button->setContentSize(titleSize(button) + Size(fontSize, extra));
}

void MenuLayer::setButtonSelected(Button* button, bool selected)
{
    if (!button) {
        return;
    }
    // Also brings a disabled button back to use, whichever way it is then selected.
    button->setBright(true);
    button->setEnabled(true);
    button->setBrightStyle(selected ? Widget::BrightStyle::HIGHLIGHT : Widget::BrightStyle::NORMAL);
    button->setTitleColor(selected ? kTitleSelected : kTitleNormal);
}

void MenuLayer::setSegmentSelected(Button* button, bool selected) { setButtonSelected(button, selected); }

void MenuLayer::disableButton(Button* button)
{
    if (!button) {
        return;
    }
    // Has to come first: it takes off the highlight but also enables the button, and would undo
    // the lines below if it came after them.
    setButtonSelected(button, false);
    button->setBright(false);
    button->setEnabled(false);
    button->setBrightStyle(Widget::BrightStyle::NORMAL);
    button->setTitleColor(kTitleDisabled);
}

void MenuLayer::setWidgetWidth(Widget* widget, float width)
{
    if (widget) {
        // The height is kept. For a button in a row, the next applyItemSpacing fits the width to
        // the title again.
        widget->setContentSize(Size(width, widget->getContentSize().height));
    }
}
