/*
 * Shows a modal question over the running scene and reports the chosen button once. init stores
 * the texts and sets up input; show measures the labels, works out the panel's size, builds the
 * children and starts the fade in. A touch on a button, or a key mapped by buttonForKey, ends in
 * dismiss, which tells the delegate first and then fades the alert out and detaches it. Once
 * built, the spotlight, background and content are found again by tag, so a part whose image could
 * not be made is simply skipped.
 */
#include "ui/dialogs/AlertViewLayer.h"

#include "2d/FadeActions.h"
#include "2d/InstantActions.h"
#include "2d/Label.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/Sequence.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "services/AppFiles.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/WidgetCallbacks.h"

#include <algorithm>
#include <array>
#include <cmath>

using kite::Size;
using kite::Vec2;
using kite::ui::Button;
using kite::ui::Widget;

namespace {

// About half of 255. init creates the layer with it, and show starts from 0 and fades back up to
// it.
constexpr float kDimAlpha = 127.0f;
constexpr float kDimFade = 0.125f;
constexpr float kPanelFade = 0.35f;

// The width is fixed and the height follows the wrapped text, so the content height read
// afterwards is what show builds its layout on. The result may be null, and show then lays out the
// panel as if that text were empty.
kite::Label* wrappedLabel(const std::string& text, const char* font, float size, float width)
{
    kite::Label* label = kite::Label::createWithTTF(text, font, size, Size(width, 0.0f), kite::TextHAlignment::CENTER,
                                                    kite::TextVAlignment::TOP);
    if (label) {
        label->setOverflow(kite::Label::Overflow::RESIZE_HEIGHT);
        label->setCascadeOpacityEnabled(true);
    }
    return label;
}

} // namespace

// The values are positional and follow the field order of Metrics: width, four margins, three font
// sizes, three gaps, row height. Reordering the fields would shift them without an error, since
// all are floats. Classes 0 to 2 scale the width with the visible area; the others get a fixed
// 384, which leaves 384 - 15 - 15 = 354 for the content.
AlertViewLayer::Metrics AlertViewLayer::metricsForClass(int deviceClass)
{
    const float visibleWidth = kite::Director::getInstance()->getVisibleSize().width;
    switch (deviceClass) {
    case 0:
        return {visibleWidth * 0.5f, 15, 10, 15, 10, 16, 16, 14, 5, 10, 8, 30};
    case 1:
        return {visibleWidth * 0.4f, 15, 10, 15, 10, 14, 14, 11, 10, 10, 5, 32};
    case 2:
        return {visibleWidth * 0.3f, 15, 10, 15, 15, 18, 16, 16, 8, 8, 4, 32};
    default:
        return {384.0f, 15, 10, 15, 15, 18, 16, 16, 8, 8, 4, 32};
    }
}

// No buttons give 0 rows, one or two give 1, three give 2 and four give 3. A negative count is
// treated as 0.
int AlertViewLayer::buttonRows(int buttonCount)
{
    return buttonCount <= 1 ? std::max(buttonCount, 0) : buttonCount - 1;
}

AlertViewLayer* AlertViewLayer::create(const std::string& title, const std::string& message,
                                       const std::string& cancelButtonTitle,
                                       const std::vector<std::string>& otherButtonTitles)
{
    return createNode<AlertViewLayer>(title, message, cancelButtonTitle, otherButtonTitles);
}

bool AlertViewLayer::init(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
                          const std::vector<std::string>& otherButtonTitles)
{
    if (!initWithColor(kite::Color4B(0, 0, 0, static_cast<uint8_t>(kDimAlpha)))) {
        return false;
    }
    title_ = title;
    message_ = message;
    cancelButtonTitle_ = cancelButtonTitle;
    otherButtonTitles_ = otherButtonTitles;
    auto* listener = kite::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](kite::Touch*, kite::Event*) { return true; };
    getEventDispatcher()->addEventListenerForNode(listener, this);
    // A key goes through the same dismiss as a press, so the delegate gets the same index either
    // way. A key that maps to no button leaves the alert up.
    holdKeysAndWheel(this, [this](DialogKey key) {
        if (const int button = buttonForKey(key); button != kNoButton) {
            dismiss(button);
        }
    });
    return true;
}

