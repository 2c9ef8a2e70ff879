/*
 * Builds the child nodes of a row and holds a reference of its own to them beside the one the cell
 * takes as parent. init makes the bottom line and the elements; a font change makes the elements
 * anew with placeholder text, so the font has to be set before a row is filled and laid out.
 * setCellSize belongs before setColumnSeparators, which takes the height of its lines from the
 * cell. An element that can't be created stays null, and users of the getters must check for that.
 */
#include "ui/accesspoints/SSIDTableViewCell.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "platform/GLView.h"
#include "services/AppFiles.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"

namespace {

// An image stretched to a size of its own rather than its texture's.
kite::ui::ImageView* sizedLine(const char* file, const kite::Size& size, const kite::Vec2& anchor)
{
    kite::ui::ImageView* line = kite::ui::ImageView::create(file, kite::ui::Widget::TextureResType::FILE);
    if (!line)
        return nullptr;
    line->setScale9Enabled(false);
    // Without this the widget would keep to its texture's size and the size set next would not
    // hold.
    line->ignoreContentAdaptWithSize(false);
    line->setContentSize(size);
    line->setAnchorPoint(anchor);
    return line;
}

// Adds a made element as a child and keeps it; null stays null.
template <typename T>
T* adopt(kite::Node& cell, T* element)
{
    if (element) {
        element->retain();
        cell.addChild(element);
    }
    return element;
}

// Takes the pointer by reference so that the member itself ends up null and a second call does
// nothing. The cell's own reference keeps the element alive through removeChild and is given up
// last.
template <typename T>
void drop(kite::Node& cell, T*& element)
{
    if (!element)
        return;
    cell.removeChild(element, true);
    kite::releaseAndClear(element);
}

} // namespace

SSIDTableViewCell* SSIDTableViewCell::create() { return createNode<SSIDTableViewCell>(); }

SSIDTableViewCell::~SSIDTableViewCell()
{
    kite::releaseAndClear(bottomLine_);
    releaseElements();
    releaseSeparators();
    kite::releaseAndClear(background_);
}

// A window 1000 high with a retina factor of 2 has 2000 pixels; at a visible height of 1000 the
// result is 0.5, so a line of 2 * 0.5 = 1 point covers two pixels. Without a view, or with a
// height of zero, the scale is 1, which also avoids a division by zero.
float SSIDTableViewCell::displayScale()
{
    const kite::Director* director = kite::Director::getInstance();
    const kite::GLView* view = director->getOpenGLView();
    if (!view)
        return 1.0f;
    const float pixels = view->getFrameSize().height * static_cast<float>(view->getRetinaFactor());
    return pixels > 0.0f ? director->getVisibleSize().height / pixels : 1.0f;
}

bool SSIDTableViewCell::init()
{
    if (!kite::Node::init())
        return false;
    bottomLine_ =
        adopt(*this, sizedLine("LineBar-grey.png", {getContentSize().width, 2.0f * displayScale()}, kite::Vec2::ZERO));
    if (bottomLine_)
        bottomLine_->setPosition(kite::Vec2::ZERO);
    // The font has to be in place before rebuildElements, whose labels are made from these two
    // fields.
    fontSize_ = defaultFontSize;
    fontFile_ = regularFontPath;
    rebuildElements();
    return true;
}

// Entries can be null where an element could not be made. The pointers hold only until the next
// rebuild.
std::vector<kite::Node*> SSIDTableViewCell::elements() const
{
    return {lockIcon_,  securityLabel_, modeLabel_,    ssidLabel_,      signalBar_,
            rssiLabel_, bssidLabel_,    channelLabel_, frequencyLabel_, countLabel_};
}

void SSIDTableViewCell::releaseElements()
{
    drop(*this, lockIcon_);
    drop(*this, securityLabel_);
    drop(*this, modeLabel_);
    drop(*this, ssidLabel_);
    drop(*this, signalBar_);
    drop(*this, rssiLabel_);
    drop(*this, bssidLabel_);
    drop(*this, channelLabel_);
    drop(*this, frequencyLabel_);
    drop(*this, countLabel_);
}

