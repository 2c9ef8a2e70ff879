/*
 * Creates the pieces of a rich text and stores their settings. Each create function passes its
 * arguments through makeElement to the init of its class, which first fills the shared tag, colour
 * and opacity and then its own fields. The elements only carry data, except that the custom node
 * element also holds a reference to its node from init until its destruction.
 */
#include "ui/RichElement.h"

#include "2d/Node.h"

#include <new>

namespace kite::ui {

namespace {

// Runs init on a fresh element and hands it over autoreleased.
template <typename T, typename... Args>
T* makeElement(Args&&... args)
{
    // T must have a public default constructor; the create functions supply a local type for this.
    // A failed allocation gives null instead of throwing.
    T* element = new (std::nothrow) T;
    if (!element) {
        return nullptr;
    }
    if (!element->init(std::forward<Args>(args)...)) {
        // The element has not been autoreleased yet, so it is deleted directly.
        delete element;
        return nullptr;
    }
    element->autorelease();
    return element;
}

} // namespace

// Cannot fail, which is why the derived init functions ignore its result.
bool RichElement::init(int tag, const Color3B& color, uint8_t opacity)
{
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize, uint32_t flags,
                                         const std::string& url, const Color3B& outlineColor, int outlineSize,
                                         const Color3B& shadowColor, const Size& shadowOffset, int shadowBlurRadius,
                                         const Color3B& glowColor)
{
    // The element's constructor is protected, so makeElement could not call it. This empty derived
    // type may, and its own implicit constructor is public. The other create functions do the
    // same.
    struct Made : RichElementText {};
    return makeElement<Made>(tag, color, opacity, text, fontName, fontSize, flags, url, outlineColor, outlineSize,
                             shadowColor, shadowOffset, shadowBlurRadius, glowColor);
}

// Stores every argument whether or not its flag is set. Flags combine as bits: bold and underlined
// text has 2 | 4 = 6.
bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize, uint32_t flags, const std::string& url,
                           const Color3B& outlineColor, int outlineSize, const Color3B& shadowColor,
                           const Size& shadowOffset, int shadowBlurRadius, const Color3B& glowColor)
{
    RichElement::init(tag, color, opacity);
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    _flags = flags;
    _url = url;
    _outlineColor = outlineColor;
    _outlineSize = outlineSize;
    _shadowColor = shadowColor;
    _shadowOffset = shadowOffset;
    _shadowBlurRadius = shadowBlurRadius;
    _glowColor = glowColor;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath,
                                           const std::string& url, Widget::TextureResType textureType)
{
    struct Made : RichElementImage {};
    return makeElement<Made>(tag, color, opacity, filePath, url, textureType);
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath,
                            const std::string& url, Widget::TextureResType textureType)
{
    RichElement::init(tag, color, opacity);
    _filePath = filePath;
    _url = url;
    _textureType = textureType;
    // A wanted size is not part of creation; it is set afterwards through setWidth and setHeight,
    // and running init again drops it.
    _width = -1;
    _height = -1;
    return true;
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity, Node* customNode)
{
    struct Made : RichElementCustomNode {};
    return makeElement<Made>(tag, color, opacity, customNode);
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode)
{
    RichElement::init(tag, color, opacity);
    // The new node is retained before the old one is released. If the same node is passed again
    // and this element holds its last reference, the reverse order would destroy it. A null node
    // is accepted and leaves the element empty.
    if (customNode) {
        customNode->retain();
    }
    if (_customNode) {
        _customNode->release();
    }
    _customNode = customNode;
    return true;
}

RichElementCustomNode::~RichElementCustomNode()
{
    // The node is null when init was given none.
    if (_customNode) {
        _customNode->release();
    }
}

// Has no init of its own: the arguments go straight to RichElement::init, and the NEWLINE type set
// by the constructor carries the meaning.
RichElementNewLine* RichElementNewLine::create(int tag, const Color3B& color, uint8_t opacity)
{
    struct Made : RichElementNewLine {};
    return makeElement<Made>(tag, color, opacity);
}

} // namespace kite::ui
