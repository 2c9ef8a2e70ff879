/*
 * Draws the measurement cursors and lets one touch at a time drag them. Every frame draw() turns
 * the cursor settings in AppState into groups of lines and refills one DrawNode per group. A touch
 * goes to drag_, which is handed those same settings, so the next frame shows what a drag has
 * changed. Drawing, hit tests and drags all take their geometry from plot().
 */
#include "ui/views/cursors/CursorsLayer.h"

#include "2d/DrawNode.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "state/AppState.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/ViewTouches.h"
#include "ui/views/cursors/CursorDrawing.h"

CursorsLayer::~CursorsLayer()
{
    // The entries start out null and stay so when init() fails before making the nodes, hence the
    // check.
    for (kite::DrawNode* node : drawNodes_)
        if (node)
            node->release();
}

CursorsLayer* CursorsLayer::create() { return create(*AppState::getInstance()); }

CursorsLayer* CursorsLayer::create(AppState& state) { return LayerFactory::make<CursorsLayer>(state); }

bool CursorsLayer::init()
{
    if (!kite::Layer::init())
        return false;
    for (kite::DrawNode*& node : drawNodes_) {
        node = kite::DrawNode::create(2.0f);
        // This reference is the layer's own, besides the parent's, and keeps drawNode() valid
        // until the destructor releases it.
        node->retain();
        addChild(node);
    }
    auto* listener = kite::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](kite::Touch* touch, kite::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](kite::Touch* touch, kite::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](kite::Touch* touch, kite::Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](kite::Touch* touch, kite::Event* event) { onTouchCancelled(touch, event); };
    kite::Director::getInstance()->getEventDispatcher()->addEventListenerForNode(listener, this);
    return true;
}

CursorPlot CursorsLayer::plot() const
{
    const kite::Size size = getContentSize();
    return {size.width, size.height, frequencyCursors_, waterfallMode_};
}

bool CursorsLayer::isNearCursor(const kite::Vec2& p) const
{
    return ::isNearCursor(state_->cursors, plot(), p, touchSlop());
}

bool CursorsLayer::onTouchBegan(kite::Touch* touch, kite::Event*)
{
    // A touch is refused while the layer is being animated or while the state reports another
    // touch as active.
    if (getNumberOfRunningActions() > 0 || state_->touchActive)
        return false;
    return drag_.begin(state_->cursors, plot(), convertToNodeSpace(touch->getLocation()), touchSlop());
}

void CursorsLayer::onTouchMoved(kite::Touch* touch, kite::Event*)
{
    // Moves are passed on as steps, so movement made while touchActive is set is dropped, not
    // caught up later.
    if (!state_->touchActive)
        drag_.move(state_->cursors, plot(), touch->getDelta());
}

void CursorsLayer::onTouchEnded(kite::Touch*, kite::Event*) { drag_.end(); }

void CursorsLayer::onTouchCancelled(kite::Touch*, kite::Event*) { drag_.end(); }

void CursorsLayer::draw(kite::Renderer*, const kite::Mat4&, uint32_t)
{
    const CursorLineGroups groups = cursorLineGroups(*state_, plot(), colour_);
    for (size_t g = 0; g < cursorLineGroupCount; ++g) {
        kite::DrawNode* node = drawNodes_[g];
        // The lines of the last frame must go first, or they would pile up under the new ones.
        node->clear();
        node->setVisible(state_->cursors.cursorsOn != 0);
        for (const PlotLine& line : groups[g])
            node->drawLine(line.from, line.to, line.colour);
    }
}