// Drops the old elements first, so pointers taken from the getters earlier are stale afterwards,
// and texts, positions and opacities are back at their starting values. The labels start
// transparent except for the security one.
void SSIDTableViewCell::rebuildElements()
{
    releaseElements();
    const auto label = [this](const char* text, bool hidden) {
        kite::Label* made = adopt(*this, kite::Label::createWithTTF(text, fontFile_, fontSize_));
        if (made && hidden)
            made->setOpacity(0);
        return made;
    };
    lockIcon_ = adopt(*this, kite::ui::ImageView::create("WifiIcon_lock.png", kite::ui::Widget::TextureResType::FILE));
    if (lockIcon_)
        lockIcon_->setAnchorPoint(kite::Vec2::ZERO);
    securityLabel_ = label("OPEN", false);
    modeLabel_ = label("g", true);
    ssidLabel_ = label("ssid", true);
    signalBar_ = adopt(*this, kite::ui::LoadingBar::create("sliderwhite.png", 0.0f));
    if (signalBar_) {
        signalBar_->setName("LoadingBar");
        signalBar_->setPercent(50.0f);
        signalBar_->setOpacity(255);
        signalBar_->setScale9Enabled(true);
        // The bar gets a height of its own while its width stays that of the texture; the size
        // would not hold if the widget still followed its texture.
        signalBar_->ignoreContentAdaptWithSize(false);
        signalBar_->setContentSize({signalBar_->getContentSize().width, 10.0f * displayScale()});
    }
    rssiLabel_ = label("-43 dBm", true);
    bssidLabel_ = label("[ab:cd:ef:gh:ij::kl]", true);
    channelLabel_ = label("2", true);
    frequencyLabel_ = label("2.432", true);
    countLabel_ = label("2.432", true);
}

// The early return matters beyond speed: a rebuild would wipe the texts and layout already in the
// row.
void SSIDTableViewCell::setFontSize(float size)
{
    if (size == fontSize_)
        return;
    fontSize_ = size;
    rebuildElements();
}

void SSIDTableViewCell::setFontFile(const std::string& file)
{
    if (file == fontFile_)
        return;
    fontFile_ = file;
    rebuildElements();
}

void SSIDTableViewCell::releaseSeparators()
{
    for (kite::ui::ImageView* separator : separators_) {
        removeChild(separator, true);
        separator->release();
    }
    separators_.clear();
}

// Widths of 50, 30 and 40 give lines at 0, 50 and 80, and none at the right end, 120. The position
// moves on even when a line can't be made, so the later ones keep their places.
void SSIDTableViewCell::setColumnSeparators(const std::vector<float>& columnWidths)
{
    releaseSeparators();
    const kite::Size size{2.0f * displayScale(), getContentSize().height};
    float x = 0.0f;
    for (float width : columnWidths) {
        if (kite::ui::ImageView* separator = adopt(*this, sizedLine("LineBar-grey_rotated.png", size, {0.5f, 0.0f}))) {
            separator->setPosition({x, 0.0f});
            separators_.push_back(separator);
        }
        x += width;
    }
}

// The bottom line follows the width but keeps its thickness. Separators are left as they are; they
// take the new height when setColumnSeparators runs again.
void SSIDTableViewCell::setCellSize(const kite::Size& size)
{
    setContentSize(size);
    if (bottomLine_) {
        bottomLine_->setContentSize({size.width, bottomLine_->getContentSize().height});
        bottomLine_->setPosition(kite::Vec2::ZERO);
    }
    if (background_)
        background_->setContentSize(size);
}

// Replaces the old layer, sized to the cell as it is now. The order of -1 puts it behind the
// elements, which are added at the default order.
void SSIDTableViewCell::setBackgroundColor(const kite::Color4B& colour)
{
    drop(*this, background_);
    const kite::Size size = getContentSize();
    background_ = kite::LayerColor::create(colour, size.width, size.height);
    if (!background_)
        return;
    background_->retain();
    addChild(background_, -1);
}
