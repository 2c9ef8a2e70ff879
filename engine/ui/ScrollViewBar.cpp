/*
 * Draws the scroll bar as a stretched body between two half circles, sizes and places it from its
 * parent's content, and fades it after use. Movement of the content arrives through onScrolled(),
 * which in auto-hide mode shows the bar and refills the countdown, then hands over to place();
 * update() runs that countdown and dims the bar. _opacity holds the strength to show at, while the
 * base class holds the opacity on display, so the code here changes the display through
 * ProtectedNode::setOpacity().
 */
#include "ui/ScrollViewBar.h"

#include "2d/Sprite.h"
#include "base/Utils.h"
#include "ui/ScrollBarGeometry.h"

#include <algorithm>
#include <new>

namespace kite::ui {

namespace {

// A white 12 x 6 half disc, curved side up, with an anti-aliased edge.
const char* const kHalfCircleImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAAGCAQAAABd57cKAAAANElEQVR42mP4zwCGBf/P/weB80AWWARECEAFYeA8UAQsgSoMkWIAGYINFGBTD9bD"
    "8B8HAAAN5X/h0u9nEAAAAABJRU5ErkJggg==";
// One opaque white row, 12 wide, stretched into the bar's body.
const char* const kBodyImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAABCAQAAABA4oeyAAAADElEQVR42mP4jwMAACr8F+mGA+mEAAAAAElFTkSuQmCC";
const char* const kHalfCircleKey = "/__halfCircleImage";
const char* const kBodyKey = "/__bodyImage";

} // namespace

const Color3B ScrollViewBar::DEFAULT_COLOR(52, 65, 87);

ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : _parentScroll(parent), _direction(direction)
{
    // The sprites take their tint and fade from this node, so both cascades must be on for its
    // color and opacity to reach them.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction)
{
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    if (!bar) {
        return nullptr;
    }
    if (!bar->init()) {
        delete bar;
        return nullptr;
    }
    // The caller does not own the result: it has to add the bar to a node or retain it to keep it.
    bar->autorelease();
    return bar;
}

// Places the bar before returning, so the parent must already have its inner container.
bool ScrollViewBar::init()
{
    if (!ProtectedNode::init()) {
        return false;
    }
    _upperHalfCircle = utils::createSpriteFromBase64(kHalfCircleImage, kHalfCircleKey);
    _body = utils::createSpriteFromBase64(kBodyImage, kBodyKey);
    if (!_upperHalfCircle || !_body) {
        return false;
    }
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle);

    _lowerHalfCircle = Sprite::createWithTexture(_upperHalfCircle->getTexture(), _upperHalfCircle->getTextureRect(),
                                                 _upperHalfCircle->isTextureRectRotated());
    if (!_lowerHalfCircle) {
        return false;
    }
    // Flipped about the anchor on its flat side, this cap hangs below the body's base while the
    // upper one rises from the body's top.
    _lowerHalfCircle->setScaleY(-1.0f);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle);

    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body);

    setColor(DEFAULT_COLOR);
    // Gives the bar its first length and place, but also shows it and starts the countdown. The
    // next two statements undo that, so a new bar stays hidden until the content moves.
    onScrolled(Vec2::ZERO);
    ProtectedNode::setOpacity(0);
    _autoHideRemainingTime = 0.0f;
    if (_direction == ScrollView::Direction::HORIZONTAL) {
        // The parts are stacked upright, so a quarter turn lays the bar's length along x.
        setRotation(90.0f);
    }
    return true;
}

void ScrollViewBar::onEnter()
{
    ProtectedNode::onEnter();
    scheduleUpdate();
}

void ScrollViewBar::update(float dt)
{
    processAutoHide(dt);
}

void ScrollViewBar::setPositionFromCorner(const Vec2& positionFromCorner)
{
    if (_direction == ScrollView::Direction::VERTICAL) {
        _marginFromBoundary = positionFromCorner.x;
        _marginForLength = positionFromCorner.y;
    } else {
        _marginFromBoundary = positionFromCorner.y;
        _marginForLength = positionFromCorner.x;
    }
    // Calls place() and not onScrolled(), so new margins neither reveal a faded bar nor restart
    // its countdown.
    place(Vec2::ZERO);
}

