/*
 * Turns the element list into positioned child nodes in two passes. rebuildLayout first makes
 * labels, sprites and caller nodes and collects them in _rows, with _freeWidth tracking the room
 * left in the last row when wrapping. layoutRenderers then measures the finished rows, places and
 * adopts the nodes, aligns each row and sizes the widget. _rows, _rowHeights and _freeWidth are
 * scratch state of a single rebuild, so the helpers that append to a row rely on rebuildLayout
 * having opened the first one.
 */
#include "ui/RichText.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "platform/FileUtils.h"
#include "ui/RichTextLineBreak.h"
#include "ui/RichTextLinkListener.h"

#include <algorithm>
#include <cctype>

namespace kite::ui {

namespace {

Color4B opaque(const Color3B& color)
{
    return Color4B(color.r, color.g, color.b, 255);
}

// The text's lines as a stream reads them: a final empty line (text ending
// in a line feed, or no text) is not a line.
std::vector<std::string> splitLines(const std::string& text)
{
    // "a\n\nb" gives "a", "" and "b", so the blank line in the middle survives, while "a\n" gives
    // just "a".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A sprite scaled to the wanted width and height (-1 keeps its own), with
// the scale folded into its content size.
void fitSprite(Sprite* sprite, int width, int height)
{
    // A natural size of 50x20 with width 100 and height -1 gives scales 2 and 1 and a content size
    // of 100x20. The layout reads content sizes, so the wanted size has to end up there. A natural
    // side of zero keeps scale 1, which avoids dividing by zero.
    const Size natural = sprite->getContentSize();
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (width != -1 && natural.width > 0.0f) {
        scaleX = static_cast<float>(width) / natural.width;
    }
    if (height != -1 && natural.height > 0.0f) {
        scaleY = static_cast<float>(height) / natural.height;
    }
    sprite->setScale(scaleX, scaleY);
    sprite->setContentSize(Size(natural.width * scaleX, natural.height * scaleY));
    sprite->setScale(1.0f, 1.0f);
}

Sprite* makeSprite(const std::string& filePath, Widget::TextureResType textureType)
{
    return textureType == Widget::TextureResType::SPRITE_FRAME ? Sprite::createWithSpriteFrameName(filePath)
                                                               : Sprite::create(filePath);
}

} // namespace

void RichText::adaptRenderers()
{
    rebuildLayout();
}

Label* RichText::createTextLabel(const std::string& text, const std::string& fontName, float fontSize)
{
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    }
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
}

// The callback captures the widget and goes through openUrl at the time of the call, so a link
// handler set after the layout was built still applies. The component must not be used once the
// widget is gone.
void RichText::addLinkComponent(Node* node, const std::string& url)
{
    node->addComponent(ListenerComponent::create(node, url, [this](const std::string& link) { openUrl(link); }));
}

// Used by both layout modes. Styles are applied before the label is returned, so placeTextSegment
// measures the styled label. Null means that no label could be made, and the callers then place
// nothing for it.
Label* RichText::makeStyledLabel(const RichElementText& run, const std::string& text)
{
    Label* label = createTextLabel(text, run._fontName, run._fontSize);
    if (!label) {
        return nullptr;
    }
    const uint32_t flags = run._flags;
    if (flags & RichElementText::FLAG_ITALIC) {
        label->enableItalics();
    }
    if (flags & RichElementText::FLAG_BOLD) {
        label->enableBold();
    }
    if (flags & RichElementText::FLAG_UNDERLINE) {
        label->enableUnderline();
    }
    if (flags & RichElementText::FLAG_STRIKETHROUGH) {
        label->enableStrikethrough();
    }
    if (flags & RichElementText::FLAG_URL) {
        addLinkComponent(label, run._url);
    }
    if (flags & RichElementText::FLAG_OUTLINE) {
        label->enableOutline(opaque(run._outlineColor), run._outlineSize);
    }
    if (flags & RichElementText::FLAG_SHADOW) {
        label->enableShadow(opaque(run._shadowColor), run._shadowOffset, run._shadowBlurRadius);
    }
    if (flags & RichElementText::FLAG_GLOW) {
        label->enableGlow(opaque(run._glowColor));
    }
    // The colour is passed fully opaque because the element's transparency is set separately
    // through the opacity.
    label->setTextColor(opaque(run.getColor()));
    label->setOpacity(run.getOpacity());
    return label;
}

// Keeps _rows and _rowHeights the same length, as layoutRenderers indexes both with one counter. A
// height of 0 stands for "use the default font size" and matters only if the row stays empty.
void RichText::startRow()
{
    _freeWidth = _customSize.width;
    _rows.emplace_back();
    _rowHeights.push_back(0.0f);
}

void RichText::appendToLastRow(Node* node)
{
    if (!_rows.empty()) {
        _rows.back().pushBack(node);
    }
}

// Does nothing while the layout is clean. When it is dirty, everything is rebuilt from the
// elements rather than patched.
void RichText::rebuildLayout()
{
    if (!_layoutDirty) {
        return;
    }
    // The elements stay while the renderers are rebuilt, even if a
    // renderer's cleanup lets go of the last other reference to one.
    const Vector<RichElement*> elements = _elements;
    // Caller nodes belong to their elements and come back in each rebuild, so they have to be
    // detached here before layoutRenderers adds them again.
    removeAllProtectedChildrenWithCleanup(true);
    _rows.clear();
    _rowHeights.clear();
    // The first row is opened before any element is handled, because appendToLastRow silently
    // drops a node when there is no row.
    startRow();
    for (RichElement* element : elements) {
        // In this mode an element yields at most one renderer and nothing is wrapped. Text goes
        // into its label whole, line feeds included, so NEWLINE elements alone start rows.
        if (_ignoreSize) {
            Node* renderer = nullptr;
            switch (element->getType()) {
            case RichElement::Type::TEXT: {
                const auto* text = static_cast<RichElementText*>(element);
                renderer = makeStyledLabel(*text, text->_text);
                break;
            }
            case RichElement::Type::IMAGE: {
                const auto* image = static_cast<RichElementImage*>(element);
                Sprite* sprite = makeSprite(image->_filePath, image->_textureType);
                if (sprite && (image->_width != -1 || image->_height != -1)) {
                    fitSprite(sprite, image->_width, image->_height);
                    addLinkComponent(sprite, image->_url);
                    sprite->setColor(image->getColor());
                }
                renderer = sprite;
                break;
            }
            case RichElement::Type::CUSTOM:
                renderer = static_cast<RichElementCustomNode*>(element)->_customNode;
                if (renderer) {
                    renderer->setColor(element->getColor());
                }
                break;
            case RichElement::Type::NEWLINE:
                startRow();
                break;
            }
            if (renderer) {
                renderer->setOpacity(element->getOpacity());
                appendToLastRow(renderer);
            }
            continue;
        }
        switch (element->getType()) {
        case RichElement::Type::TEXT:
            addTextRenderers(*static_cast<RichElementText*>(element));
            break;
        case RichElement::Type::IMAGE: {
            const auto* image = static_cast<RichElementImage*>(element);
            addImageRenderer(image->_filePath, image->_textureType, image->_width, image->_height, image->_url);
            break;
        }
        case RichElement::Type::CUSTOM:
            if (Node* node = static_cast<RichElementCustomNode*>(element)->_customNode) {
                addCustomRenderer(node);
            }
            break;
        case RichElement::Type::NEWLINE:
            startRow();
            break;
        }
    }
    layoutRenderers();
    // Cleared last, once the nodes are placed and the widget has its size.
    _layoutDirty = false;
}

// Places a node that cannot be split; sprites come through here too. With 30 free and a node 50
// wide, the free width drops to -20, so a new row opens. startRow resets the width to, say, 200,
// and the second subtraction leaves 150. A node that fits exactly stays in the row and leaves 0.
void RichText::addCustomRenderer(Node* renderer)
{
    const float width = renderer->getContentSize().width;
    _freeWidth -= width;
    if (_freeWidth < 0.0f) {
        startRow();
        appendToLastRow(renderer);
        _freeWidth -= width;
    } else {
        appendToLastRow(renderer);
    }
}

void RichText::addImageRenderer(const std::string& filePath, Widget::TextureResType textureType, int width, int height,
                                const std::string& url)
{
    Sprite* sprite = makeSprite(filePath, textureType);
    if (!sprite) {
        return;
    }
    fitSprite(sprite, width, height);
    addCustomRenderer(sprite);
    addLinkComponent(sprite, url);
}

// The first line continues the current row and each later line opens its own. An empty later line
// still opens a row, which then takes the run's font size as its height.
void RichText::addTextRenderers(const RichElementText& run)
{
    const std::vector<std::string> lines = splitLines(run._text);
    for (size_t i = 0; i < lines.size(); ++i) {
        placeTextSegment(run, lines[i], i > 0);
    }
}

void RichText::placeTextSegment(const RichElementText& run, const std::string& segment, bool newRow)
{
    // Any stored value other than WRAP_PER_WORD selects wrapping per character.
    const bool perCharacter = defaultInt(KEY_WRAP_MODE) != static_cast<int>(WrapMode::WRAP_PER_WORD);
    if (newRow) {
        startRow();
        _rowHeights.back() = run._fontSize;
    }
    linebreak::Characters chars = linebreak::splitCharacters(segment);
    // Each pass fills one row and removes what it placed from chars. If 6 of 10 characters fit,
    // the label keeps those 6, and the next pass opens a row and makes a new label for the other
    // 4.
    for (size_t pass = 0; !chars.empty(); ++pass) {
        if (pass > 0) {
            startRow();
            _rowHeights.back() = run._fontSize;
        }
        Label* label = makeStyledLabel(run, linebreak::joinCharacters(chars, chars.size()));
        if (!label) {
            return;
        }
        const float textWidth = label->getContentSize().width;
        const float space = _freeWidth;
        // A label that fits ends the segment and leaves the rest of the row to the next element. A
        // label measuring zero wide does not count as fitting and goes on to the cut.
        if (textWidth > 0.0f && textWidth <= space) {
            _freeWidth -= textWidth;
            appendToLastRow(label);
            return;
        }
        const size_t estimate = linebreak::estimateCut(space, textWidth, chars.size(), run._fontSize);
        // True while nothing has used up width in this row. The exact float comparison works
        // because startRow copies the custom width unchanged.
        const bool fresh = _customSize.width == space;
        // Measuring rewrites the label's string, so afterwards the label holds whichever trial
        // came last. That is why the chosen cut is set again below.
        const linebreak::Measure measure = [label, &chars](size_t count) {
            label->setString(linebreak::joinCharacters(chars, count));
            return label->getContentSize().width;
        };
        const size_t cut = perCharacter ? linebreak::cutPerCharacter(chars, estimate, space, fresh, measure)
                                        : linebreak::cutPerWord(chars, estimate, space, fresh, measure);
        // With a cut of 0 this label is dropped, chars stays as it was, and the next pass tries
        // the same text in a new row. _freeWidth needs no update after a cut, since any remaining
        // text starts a row that resets it.
        if (cut > 0) {
            label->setString(linebreak::joinCharacters(chars, cut));
            appendToLastRow(label);
            chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(std::min(cut, chars.size())));
        }
    }
}

