/*
 * Keeps a line of dot sprites in step with a page count and covers the current page's dot with a
 * highlight sprite. reset brings the number of dots to the page count and lays them out, and
 * indicate then hides one dot and moves the highlight onto its place, so indicate belongs after
 * reset. Adding or removing a dot forgets the current one, which makes the next indicate place the
 * highlight afresh. Appearance settings are stored as well as applied, because dots are also made
 * later.
 */
#include "ui/PageViewIndicator.h"

#include "2d/Sprite.h"
#include "base/Utils.h"

namespace kite::ui {

namespace {

// A white 32 x 32 disc with an anti-aliased edge.
const char* const kCircleImage =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAQAAADZc7J/AAAArUlEQVR42t2VyxHDIAxEVQIlUIJLoiNKoBRKoBSXsJbDMLEnJLa1OuVx"
    "AsQOAn0EMhkBCQUVg6qzpKsT28+lqMbfKLr7UyAg44p8vsnx+IKGOzS1nAgsWHGX9S1hOX6SGL43PKX1t+gCGRbyEIiwErtAMQuUXSCA"
    "IYiGKENiHHg5IYeUsVAFJH8hQD8i/Y10INGhTCeTQzrTBcWhpNFF1aGsOzQWh9bm0FwN7X0DYAge/kxFRJwAAAAASUVORK5CYII=";
const char* const kCircleKey = "/__circleImage";

} // namespace

PageViewIndicator* PageViewIndicator::create()
{
    return createNode<PageViewIndicator>();
}

PageViewIndicator::~PageViewIndicator() = default;

bool PageViewIndicator::init()
{
    if (!ProtectedNode::init()) {
        return false;
    }
    // The highlight is made here and a failure fails init, so the other methods use the pointer
    // without a null check.
    _currentOverlappingIndexNode = utils::createSpriteFromBase64(kCircleImage, kCircleKey);
    if (!_currentOverlappingIndexNode) {
        return false;
    }
    // Hidden until reset has made at least one dot for it to cover.
    _currentOverlappingIndexNode->setVisible(false);
    addProtectedChild(_currentOverlappingIndexNode, 1);
    return true;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction)
{
    _direction = direction;
    rearrange();
}

// Dots are added or removed one at a time, and any such step clears the current dot. With an
// unchanged count the current dot stays as it was.
void PageViewIndicator::reset(int64_t numberOfTotalPages)
{
    while (_indexNodes.size() < numberOfTotalPages) {
        increaseNumberOfPages();
    }
    while (_indexNodes.size() > numberOfTotalPages) {
        decreaseNumberOfPages();
    }
    rearrange();
    _currentOverlappingIndexNode->setVisible(!_indexNodes.empty());
}

void PageViewIndicator::indicate(int64_t index)
{
    if (index < 0 || index >= _indexNodes.size()) {
        return;
    }
    Sprite* node = _indexNodes.at(index);
    // The highlight already covers this dot, so a repeated call for the same page costs nothing.
    if (node == _currentIndexNode) {
        return;
    }
    // The dot left behind must reappear before the pointer moves on, or it would stay hidden.
    if (_currentIndexNode) {
        _currentIndexNode->setVisible(true);
    }
    _currentIndexNode = node;
    _currentIndexNode->setVisible(false);
    _currentOverlappingIndexNode->setPosition(_currentIndexNode->getPosition());
}

// Centres the dots along the direction, taking the first dot's size for all of them. Three dots 32
// wide with a gap of 23 take 96 + 46 = 142, so the first centre is 16 - 71 = -55 and the others
// follow at 0 and 55. Vertically the sign is flipped, which puts the first page on top at 55.
void PageViewIndicator::rearrange()
{
    // front() below needs at least one dot.
    if (_indexNodes.empty()) {
        return;
    }
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    const Size firstSize = _indexNodes.front()->getContentSize();
    const float size = horizontal ? firstSize.width : firstSize.height;
    const auto count = static_cast<float>(_indexNodes.size());
    const float total = size * count + _spaceBetweenIndexNodes * (count - 1.0f);
    float position = size * 0.5f - total * 0.5f;
    for (Sprite* node : _indexNodes) {
        node->setPosition(horizontal ? Vec2(position, firstSize.height * 0.5f)
                                     : Vec2(firstSize.width * 0.5f, -position));
        position += size + _spaceBetweenIndexNodes;
    }
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space)
{
    if (_spaceBetweenIndexNodes == space) {
        return;
    }
    _spaceBetweenIndexNodes = space;
    rearrange();
}

void PageViewIndicator::setSelectedIndexColor(const Color3B& color)
{
    _currentOverlappingIndexNode->setColor(color);
}

const Color3B& PageViewIndicator::getSelectedIndexColor() const
{
    return _currentOverlappingIndexNode->getColor();
}

void PageViewIndicator::setSelectedIndexOpacity(uint8_t opacity)
{
    _currentOverlappingIndexNode->setOpacity(opacity);
}

uint8_t PageViewIndicator::getSelectedIndexOpacity() const
{
    return _currentOverlappingIndexNode->getOpacity();
}

// Colours the plain dots only; the highlight has its own colour. The stored value is what
// increaseNumberOfPages gives to new dots.
void PageViewIndicator::setIndexNodesColor(const Color3B& color)
{
    _indexNodesColor = color;
    for (Sprite* node : _indexNodes) {
        node->setColor(color);
    }
}

void PageViewIndicator::setIndexNodesOpacity(uint8_t opacity)
{
    _indexNodesOpacity = opacity;
    for (Sprite* node : _indexNodes) {
        node->setOpacity(opacity);
    }
}

// Unlike colour and opacity, the scale is shared by the highlight and the dots.
void PageViewIndicator::setIndexNodesScale(float scale)
{
    if (_indexNodesScale == scale) {
        return;
    }
    _indexNodesScale = scale;
    _currentOverlappingIndexNode->setScale(scale);
    for (Sprite* node : _indexNodes) {
        node->setScale(scale);
    }
    rearrange();
}

// Replaces the image of the highlight and of all present dots, and remembers the name and type for
// dots made later. Any type other than SPRITE_FRAME is taken as a texture file.
void PageViewIndicator::setIndexNodesTexture(const std::string& texName, Widget::TextureResType texType)
{
    _useDefaultTexture = false;
    _indexNodesTextureFile = texName;
    _indexNodesTexType = texType;
    const auto apply = [&texName, texType](Sprite* sprite) {
        if (texType == Widget::TextureResType::SPRITE_FRAME) {
            sprite->setSpriteFrame(texName);
        } else {
            sprite->setTexture(texName);
        }
    };
    apply(_currentOverlappingIndexNode);
    for (Sprite* node : _indexNodes) {
        apply(node);
    }
    // The new image may differ in size, and the spacing is worked out from the first dot's size.
    rearrange();
}

void PageViewIndicator::increaseNumberOfPages()
{
    // Shows the covered dot again and forgets it, so that indicate does not take its early return
    // for that dot.
    if (_currentIndexNode) {
        _currentIndexNode->setVisible(true);
        _currentIndexNode = nullptr;
    }
    Sprite* node = nullptr;
    if (_useDefaultTexture) {
        node = utils::createUncachedSpriteFromBase64(kCircleImage);
    } else if (_indexNodesTexType == Widget::TextureResType::SPRITE_FRAME) {
        node = Sprite::createWithSpriteFrameName(_indexNodesTextureFile);
    } else {
        node = Sprite::create(_indexNodesTextureFile);
    }
    if (!node) {
        return;
    }
    node->setColor(_indexNodesColor);
    node->setScale(_indexNodesScale);
    node->setOpacity(_indexNodesOpacity);
    addProtectedChild(node);
    _indexNodes.pushBack(node);
}

void PageViewIndicator::decreaseNumberOfPages()
{
    // The dot removed below may be the current one, so the pointer is cleared first and cannot be
    // left dangling.
    if (_currentIndexNode) {
        _currentIndexNode->setVisible(true);
        _currentIndexNode = nullptr;
    }
    if (_indexNodes.empty()) {
        return;
    }
    Sprite* first = _indexNodes.front();
    removeProtectedChild(first, true);
    _indexNodes.erase(_indexNodes.begin());
}

// Texture, colours, scale and spacing are kept and apply again to the dots of a later reset.
void PageViewIndicator::clear()
{
    while (!_indexNodes.empty()) {
        decreaseNumberOfPages();
    }
    _currentOverlappingIndexNode->setVisible(false);
}

} // namespace kite::ui