Vec2 ScrollViewBar::getPositionFromCorner() const
{
    if (_direction == ScrollView::Direction::VERTICAL) {
        return Vec2(_marginFromBoundary, _marginForLength);
    }
    return Vec2(_marginForLength, _marginFromBoundary);
}

void ScrollViewBar::setWidth(float width)
{
    const float scale = width / _body->getContentSize().width;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    // The minus sign keeps this cap upside down. With a body 12 wide, a width of 6 gives scales of
    // 0.5 and -0.5.
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const
{
    return _body->getBoundingBox().size.width;
}

void ScrollViewBar::setAutoHideEnabled(bool enabled)
{
    _autoHideEnabled = enabled;
    // A bar that no longer hides shows at once, also when it was fading
    // after a scroll: nothing would finish that fade any more.
    if (!enabled) {
        _autoHideRemainingTime = 0.0f;
        _touching = false;
    }
    ProtectedNode::setOpacity(enabled ? 0 : _opacity);
}

void ScrollViewBar::onTouchBegan()
{
    if (_autoHideEnabled) {
        _touching = true;
    }
}

void ScrollViewBar::onTouchEnded()
{
    if (!_autoHideEnabled) {
        return;
    }
    _touching = false;
    // Only a bar that is still showing gets a fresh countdown; one that has reached zero stays
    // hidden.
    if (_autoHideRemainingTime > 0.0f) {
        _autoHideRemainingTime = _autoHideTime;
    }
}

void ScrollViewBar::updateLength(float length)
{
    _body->setScaleY(length / _body->getTextureRect().size.height);
    _upperHalfCircle->setPositionY(_body->getPositionY() + length);
}

void ScrollViewBar::onScrolled(const Vec2& outOfBoundary)
{
    if (_autoHideEnabled) {
        _autoHideRemainingTime = _autoHideTime;
        ProtectedNode::setOpacity(_opacity);
    }
    place(outOfBoundary);
}

void ScrollViewBar::place(const Vec2& outOfBoundary)
{
    Layout* inner = _parentScroll->getInnerContainer();
    const bool vertical = _direction == ScrollView::Direction::VERTICAL;
    const float innerMeasure = vertical ? inner->getContentSize().height : inner->getContentSize().width;
    const float viewMeasure = vertical ? _parentScroll->getContentSize().height : _parentScroll->getContentSize().width;
    const float out = vertical ? outOfBoundary.y : outOfBoundary.x;
    const float innerPosition = vertical ? inner->getPositionY() : inner->getPositionX();

    // The length comes first because the position along the edge is worked out from it.
    const float length = ScrollBarGeometry::length(innerMeasure, viewMeasure, out, _marginForLength);
    const float along =
        ScrollBarGeometry::position(innerMeasure, viewMeasure, innerPosition, out, length, _marginForLength);
    updateLength(length);
    if (vertical) {
        setPosition(Vec2(_parentScroll->getContentSize().width - _marginFromBoundary, along));
    } else {
        setPosition(Vec2(along, _marginFromBoundary));
    }
}

void ScrollViewBar::processAutoHide(float dt)
{
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0.0f || _touching) {
        return;
    }
    _autoHideRemainingTime -= dt;
    // The fade covers the whole countdown: with a time of 0.2, 0.1 left and an _opacity of 102,
    // the bar displays at 51. If the time was shortened during a countdown, the bar waits until
    // the remainder fits the new time.
    if (_autoHideRemainingTime <= _autoHideTime) {
        _autoHideRemainingTime = std::max(0.0f, _autoHideRemainingTime);
        const float shown = _autoHideTime > 0.0f ? _autoHideRemainingTime / _autoHideTime : 0.0f;
        ProtectedNode::setOpacity(static_cast<uint8_t>(shown * _opacity));
    }
}

} // namespace kite::ui