void RichText::layoutRenderers()
{
    const float verticalSpace = defaultFloat(KEY_VERTICAL_SPACE);
    const float defaultHeight = defaultFloat(KEY_FONT_SIZE);
    if (_ignoreSize) {
        float totalWidth = 0.0f;
        float y = 0.0f;
        std::vector<float> rowWidths;
        for (const Vector<Node*>& row : _rows) {
            float x = 0.0f;
            float tallest = 0.0f;
            for (Node* node : row) {
                node->setAnchorPoint(Vec2::ZERO);
                node->setPosition(Vec2(x, y));
                addProtectedChild(node, 1);
                const Size size = node->getContentSize();
                x += size.width;
                totalWidth += size.width;
                tallest = std::max(tallest, size.height);
            }
            y -= tallest;
            rowWidths.push_back(x);
        }
        // Set before the rows are aligned, because alignRow works out the leftover space from the
        // content width. y has run downwards from 0, so -y is the sum of the row heights.
        setContentSize(Size(totalWidth, -y));
        for (size_t i = 0; i < _rows.size(); ++i) {
            alignRow(_rows[i], rowWidths[i]);
        }
    } else {
        std::vector<float> heights;
        float totalHeight = 0.0f;
        for (size_t i = 0; i < _rows.size(); ++i) {
            float height = 0.0f;
            for (Node* node : _rows[i]) {
                height = std::max(height, node->getContentSize().height);
            }
            // Only an empty row needs a substitute height: the font size of the text that opened
            // it, or else the default font size.
            if (_rows[i].empty()) {
                height = _rowHeights[i] != 0.0f ? _rowHeights[i] : defaultHeight;
            }
            heights.push_back(height);
            totalHeight += height;
        }
        if (!heights.empty()) {
            totalHeight += verticalSpace * static_cast<float>(heights.size() - 1);
        }
        // The custom width stays as the wrapping limit, while the height follows the content.
        _customSize.height = totalHeight;
        float y = totalHeight;
        for (size_t i = 0; i < _rows.size(); ++i) {
            // Rows go from the top down, and y is the bottom edge of the row. Heights 20 and 30
            // with spacing 5 total 55, so the first row sits at 35 and the second at 35 - 35 = 0.
            y -= i == 0 ? heights[0] : heights[i] + verticalSpace;
            float x = 0.0f;
            for (Node* node : _rows[i]) {
                node->setAnchorPoint(Vec2::ZERO);
                node->setPosition(Vec2(x, y));
                addProtectedChild(node, 1);
                x += node->getContentSize().width;
            }
            alignRow(_rows[i], x);
        }
    }
    // The nodes are now children of the widget, so the rows no longer have to hold them.
    _rows.clear();
    _rowHeights.clear();
    const Size size = _ignoreSize ? getVirtualRendererSize() : _customSize;
    setContentSize(size);
    applyRendererSize(getContentSize());
}

