/*
 * Turns markup text into the elements of a rich text widget. A table maps tag names to handlers
 * that return a style map, an element, or neither. While the parser runs, start tags push styles
 * built from those maps, text runs become elements that read the current style stack, and end tags
 * undo what their start tags pushed. Nested values are resolved by searching the stack from the
 * innermost entry outwards, so a style stores only what its own tag sets. The widget's defaults
 * enter through a font tag wrapped around the whole markup.
 */
#include "ui/RichTextMarkup.h"

#include "console/Log.h"

#include <sstream>

namespace kite::ui {

namespace {

using TagResult = std::pair<ValueMap, RichElement*>;

// The pointer refers into the map and is good only while that map is alive and the entry stays in
// it; null means the attribute is absent.
const Value* attribute(const ValueMap& map, const char* name)
{
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

// Copies the attributes that are present under their style keys.
void copyPresent(const ValueMap& attributes, ValueMap& style,
                 std::initializer_list<std::pair<const char*, const std::string*>> names)
{
    // An absent attribute adds no key, so the enclosing style's value keeps showing through. If
    // none is present the style stays empty and startElement pushes nothing.
    for (const auto& [name, key] : names) {
        if (const Value* value = attribute(attributes, name)) {
            style[*key] = *value;
        }
    }
}

TagResult styleOnly(const std::string& key, Value value)
{
    ValueMap style;
    style[key] = std::move(value);
    return {style, nullptr};
}

// An empty result means neither style nor element, so a missing source or a refused path leaves no
// trace in the text. The path is checked before any element is created from it.
TagResult imageTag(const ValueMap& attributes)
{
    const Value* src = attribute(attributes, "src");
    if (!src || src->toString().empty()) {
        return {};
    }
    const std::string path = src->toString();
    if (!isMarkupImagePathAllowed(path)) {
        log("RichText img error: the image \"%s\" is outside the resource folders", path.c_str());
        return {};
    }
    const Value* height = attribute(attributes, "height");
    const Value* width = attribute(attributes, "width");
    const Value* type = attribute(attributes, "type");
    const auto textureType =
        type && type->toInt() != 0 ? Widget::TextureResType::SPRITE_FRAME : Widget::TextureResType::FILE;
    RichElementImage* image = RichElementImage::create(0, Color3B(255, 255, 255), 255, path, "", textureType);
    // Negative sizes are ignored and leave the element's own height or width in place, while 0 is
    // passed on.
    if (image && height && height->toInt() >= 0) {
        image->setHeight(height->toInt());
    }
    if (image && width && width->toInt() >= 0) {
        image->setWidth(width->toInt());
    }
    return {ValueMap(), image};
}

// The boolean says whether the tag's style ends with its end tag. It is true for the tags that
// style their content and false for img and br, which only add an element.
void registerBuiltInTags()
{
    RichText::registerTag("font", true, [](const ValueMap& attributes) {
        ValueMap style;
        copyPresent(attributes, style,
                    {{"size", &RichText::KEY_FONT_SIZE},
                     {"color", &RichText::KEY_FONT_COLOR_STRING},
                     {"face", &RichText::KEY_FONT_FACE}});
        return TagResult(style, nullptr);
    });
    RichText::registerTag("b", true, [](const ValueMap&) { return styleOnly(RichText::KEY_TEXT_BOLD, Value(true)); });
    RichText::registerTag("i", true, [](const ValueMap&) { return styleOnly(RichText::KEY_TEXT_ITALIC, Value(true)); });
    RichText::registerTag("del", true, [](const ValueMap&) {
        return styleOnly(RichText::KEY_TEXT_LINE, Value(RichText::VALUE_TEXT_LINE_DEL));
    });
    RichText::registerTag("u", true, [](const ValueMap&) {
        return styleOnly(RichText::KEY_TEXT_LINE, Value(RichText::VALUE_TEXT_LINE_UNDER));
    });
    RichText::registerTag("small", true,
                          [](const ValueMap&) { return styleOnly(RichText::KEY_FONT_SMALL, Value(true)); });
    RichText::registerTag("big", true, [](const ValueMap&) { return styleOnly(RichText::KEY_FONT_BIG, Value(true)); });
    RichText::registerTag("img", false, imageTag);
    RichText::registerTag("a", true, [](const ValueMap& attributes) {
        ValueMap style;
        copyPresent(attributes, style, {{"href", &RichText::KEY_URL}});
        return TagResult(style, nullptr);
    });
    RichText::registerTag("br", false, [](const ValueMap&) {
        return TagResult(ValueMap(), RichElementNewLine::create(0, Color3B(255, 255, 255), 255));
    });
    RichText::registerTag("outline", true, [](const ValueMap& attributes) {
        ValueMap style;
        // The effect name is set even without attributes, so a bare outline tag still yields a
        // non-empty style and gets pushed. The shadow and glow tags work the same way.
        style[RichText::KEY_TEXT_STYLE] = Value(RichText::VALUE_TEXT_STYLE_OUTLINE);
        copyPresent(attributes, style,
                    {{"color", &RichText::KEY_TEXT_OUTLINE_COLOR}, {"size", &RichText::KEY_TEXT_OUTLINE_SIZE}});
        return TagResult(style, nullptr);
    });
    RichText::registerTag("shadow", true, [](const ValueMap& attributes) {
        ValueMap style;
        style[RichText::KEY_TEXT_STYLE] = Value(RichText::VALUE_TEXT_STYLE_SHADOW);
        copyPresent(attributes, style,
                    {{"color", &RichText::KEY_TEXT_SHADOW_COLOR},
                     {"offsetWidth", &RichText::KEY_TEXT_SHADOW_OFFSET_WIDTH},
                     {"offsetHeight", &RichText::KEY_TEXT_SHADOW_OFFSET_HEIGHT},
                     {"blurRadius", &RichText::KEY_TEXT_SHADOW_BLUR_RADIUS}});
        return TagResult(style, nullptr);
    });
    RichText::registerTag("glow", true, [](const ValueMap& attributes) {
        ValueMap style;
        style[RichText::KEY_TEXT_STYLE] = Value(RichText::VALUE_TEXT_STYLE_GLOW);
        copyPresent(attributes, style, {{"color", &RichText::KEY_TEXT_GLOW_COLOR}});
        return TagResult(style, nullptr);
    });
}

} // namespace

// A static inside the function is built on first use, so tags can be registered from other static
// initialisers without depending on their order.
std::unordered_map<std::string, MyXMLVisitor::TagEntry>& MyXMLVisitor::tagTable()
{
    static std::unordered_map<std::string, TagEntry> table;
    return table;
}

// Assignment replaces an existing entry of the same name. startElement works on its own copy of an
// entry, so a handler may call this while it is running.
void RichText::registerTag(const std::string& tag, bool isFontElement, const TagHandler& handleTag)
{
    MyXMLVisitor::tagTable()[tag] = MyXMLVisitor::TagEntry{isFontElement, handleTag};
}

void RichText::unregisterTag(const std::string& tag)
{
    MyXMLVisitor::tagTable().erase(tag);
}

bool isMarkupImagePathAllowed(const std::string& path)
{
    // Leading slashes of either kind mean an absolute path, and a colon anywhere rules out drive
    // letters and url schemes.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    // Each pass checks one part between separators. For "a/../b" the parts are "a" and then "..",
    // which is refused; "a..b/c.png" passes because only a part that is exactly ".." counts. With
    // a trailing separator, as in "a/", start equals the size and the last part is empty, which
    // substr allows.
    while (start <= path.size()) {
        const size_t end = path.find_first_of("/\\", start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

// Works character by character on the input, so the ampersands of entities already written are not
// escaped again. For example a<b&c becomes a&lt;b&amp;c.
std::string escapeXMLAttribute(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

bool RichText::initWithXML(const std::string& xml, const ValueMap& defaults, const LinkHandler& handleOpenUrl)
{
    if (!Widget::init()) {
        return false;
    }
    // The defaults must be in place before the wrapper below reads the font face, size and colour
    // back from the widget.
    setDefaults(defaults);
    setLinkHandler(handleOpenUrl);

    std::ostringstream size;
    // The stream prints a size of 20 as "20", without the trailing zeros std::to_string would add.
    size << getFontSize();
    // The wrapper gives the parser a single root element and puts the widget's defaults at the
    // bottom of the style stack. The three values are escaped because they sit inside quoted
    // attributes; the caller's xml is inserted as it is, since its tags must be parsed.
    std::string document = "<font face=\"" + escapeXMLAttribute(getFontFace()) + "\" size=\"" +
                           escapeXMLAttribute(size.str()) + "\" color=\"" + escapeXMLAttribute(getFontColor()) + "\">" +
                           xml + "</font>";

    MyXMLVisitor visitor(this);
    SAXReader reader;
    reader.setDelegator(&visitor);
    // The document and the visitor are locals, so all elements have to be added to the widget
    // before this call returns.
    return reader.parseInPlace(document.data(), document.size());
}

MyXMLVisitor::MyXMLVisitor(RichText* richText) : _richText(richText)
{
    registerBuiltInTags();
}

// The array alternates names and values and ends with a null name: {"size", "20", "color", "#fff",
// null} gives two entries. A null array gives an empty map.
ValueMap MyXMLVisitor::attributesToValueMap(const char** atts)
{
    ValueMap map;
    for (size_t i = 0; atts && atts[i]; i += 2) {
        if (atts[i + 1]) {
            map[atts[i]] = Value(atts[i + 1]);
        }
    }
    return map;
}

void MyXMLVisitor::popStyle()
{
    if (!_styleStack.empty()) {
        _styleStack.pop_back();
    }
}

void MyXMLVisitor::addElement(RichElement* element)
{
    _richText->pushBackElement(element);
}

// Walks from the innermost open style outwards and returns the first entry the predicate accepts,
// or null. The pointer refers into the style stack, so it must not be kept across a push or pop.
template <typename Has>
const MyXMLVisitor::StyleEntry* MyXMLVisitor::find(Has has) const
{
    for (auto entry = _styleStack.rbegin(); entry != _styleStack.rend(); ++entry) {
        if (has(*entry)) {
            return &*entry;
        }
    }
    return nullptr;
}

Color3B MyXMLVisitor::getColor() const
{
    // A separate flag marks a set colour because the default, black, is also a colour that markup
    // may ask for.
    const StyleEntry* entry = find([](const StyleEntry& e) { return e.hasColor; });
    return entry ? entry->color : Color3B(255, 255, 255);
}

float MyXMLVisitor::getFontSize() const
{
    // A size of -1 means the entry sets none, as with a bold tag, so the search goes on to the
    // enclosing style.
    const StyleEntry* entry = find([](const StyleEntry& e) { return e.fontSize != -1.0f; });
    return entry ? entry->fontSize : 12.0f;
}

std::string MyXMLVisitor::getFace() const
{
    const StyleEntry* entry = find([](const StyleEntry& e) { return !e.face.empty(); });
    return entry ? entry->face : "fonts/Marker Felt.ttf";
}

std::string MyXMLVisitor::getUrl() const
{
    const StyleEntry* entry = find([](const StyleEntry& e) { return !e.url.empty(); });
    return entry ? entry->url : "";
}

// One bold entry anywhere on the stack is enough, so an inner tag cannot switch off what an outer
// one turned on. Italic, underline and strike-through behave the same way.
bool MyXMLVisitor::getBold() const
{
    return find([](const StyleEntry& e) { return e.bold; }) != nullptr;
}

bool MyXMLVisitor::getItalic() const
{
    return find([](const StyleEntry& e) { return e.italic; }) != nullptr;
}

// Underline and strike-through are searched for separately, so text inside both a u and a del tag
// gets both, although each entry holds a single line value.
bool MyXMLVisitor::getUnderline() const
{
    return find([](const StyleEntry& e) { return e.line == 1; }) != nullptr;
}

bool MyXMLVisitor::getStrikethrough() const
{
    return find([](const StyleEntry& e) { return e.line == 2; }) != nullptr;
}

// Each effect has its own search, so an outline tag around a shadow tag gives the inner text both.
// When outlines are nested, the innermost supplies colour and size.
std::tuple<bool, Color3B, int> MyXMLVisitor::getOutline() const
{
    const StyleEntry* entry = find([](const StyleEntry& e) { return e.effect == 1; });
    return entry ? std::make_tuple(true, entry->outlineColor, entry->outlineSize)
                 : std::make_tuple(false, Color3B(255, 255, 255), -1);
}

std::tuple<bool, Color3B, Size, int> MyXMLVisitor::getShadow() const
{
    const StyleEntry* entry = find([](const StyleEntry& e) { return e.effect == 2; });
    return entry ? std::make_tuple(true, entry->shadowColor, entry->shadowOffset, entry->shadowBlurRadius)
                 : std::make_tuple(false, Color3B(0, 0, 0), Size(2.0f, -2.0f), 0);
}

std::tuple<bool, Color3B> MyXMLVisitor::getGlow() const
{
    const StyleEntry* entry = find([](const StyleEntry& e) { return e.effect == 3; });
    return entry ? std::make_tuple(true, entry->glowColor) : std::make_tuple(false, Color3B(255, 255, 255));
}

// Builds one stack entry from a handler's style map. Fields without a key keep their unset values,
// which lets lookups pass through to outer entries. The order of the blocks decides who wins when
// several keys are present: link settings come after the plain font keys, and an explicit text
// effect comes last.
MyXMLVisitor::StyleEntry MyXMLVisitor::styleFrom(const ValueMap& map) const
{
    StyleEntry style;
    auto has = [&map](const std::string& key) { return map.find(key) != map.end(); };
    auto text = [&map](const std::string& key) { return map.at(key).toString(); };
    if (has(RichText::KEY_FONT_SIZE)) {
        style.fontSize = map.at(RichText::KEY_FONT_SIZE).toFloat();
    }
    if (has(RichText::KEY_FONT_SMALL)) {
        // The entry is not on the stack yet, so getFontSize returns the enclosing size. With 20 in
        // force, small gives 16 and big gives 25; a small inside that small gives 12.8.
        style.fontSize = getFontSize() * 0.8f;
    }
    if (has(RichText::KEY_FONT_BIG)) {
        style.fontSize = getFontSize() * 1.25f;
    }
    if (has(RichText::KEY_FONT_COLOR_STRING)) {
        style.color = RichText::parseColorString(text(RichText::KEY_FONT_COLOR_STRING));
        style.hasColor = true;
    }
    if (has(RichText::KEY_FONT_FACE)) {
        style.face = text(RichText::KEY_FONT_FACE);
    }
    style.bold = has(RichText::KEY_TEXT_BOLD);
    style.italic = has(RichText::KEY_TEXT_ITALIC);
    if (has(RichText::KEY_TEXT_LINE)) {
        const std::string line = text(RichText::KEY_TEXT_LINE);
        style.line = line == RichText::VALUE_TEXT_LINE_DEL ? 2 : line == RichText::VALUE_TEXT_LINE_UNDER ? 1 : 0;
    }
    if (has(RichText::KEY_URL)) {
        style.url = text(RichText::KEY_URL);
        // The widget's link colour replaces a colour given in the same map, whereas bold and
        // italic are only added to.
        style.color = _richText->getAnchorFontColor3B();
        style.hasColor = true;
        style.bold = style.bold || _richText->isAnchorTextBoldEnabled();
        style.italic = style.italic || _richText->isAnchorTextItalicEnabled();
        // An entry has room for one line kind, so strike-through wins if both link options are on.
        // The effects below work alike: glow is tested last and replaces shadow, which replaces
        // outline.
        if (_richText->isAnchorTextUnderlineEnabled()) {
            style.line = 1;
        }
        if (_richText->isAnchorTextDelEnabled()) {
            style.line = 2;
        }
        if (_richText->isAnchorTextOutlineEnabled()) {
            style.effect = 1;
            style.outlineColor = _richText->getAnchorTextOutlineColor3B();
            style.outlineSize = _richText->getAnchorTextOutlineSize();
        }
        if (_richText->isAnchorTextShadowEnabled()) {
            style.effect = 2;
            style.shadowColor = _richText->getAnchorTextShadowColor3B();
            style.shadowOffset = _richText->getAnchorTextShadowOffset();
            style.shadowBlurRadius = _richText->getAnchorTextShadowBlurRadius();
        }
        if (_richText->isAnchorTextGlowEnabled()) {
            style.effect = 3;
            style.glowColor = _richText->getAnchorTextGlowColor3B();
        }
    }
    if (has(RichText::KEY_TEXT_STYLE)) {
        const std::string effect = text(RichText::KEY_TEXT_STYLE);
        if (effect == RichText::VALUE_TEXT_STYLE_OUTLINE) {
            style.effect = 1;
            if (has(RichText::KEY_TEXT_OUTLINE_COLOR)) {
                style.outlineColor = RichText::parseColorString(text(RichText::KEY_TEXT_OUTLINE_COLOR));
            }
            if (has(RichText::KEY_TEXT_OUTLINE_SIZE)) {
                style.outlineSize = map.at(RichText::KEY_TEXT_OUTLINE_SIZE).toInt();
            }
        } else if (effect == RichText::VALUE_TEXT_STYLE_SHADOW) {
            style.effect = 2;
            if (has(RichText::KEY_TEXT_SHADOW_COLOR)) {
                style.shadowColor = RichText::parseColorString(text(RichText::KEY_TEXT_SHADOW_COLOR));
            }
            // The offset is taken only when both halves are given; otherwise it stays at zero.
            if (has(RichText::KEY_TEXT_SHADOW_OFFSET_WIDTH) && has(RichText::KEY_TEXT_SHADOW_OFFSET_HEIGHT)) {
                style.shadowOffset = Size(map.at(RichText::KEY_TEXT_SHADOW_OFFSET_WIDTH).toFloat(),
                                          map.at(RichText::KEY_TEXT_SHADOW_OFFSET_HEIGHT).toFloat());
            }
            if (has(RichText::KEY_TEXT_SHADOW_BLUR_RADIUS)) {
                style.shadowBlurRadius = map.at(RichText::KEY_TEXT_SHADOW_BLUR_RADIUS).toInt();
            }
        } else if (effect == RichText::VALUE_TEXT_STYLE_GLOW) {
            style.effect = 3;
            if (has(RichText::KEY_TEXT_GLOW_COLOR)) {
                style.glowColor = RichText::parseColorString(text(RichText::KEY_TEXT_GLOW_COLOR));
            }
        }
    }
    return style;
}

// Looks up the tag, lets its handler produce a style or an element, and records one flag per start
// tag so that endElement can undo exactly this step. The style is pushed before the element is
// coloured, so an element returned together with a style already uses it.
void MyXMLVisitor::startElement(void*, const char* name, const char** atts)
{
    const auto found = tagTable().find(name);
    if (found == tagTable().end() || !found->second.handleFunc) {
        // Unknown tags also get a flag, otherwise their end tag would consume the flag of the
        // enclosing tag. Text inside them is still added, in the surrounding style.
        _openTagPushed.push_back(false);
        return;
    }
    // A copy: the handler may register or remove tags.
    const TagEntry tag = found->second;
    auto [style, element] = tag.handleFunc(attributesToValueMap(atts));
    const bool pushes = tag.isFontElement && !style.empty();
    if (!style.empty()) {
        pushStyle(styleFrom(style));
    }
    // A non-style tag's style (a caller's handler may return one) stays
    // until the enclosing style ends, so only style tags pop.
    _openTagPushed.push_back(pushes);
    if (!element) {
        return;
    }
    // These elements are created by handlers that cannot see the style stack, so the inherited
    // values are filled in here. Taking over the url makes an image inside a link tag part of that
    // link.
    if (element->isType(RichElement::Type::NEWLINE)) {
        element->setColor(getColor());
    } else if (element->isType(RichElement::Type::IMAGE)) {
        element->setColor(getColor());
        static_cast<RichElementImage*>(element)->setUrl(getUrl());
    }
    addElement(element);
}

void MyXMLVisitor::endElement(void*, const char*)
{
    // The tag name is not needed: end tags arrive in reverse order of their start tags, so the
    // last flag belongs to the tag being closed.
    if (_openTagPushed.empty()) {
        return;
    }
    const bool pushed = _openTagPushed.back();
    _openTagPushed.pop_back();
    if (pushed) {
        popStyle();
    }
}

// Resolves every style property from the stack at the moment the text arrives and stores the
// results in the new element, so later pushes and pops do not affect it.
void MyXMLVisitor::characters(void*, const char* text, size_t length)
{
    const std::string url = getUrl();
    const auto [outline, outlineColor, outlineSize] = getOutline();
    const auto [shadow, shadowColor, shadowOffset, shadowBlurRadius] = getShadow();
    const auto [glow, glowColor] = getGlow();
    const std::pair<bool, uint32_t> styles[] = {
        {getItalic(), RichElementText::FLAG_ITALIC},
        {getBold(), RichElementText::FLAG_BOLD},
        {getUnderline(), RichElementText::FLAG_UNDERLINE},
        {getStrikethrough(), RichElementText::FLAG_STRIKETHROUGH},
        {!url.empty(), RichElementText::FLAG_URL},
        {outline, RichElementText::FLAG_OUTLINE},
        {shadow, RichElementText::FLAG_SHADOW},
        {glow, RichElementText::FLAG_GLOW},
    };
    uint32_t flags = 0;
    // Combines the active styles into one bit mask. Bold text inside a link, for instance, carries
    // at least the bold and url flags.
    for (const auto& [on, flag] : styles) {
        flags |= on ? flag : 0u;
    }
    // The text is copied with its explicit length because the parser's run need not end in a null
    // character. The effect values are passed even when their flag is off; they are then just the
    // lookup fallbacks.
    addElement(RichElementText::create(0, getColor(), 255, std::string(text, length), getFace(), getFontSize(), flags,
                                       url, outlineColor, outlineSize, shadowColor, shadowOffset, shadowBlurRadius,
                                       glowColor));
}

} // namespace kite::ui