// With a cancel title and two others, confirm gives 0 and cancel gives -1. With two others, no
// cancel title and an escape index of 1, cancel gives 1; without that index it gives kNoButton,
// since neither button is a clear way out.
int AlertViewLayer::buttonForKey(DialogKey key) const
{
    const bool hasCancel = !cancelButtonTitle_.empty();
    const auto others = static_cast<int>(otherButtonTitles_.size());
    switch (key) {
    case DialogKey::confirm:
        return others > 0 ? 0 : hasCancel ? kCancelIndex : kNoButton;
    case DialogKey::cancel:
        if (hasCancel) {
            return kCancelIndex;
        }
        // An index that was never set is kNoButton, -2, and fails this range test, as does one
        // beyond the given titles.
        if (escapeIndex_ >= 0 && escapeIndex_ < others) {
            return escapeIndex_;
        }
        return others == 1 ? 0 : kNoButton;
    case DialogKey::none:
        break;
    }
    return kNoButton;
}

void AlertViewLayer::show()
{
    if (shown_ || getParent() || delegate_.isLeaving()) {
        return;
    }
    kite::Director* director = kite::Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    const Metrics m = metricsForClass(AppState::getInstance()->displayClass);
    const float inner = m.panelWidth - m.marginLeft - m.marginRight;
    kite::Scene* scene = director->getRunningScene();
    // shown_ is still false here, so a call made before there is a running scene does not use up
    // the alert's one showing.
    if (!scene) {
        return;
    }
    shown_ = true;

    kite::Label* title = title_.empty() ? nullptr : wrappedLabel(title_, boldFontPath, m.titleFontSize, inner);
    kite::Label* message =
        message_.empty() ? nullptr : wrappedLabel(message_, regularFontPath, m.messageFontSize, inner);

    // The cancel button goes in first and so takes the left place of the first row. Position and
    // tag are separate: if a button cannot be made the later ones move up, but their tags keep the
    // index the delegate expects.
    std::vector<Button*> buttons;
    auto addButton = [&](const std::string& text, const char* normal, const char* pressed, int tag) {
        Button* button = Button::create(normal, pressed, "", Widget::TextureResType::FILE);
        if (!button) {
            return;
        }
        button->setScale9Enabled(true);
        button->setTitleText(text);
        button->setTitleFontName(regularFontPath);
        button->setTitleFontSize(m.buttonFontSize);
        button->setTitleColor(kite::Color3B::WHITE);
        button->setCascadeOpacityEnabled(true);
        button->setTag(tag);
        button->addTouchEventListener([this](kite::Ref* sender, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED) {
                dismiss(static_cast<Button*>(sender)->getTag());
            }
        });
        buttons.push_back(button);
    };
    if (!cancelButtonTitle_.empty()) {
        addButton(cancelButtonTitle_, "ButtonUnselected.png", "ButtonSelected.png", kCancelIndex);
    }
    for (size_t i = 0; i < otherButtonTitles_.size(); ++i) {
        addButton(otherButtonTitles_[i], "AlertButtonUnselected.png", "AlertButtonSelected.png", static_cast<int>(i));
    }

    // Counts the buttons that were made, not the titles, so a missing one leaves no empty row.
    const int rows = buttonRows(static_cast<int>(buttons.size()));
    const float titleHeight = title ? title->getContentSize().height : 0.0f;
    const float messageHeight = message ? message->getContentSize().height : 0.0f;
    // Gaps are added only between parts that exist. With the default metrics, a title of 22, a
    // message of 40 and two buttons give 22 + 40 + 32 = 94, plus 8 below the title and 8 below the
    // message: 110.
    float height = titleHeight + messageHeight + rows * m.rowHeight;
    if (title && (message || rows > 0)) {
        height += m.titleGap;
    }
    if (message && rows > 0) {
        height += m.messageGap;
    }
    if (rows > 0) {
        height += (rows - 1) * m.buttonGap;
    }
    float viewport = messageHeight;
    const float available = visible.height - m.marginTop - m.marginBottom;
    // Only the message gives way when the panel is too tall; title and buttons keep their size. In
    // a visible height of 600 the default margins leave 575, so a message of 700 in a content
    // height of 770 is 195 too much and scrolls in a viewport of 505.
    if (message && height > available) {
        viewport = std::max(0.0f, messageHeight - (height - available));
        height = available;
    }

    const Size panel(m.marginLeft + inner + m.marginRight, m.marginTop + height + m.marginBottom);
    const Vec2 centre(origin.x + visible.width / 2.0f, origin.y + visible.height / 2.0f);

    if (auto* spotlight = kite::ui::ImageView::create("AlertViewSpotlight.png", Widget::TextureResType::FILE)) {
        // The side is 1.25 times the panel's diagonal, so the square reaches past the corners
        // whatever the panel's shape: a panel of 384 by 135 has a diagonal of about 407 and gets a
        // side of about 509.
        const float side = 1.25f * std::sqrt(panel.width * panel.width + panel.height * panel.height);
        spotlight->ignoreContentAdaptWithSize(false);
        spotlight->setContentSize(Size(side, side));
        spotlight->setAnchorPoint(Vec2(0.5f, 0.5f));
        spotlight->setPosition(centre);
        spotlight->setOpacity(0);
        spotlight->setCascadeOpacityEnabled(true);
        addChild(spotlight, 0, kSpotlightTag);
    }
    if (auto* background = kite::ui::ImageView::create("AlertViewBackground.png", Widget::TextureResType::FILE)) {
        background->setScale9Enabled(true);
        background->setAnchorPoint(Vec2(0.5f, 0.5f));
        background->setContentSize(panel);
        background->setPosition(centre);
        background->setOpacity(0);
        background->setCascadeOpacityEnabled(true);
        addChild(background, 0, kBackgroundTag);
    }
    kite::Layer* content = kite::Layer::create();
    content->setContentSize(Size(inner, height));
    content->setIgnoreAnchorPointForPosition(false);
    content->setAnchorPoint(Vec2(0.5f, 0.5f));
    content->setPosition(centre);
    content->setCascadeOpacityEnabled(true);
    // The three parts share z order 0, so the order of adding decides: content over background,
    // background over spotlight.
    addChild(content, 0, kContentTag);

    // y is the top edge of the next item and runs down from the top of the content. In the example
    // of height 110 the title starts at 110, the message at 80 and the button row at 32, which
    // ends exactly at 0.
    float y = height;
    if (title) {
        title->setAnchorPoint(Vec2(0.5f, 1.0f));
        title->setPosition(Vec2(inner / 2.0f, y));
        content->addChild(title);
        y -= titleHeight + m.titleGap;
    }
    if (message) {
        kite::ui::ScrollView* scroll = kite::ui::ScrollView::create();
        scroll->setDirection(kite::ui::ScrollView::Direction::VERTICAL);
        scroll->setContentSize(Size(inner, viewport));
        // The scroll view is placed by its lower left corner, the labels and buttons by their top
        // edge, hence the subtraction.
        scroll->setPosition(Vec2(0.0f, y - viewport));
        scroll->setClippingType(kite::ui::Layout::ClippingType::SCISSOR);
        scroll->setCascadeOpacityEnabled(true);
        scroll->setInnerContainerSize(Size(inner, messageHeight));
        // Bounce and the scroll bar appear only when part of the message is out of sight.
        const bool scrolls = viewport < messageHeight;
        scroll->setBounceEnabled(scrolls);
        scroll->setScrollBarEnabled(scrolls);
        if (scrolls) {
            scroll->setScrollBarWidth(2.0f);
            scroll->setScrollBarPositionFromCornerForVertical(Vec2(2.0f, 8.0f));
            scroll->setScrollBarColor(kite::Color3B(192, 192, 192));
        }
        message->setAnchorPoint(Vec2::ZERO);
        message->setPosition(Vec2::ZERO);
        scroll->addChild(message);
        content->addChild(scroll);
        y -= m.messageGap + viewport;
    }
    // For an inner width of 354 and a gap of 4 each half is 175; the second button starts at 179
    // and ends at 354, flush with the right edge.
    const float half = (inner - m.buttonGap) / 2.0f;
    for (size_t k = 0; k < buttons.size(); ++k) {
        Button* button = buttons[k];
        // Both cases cover the whole row: the cancel button is placed by its left edge, another
        // button by its middle.
        if (buttons.size() == 1) {
            const bool cancel = button->getTag() == kCancelIndex;
            button->setAnchorPoint(cancel ? Vec2(0.0f, 1.0f) : Vec2(0.5f, 1.0f));
            button->setPosition(Vec2(cancel ? 0.0f : inner / 2.0f, y));
            button->setContentSize(Size(inner, m.rowHeight));
        } else if (k < 2) {
            button->setAnchorPoint(Vec2(0.0f, 1.0f));
            button->setPosition(Vec2(k == 0 ? 0.0f : (inner + m.buttonGap) / 2.0f, y));
            button->setContentSize(Size(half, m.rowHeight));
            // y moves down only after the second button, so that the first two share a row; each
            // later button then takes a row of its own.
            if (k == 1) {
                y -= m.rowHeight + m.buttonGap;
            }
        } else {
            button->setAnchorPoint(Vec2(0.5f, 1.0f));
            button->setPosition(Vec2(inner / 2.0f, y));
            button->setContentSize(Size(inner, m.rowHeight));
            y -= m.rowHeight + m.buttonGap;
        }
        content->addChild(button);
    }

    setLocalZOrder(kZOrder);
    // Everything starts transparent before it joins the scene, so the alert is not seen at full
    // strength before the fades begin. The layer and its parts need separate actions because they
    // end at different opacities, 127 and 255.
    setOpacity(0);
    content->setOpacity(0);
    scene->addChild(this, kZOrder);
    runAction(kite::FadeTo::create(kDimFade, static_cast<uint8_t>(kDimAlpha)));
    for (int tag : {kContentTag, kSpotlightTag, kBackgroundTag}) {
        if (kite::Node* child = getChildByTag(tag)) {
            child->runAction(kite::FadeTo::create(kPanelFade, 255));
        }
    }
}