// Returns the change in the row's width, which is 0 if nothing was trimmed. Only the last node is
// looked at, and the label's string really is shortened. Being last, it can shrink without moving
// its neighbours.
float RichText::trimTrailingSpaces(const Vector<Node*>& row)
{
    if (row.empty()) {
        return 0.0f;
    }
    auto* label = dynamic_cast<Label*>(row.back());
    if (!label) {
        return 0.0f;
    }
    const float before = label->getContentSize().width;
    const std::string text = label->getString();
    size_t end = text.size();
    while (end > 0) {
        const auto byte = static_cast<unsigned char>(text[end - 1]);
        // Bytes from 128 up belong to multi-byte characters, so they end the trimming and are not
        // handed to isspace.
        if (byte >= 128 || !std::isspace(byte)) {
            break;
        }
        --end;
    }
    if (end == text.size()) {
        return 0.0f;
    }
    label->setString(text.substr(0, end));
    return label->getContentSize().width - before;
}

// rowWidth is the width before trimming. With a content width of 200, a row of 150 and 10 of
// trailing space, diff is -10 and leftOver is 60: right alignment shifts by 60, centring by 30.
// Left-aligned rows return early and keep their trailing spaces.
void RichText::alignRow(const Vector<Node*>& row, float rowWidth)
{
    const int alignment = defaultInt(KEY_HORIZONTAL_ALIGNMENT);
    if (alignment == static_cast<int>(HorizontalAlignment::LEFT)) {
        return;
    }
    const float diff = trimTrailingSpaces(row);
    const float leftOver = getContentSize().width - (rowWidth + diff);
    float shift = 0.0f;
    if (alignment == static_cast<int>(HorizontalAlignment::RIGHT)) {
        shift = leftOver;
    } else if (alignment == static_cast<int>(HorizontalAlignment::CENTER)) {
        shift = leftOver / 2.0f;
    }
    for (Node* node : row) {
        node->setPositionX(node->getPositionX() + shift);
    }
}

} // namespace kite::ui
