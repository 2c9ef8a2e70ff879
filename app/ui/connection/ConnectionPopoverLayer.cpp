/*
 * Builds a dim rectangle, a stretchable panel and a centred message as three retained children,
 * and blocks input beneath them while the layer is in a scene. init creates the children and gives
 * them a first position; onEnter then fits the dim layer to the current size, sizes the panel from
 * the measured text and registers the touch listener, which onExit removes. visit brackets the
 * children's drawing with two render commands. The renderer receives their addresses, so they are
 * members and not locals.
 */
#include "ui/connection/ConnectionPopoverLayer.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/RefHolding.h"
#include "renderer/Renderer.h"
#include "services/AppFiles.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/ImageView.h"
#include "ui/dialogs/ModalInput.h"
#include "ui/views/common/LayerFactory.h"

#include <array>

using kite::Size;
using kite::Vec2;

namespace {

// Indexed by device class. The last entry also serves classes outside the array, so appending one
// changes that fallback too.
constexpr std::array<float, 4> kFontSizes{20.0f, 24.0f, 24.0f, 24.0f};
// These numbers decide what is drawn in front, not the order of the addChild calls: init adds the
// message before the panel, yet 10 over 1 keeps the text on top.
constexpr int kDimZOrder = -1;
constexpr int kPanelZOrder = 1;
constexpr int kMessageZOrder = 10;

// The origin is added because the visible area need not start at zero: with origin (0, 40) and
// size 800 by 600 the centre is (400, 340).
Vec2 visibleCentre()
{
    kite::Director* director = kite::Director::getInstance();
    const Size size = director->getVisibleSize();
    return director->getVisibleOrigin() + Vec2(size.width / 2.0f, size.height / 2.0f);
}

} // namespace

ConnectionPopoverLayer* ConnectionPopoverLayer::create() { return LayerFactory::make<ConnectionPopoverLayer>(); }

ConnectionPopoverLayer::~ConnectionPopoverLayer()
{
    kite::releaseAndClear(messageLabel_);
    kite::releaseAndClear(panel_);
    kite::releaseAndClear(dimLayer_);
}

// Class 0 gives 20 and class 2 gives 24; -1 and 7 both get the last entry. The lower bound is
// tested before the cast, which would turn -1 into a huge index.
float ConnectionPopoverLayer::fontSizeForClass(int deviceClass)
{
    return deviceClass >= 0 && deviceClass < static_cast<int>(kFontSizes.size())
               ? kFontSizes[static_cast<size_t>(deviceClass)]
               : kFontSizes.back();
}

bool ConnectionPopoverLayer::init()
{
    if (!kite::Layer::init())
        return false;
    setCascadeOpacityEnabled(true);
    fontSize_ = fontSizeForClass(AppState::getInstance()->displayClass);

    const Size window = kite::Director::getInstance()->getWinSize();
    auto* dim = kite::LayerColor::create(kite::Color4B(25, 25, 25, 217), window.width, window.height);
    kite::Label* message = kite::Label::createWithTTF(LOCALIZE("CONNECTING_TO_ACCESSORY_MSG"), regularFontPath,
                                                      fontSize_, Size::ZERO, kite::TextHAlignment::CENTER);
    auto* panel =
        kite::ui::ImageView::create("ConnectionPopoverBackground.png", kite::ui::Widget::TextureResType::FILE);
    // Members hold only what they retain: the destructor releases them.
    if (!dim || !message || !panel)
        return false;
    for (kite::Node* node : std::array<kite::Node*, 3>{dim, message, panel}) {
        node->retain();
        node->setCascadeOpacityEnabled(true);
    }
    dimLayer_ = dim;
    messageLabel_ = message;
    panel_ = panel;
    addChild(dimLayer_, kDimZOrder);
    addChild(messageLabel_, kMessageZOrder);
    panel_->setScale9Enabled(true);
    panel_->setIgnoreAnchorPointForPosition(false);
    // With the anchor in its middle the panel grows evenly to all sides when placeMessage resizes
    // it.
    panel_->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(panel_, kPanelZOrder);
    messageLabel_->setPosition(visibleCentre());
    panel_->setPosition(visibleCentre());
    return true;
}

void ConnectionPopoverLayer::setContentSize(const Size& size)
{
    // Until init has stored the dim layer this is null and a new size reaches only the base class;
    // onEnter compares the two sizes and catches up.
    if (dimLayer_)
        dimLayer_->setContentSize(size);
    kite::Layer::setContentSize(size);
}

// The panel exceeds the text by one font size each way, half on each side: a 200 by 24 text at
// size 24 gets a 224 by 48 panel. It reads the label and panel unchecked, so init must have
// succeeded.
void ConnectionPopoverLayer::placeMessage()
{
    const Vec2 centre = visibleCentre();
    messageLabel_->setPosition(centre);
    panel_->setContentSize(messageLabel_->getContentSize() + Size(fontSize_, fontSize_));
    panel_->setPosition(centre);
}

void ConnectionPopoverLayer::onEnter()
{
    kite::Layer::onEnter();
    if (!dimLayer_->getContentSize().equals(getContentSize()))
        dimLayer_->setContentSize(getContentSize());
    placeMessage();

    auto* touches = kite::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](kite::Touch*, kite::Event*) { return true; };
    getEventDispatcher()->addEventListenerForNode(touches, this);
    // Drawn over all it covers, the popover ends every key and wheel turn.
    holdKeysAndWheel(this, nullptr);
}

// Each onEnter makes a new listener, so the old one goes here and repeated entries do not pile
// them up.
void ConnectionPopoverLayer::onExit()
{
    getEventDispatcher()->removeEventListenersForNode(this, false);
    kite::Layer::onExit();
}

void ConnectionPopoverLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    beforeChildrenCommand_.init(getGlobalZOrder());
    beforeChildrenCommand_.func = nullptr;
    renderer->addCommand(&beforeChildrenCommand_);
    kite::Layer::visit(renderer, parentTransform, parentFlags);
    afterChildrenCommand_.init(getGlobalZOrder());
    afterChildrenCommand_.func = [renderer] { renderer->setScissorTest(false); };
    renderer->addCommand(&afterChildrenCommand_);
}