// Moves the parts without measuring again: panel size, text wrapping and fonts stay as show chose
// them. Before show there are no tagged children and only the layer's size changes.
void AlertViewLayer::fitToWindow()
{
    const kite::Director* director = kite::Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    setContentSize(director->getWinSize());
    const Vec2 centre(origin.x + visible.width / 2.0f, origin.y + visible.height / 2.0f);
    for (int tag : {kContentTag, kSpotlightTag, kBackgroundTag}) {
        if (kite::Node* child = getChildByTag(tag)) {
            child->setPosition(centre);
        }
    }
}

void AlertViewLayer::dismiss(int buttonIndex)
{
    if (dismissed_) {
        return;
    }
    // Set before the delegate is told, so a delegate that calls dismiss from its callback returns
    // at once instead of being told again.
    dismissed_ = true;
    // The delegate may take the alert out of the scene, which could drop its last reference; this
    // one keeps it alive to the end of the function.
    kite::ui::RetainedDuring keep(this);
    // With no delegate, or one whose menu has gone, the alert still fades out and removes itself.
    if (AlertViewDelegate* delegate = delegate_.get()) {
        delegate->alertViewButtonClicked(this, buttonIndex);
    }
    for (int tag : {kContentTag, kSpotlightTag, kBackgroundTag}) {
        if (kite::Node* child = getChildByTag(tag)) {
            child->runAction(kite::FadeOut::create(kPanelFade));
        }
    }
    // The layer's fade lasts as long as those of its parts, so the removal that follows does not
    // cut them short.
    runAction(kite::Sequence::createWithTwoActions(
        kite::FadeOut::create(kPanelFade), kite::CallFunc::create([this] { removeFromParentAndCleanup(true); })));
}
