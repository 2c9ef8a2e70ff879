/*
 * Keeps a rich text's elements and its named default styles, opens its links and converts colours
 * to and from text. The style setters and getters and setDefaults all work on the one _defaults
 * map, so a value set by any of them is seen by the others. Colours are kept there as strings and
 * parsed only when a Color3B is asked for. Changes to the element list, wrap mode, alignment or
 * size mode do no layout themselves but mark it due through _layoutDirty.
 */
#include "ui/RichText.h"

#include "base/ObjectFactory.h"
#include "console/Log.h"
#include "platform/Application.h"
#include "ui/WidgetCallbacks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

namespace kite::ui {

// Each string's value is its own member name: KEY_URL holds "KEY_URL". Renaming a member therefore
// also changes the key that callers' maps must use. The strings are built during static
// initialisation, so static objects in other source files cannot count on them being ready.
#define KITE_RICH_TEXT_STRING(name) const std::string RichText::name(#name)
KITE_RICH_TEXT_STRING(KEY_VERTICAL_SPACE);
KITE_RICH_TEXT_STRING(KEY_WRAP_MODE);
KITE_RICH_TEXT_STRING(KEY_HORIZONTAL_ALIGNMENT);
KITE_RICH_TEXT_STRING(KEY_FONT_COLOR_STRING);
KITE_RICH_TEXT_STRING(KEY_FONT_SIZE);
KITE_RICH_TEXT_STRING(KEY_FONT_SMALL);
KITE_RICH_TEXT_STRING(KEY_FONT_BIG);
KITE_RICH_TEXT_STRING(KEY_FONT_FACE);
KITE_RICH_TEXT_STRING(KEY_TEXT_BOLD);
KITE_RICH_TEXT_STRING(KEY_TEXT_ITALIC);
KITE_RICH_TEXT_STRING(KEY_TEXT_LINE);
KITE_RICH_TEXT_STRING(VALUE_TEXT_LINE_NONE);
KITE_RICH_TEXT_STRING(VALUE_TEXT_LINE_DEL);
KITE_RICH_TEXT_STRING(VALUE_TEXT_LINE_UNDER);
KITE_RICH_TEXT_STRING(KEY_TEXT_STYLE);
KITE_RICH_TEXT_STRING(VALUE_TEXT_STYLE_NONE);
KITE_RICH_TEXT_STRING(VALUE_TEXT_STYLE_OUTLINE);
KITE_RICH_TEXT_STRING(VALUE_TEXT_STYLE_SHADOW);
KITE_RICH_TEXT_STRING(VALUE_TEXT_STYLE_GLOW);
KITE_RICH_TEXT_STRING(KEY_TEXT_OUTLINE_COLOR);
KITE_RICH_TEXT_STRING(KEY_TEXT_OUTLINE_SIZE);
KITE_RICH_TEXT_STRING(KEY_TEXT_SHADOW_COLOR);
KITE_RICH_TEXT_STRING(KEY_TEXT_SHADOW_OFFSET_WIDTH);
KITE_RICH_TEXT_STRING(KEY_TEXT_SHADOW_OFFSET_HEIGHT);
KITE_RICH_TEXT_STRING(KEY_TEXT_SHADOW_BLUR_RADIUS);
KITE_RICH_TEXT_STRING(KEY_TEXT_GLOW_COLOR);
KITE_RICH_TEXT_STRING(KEY_URL);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_FONT_COLOR_STRING);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_BOLD);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_ITALIC);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_LINE);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_STYLE);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_OUTLINE_COLOR);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_OUTLINE_SIZE);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_SHADOW_COLOR);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS);
KITE_RICH_TEXT_STRING(KEY_ANCHOR_TEXT_GLOW_COLOR);
#undef KITE_RICH_TEXT_STRING

namespace {

// Runs during static initialisation and ties the type name to createInstance.
const ObjectFactory::TypeEntry richTextType("RichText", &RichText::createInstance);

// The type a default is stored as, whatever type the caller's value had.
enum class Conversion { FLOAT, INT, BOOL, STRING };

// How setDefaults stores each key it knows.
const std::vector<std::pair<const std::string*, Conversion>>& defaultsConversions()
{
    // Built on the first call. It points to the key strings instead of copying them, which works
    // because they last as long as the program. Keys not listed, such as KEY_TEXT_BOLD or KEY_URL,
    // are passed over by setDefaults.
    static const std::vector<std::pair<const std::string*, Conversion>> table = {
        {&RichText::KEY_VERTICAL_SPACE, Conversion::FLOAT},
        {&RichText::KEY_WRAP_MODE, Conversion::INT},
        {&RichText::KEY_HORIZONTAL_ALIGNMENT, Conversion::INT},
        {&RichText::KEY_FONT_COLOR_STRING, Conversion::STRING},
        {&RichText::KEY_FONT_SIZE, Conversion::FLOAT},
        {&RichText::KEY_FONT_FACE, Conversion::STRING},
        {&RichText::KEY_ANCHOR_FONT_COLOR_STRING, Conversion::STRING},
        {&RichText::KEY_ANCHOR_TEXT_BOLD, Conversion::BOOL},
        {&RichText::KEY_ANCHOR_TEXT_ITALIC, Conversion::BOOL},
        {&RichText::KEY_ANCHOR_TEXT_LINE, Conversion::STRING},
        {&RichText::KEY_ANCHOR_TEXT_STYLE, Conversion::STRING},
        {&RichText::KEY_ANCHOR_TEXT_OUTLINE_COLOR, Conversion::STRING},
        {&RichText::KEY_ANCHOR_TEXT_OUTLINE_SIZE, Conversion::INT},
        {&RichText::KEY_ANCHOR_TEXT_SHADOW_COLOR, Conversion::STRING},
        {&RichText::KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH, Conversion::FLOAT},
        {&RichText::KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT, Conversion::FLOAT},
        {&RichText::KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS, Conversion::INT},
        {&RichText::KEY_ANCHOR_TEXT_GLOW_COLOR, Conversion::STRING},
    };
    return table;
}

// Makes the stored type independent of the caller's, so an entry has one known type after
// setDefaults.
Value converted(const Value& value, Conversion conversion)
{
    switch (conversion) {
    case Conversion::FLOAT:
        return Value(value.toFloat());
    case Conversion::INT:
        return Value(value.toInt());
    case Conversion::BOOL:
        return Value(value.toBool());
    case Conversion::STRING:
        // Leaves the switch for the string conversion below, which also gives the function a
        // return on every path.
        break;
    }
    return Value(value.toString());
}

// Accepts both letter cases: 'f' and 'F' give 5 + 10 = 15. Any other character gives -1, which no
// digit can produce.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The value of `digits` hexadecimal digits from `from`, or -1 when one of
// them is not a digit.
int hexNumber(const std::string& text, size_t from, size_t digits)
{
    // For "7f" the number becomes 7 and then 7 * 16 + 15 = 127. The caller must make sure that
    // from + digits stays within the text; parseColorString does so by checking the length first.
    int number = 0;
    for (size_t i = from; i < from + digits; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) {
            return -1;
        }
        number = number * 16 + digit;
    }
    return number;
}

} // namespace

// Fills the defaults before any init runs, so both create and createWithXML start from them. The
// outline, shadow and glow details are not filled in; their getters supply a fallback while the
// entries are missing.
RichText::RichText()
{
    _defaults[KEY_VERTICAL_SPACE] = Value(0.0f);
    _defaults[KEY_WRAP_MODE] = Value(static_cast<int>(WrapMode::WRAP_PER_WORD));
    _defaults[KEY_HORIZONTAL_ALIGNMENT] = Value(static_cast<int>(HorizontalAlignment::LEFT));
    _defaults[KEY_FONT_COLOR_STRING] = Value("#ffffff");
    _defaults[KEY_FONT_SIZE] = Value(12.0f);
    _defaults[KEY_FONT_FACE] = Value("Verdana");
    _defaults[KEY_ANCHOR_FONT_COLOR_STRING] = Value("#0000FF");
    _defaults[KEY_ANCHOR_TEXT_BOLD] = Value(false);
    _defaults[KEY_ANCHOR_TEXT_ITALIC] = Value(false);
    _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_NONE);
    _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
}

RichText::~RichText() = default;

RichText* RichText::create()
{
    return createNode<RichText>();
}

// Constructs by hand because this path initialises through initWithXML with arguments, where
// create uses createNode with none. Returns null when the allocation or initWithXML fails.
RichText* RichText::createWithXML(const std::string& xml, const ValueMap& defaults, const LinkHandler& handleOpenUrl)
{
    auto* widget = new (std::nothrow) RichText;
    if (!widget) {
        return nullptr;
    }
    if (!widget->initWithXML(xml, defaults, handleOpenUrl)) {
        // Not yet autoreleased at this point, so a failed widget is deleted directly.
        delete widget;
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

Ref* RichText::createInstance()
{
    return create();
}

bool RichText::init()
{
    return Widget::init();
}

// The index goes to the list unchecked, so it must be a valid insert position.
void RichText::insertElement(RichElement* element, int index)
{
    _elements.insert(index, element);
    _layoutDirty = true;
}

void RichText::pushBackElement(RichElement* element)
{
    _elements.pushBack(element);
    _layoutDirty = true;
}

void RichText::removeElement(int index)
{
    _elements.erase(index);
    _layoutDirty = true;
}

// The layout is marked due even if the element was not in the list.
void RichText::removeElement(RichElement* element)
{
    _elements.eraseObject(element);
    _layoutDirty = true;
}

// Looks the key up with find because operator[] would insert a missing entry and cannot be used in
// a const method. A missing key reads as 0.
int RichText::defaultInt(const std::string& key) const
{
    const auto found = _defaults.find(key);
    return found == _defaults.end() ? 0 : found->second.toInt();
}

float RichText::defaultFloat(const std::string& key) const
{
    const auto found = _defaults.find(key);
    return found == _defaults.end() ? 0.0f : found->second.toFloat();
}

void RichText::setWrapMode(WrapMode wrapMode)
{
    // Setting the present mode again does not ask for a new layout.
    if (defaultInt(KEY_WRAP_MODE) != static_cast<int>(wrapMode)) {
        _defaults[KEY_WRAP_MODE] = Value(static_cast<int>(wrapMode));
        _layoutDirty = true;
    }
}

RichText::WrapMode RichText::getWrapMode() const
{
    return static_cast<WrapMode>(defaultInt(KEY_WRAP_MODE));
}

void RichText::setHorizontalAlignment(HorizontalAlignment alignment)
{
    if (defaultInt(KEY_HORIZONTAL_ALIGNMENT) != static_cast<int>(alignment)) {
        _defaults[KEY_HORIZONTAL_ALIGNMENT] = Value(static_cast<int>(alignment));
        _layoutDirty = true;
    }
}

RichText::HorizontalAlignment RichText::getHorizontalAlignment() const
{
    return static_cast<HorizontalAlignment>(defaultInt(KEY_HORIZONTAL_ALIGNMENT));
}

void RichText::setVerticalSpace(float space)
{
    _defaults[KEY_VERTICAL_SPACE] = Value(space);
}

void RichText::ignoreContentAdaptWithSize(bool ignore)
{
    // An unchanged value skips both the new layout and the base class call.
    if (_ignoreSize != ignore) {
        _layoutDirty = true;
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

// The string is stored unchecked. A malformed one shows only when it is parsed, where
// getFontColor3B answers white.
void RichText::setFontColor(const std::string& color)
{
    _defaults[KEY_FONT_COLOR_STRING] = Value(color);
}

// Not const because operator[] may insert; the constructor has filled this entry, so normally it
// only reads.
std::string RichText::getFontColor()
{
    return _defaults[KEY_FONT_COLOR_STRING].toString();
}

Color3B RichText::getFontColor3B()
{
    return parseColorString(getFontColor());
}

void RichText::setFontSize(float size)
{
    _defaults[KEY_FONT_SIZE] = Value(size);
}

float RichText::getFontSize()
{
    return _defaults[KEY_FONT_SIZE].toFloat();
}

void RichText::setFontFace(const std::string& face)
{
    _defaults[KEY_FONT_FACE] = Value(face);
}

std::string RichText::getFontFace()
{
    return _defaults[KEY_FONT_FACE].toString();
}

// Kept as text like the font colour, and parsed by getAnchorFontColor3B.
void RichText::setAnchorFontColor(const std::string& color)
{
    _defaults[KEY_ANCHOR_FONT_COLOR_STRING] = Value(color);
}

std::string RichText::getAnchorFontColor()
{
    return _defaults[KEY_ANCHOR_FONT_COLOR_STRING].toString();
}

Color3B RichText::getAnchorFontColor3B()
{
    return parseColorString(getAnchorFontColor());
}

void RichText::setAnchorTextBold(bool enable)
{
    _defaults[KEY_ANCHOR_TEXT_BOLD] = Value(enable);
}

bool RichText::isAnchorTextBoldEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_BOLD].toBool();
}

void RichText::setAnchorTextItalic(bool enable)
{
    _defaults[KEY_ANCHOR_TEXT_ITALIC] = Value(enable);
}

bool RichText::isAnchorTextItalicEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_ITALIC].toBool();
}

namespace {

// Switching one line or style value on replaces the entry; switching it
// off clears the entry only while it holds that value, so the other
// values stay.
void switchEntry(ValueMap& defaults, const std::string& key, const std::string& value, const std::string& none,
                 bool enable)
{
    if (enable) {
        defaults[key] = Value(value);
    } else if (defaults[key].toString() == value) {
        defaults[key] = Value(none);
    }
}

} // namespace

// Strike-through and underline share one entry, so a link has at most one of them. With underline
// on, enabling strike-through replaces it, while disabling strike-through leaves the underline
// alone.
void RichText::setAnchorTextDel(bool enable)
{
    switchEntry(_defaults, KEY_ANCHOR_TEXT_LINE, VALUE_TEXT_LINE_DEL, VALUE_TEXT_LINE_NONE, enable);
}

bool RichText::isAnchorTextDelEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_LINE].toString() == VALUE_TEXT_LINE_DEL;
}

void RichText::setAnchorTextUnderline(bool enable)
{
    switchEntry(_defaults, KEY_ANCHOR_TEXT_LINE, VALUE_TEXT_LINE_UNDER, VALUE_TEXT_LINE_NONE, enable);
}

bool RichText::isAnchorTextUnderlineEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_LINE].toString() == VALUE_TEXT_LINE_UNDER;
}

// Outline, shadow and glow share the style entry, so enabling one ends the other two. Colour and
// size are stored even when enable is false, and the getters then report them although the outline
// is off.
void RichText::setAnchorTextOutline(bool enable, const Color3B& outlineColor, int outlineSize)
{
    switchEntry(_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_OUTLINE, VALUE_TEXT_STYLE_NONE, enable);
    _defaults[KEY_ANCHOR_TEXT_OUTLINE_COLOR] = Value(makeColorString(outlineColor));
    _defaults[KEY_ANCHOR_TEXT_OUTLINE_SIZE] = Value(outlineSize);
}

bool RichText::isAnchorTextOutlineEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_STYLE].toString() == VALUE_TEXT_STYLE_OUTLINE;
}

namespace {

// A missing entry gives black, whereas an entry that cannot be parsed gives white from
// parseColorString.
Color3B colorEntry(const ValueMap& defaults, const std::string& key)
{
    const auto found = defaults.find(key);
    return found == defaults.end() ? Color3B(0, 0, 0) : RichText::parseColorString(found->second.toString());
}

// Lets callers tell a missing entry from a stored one, so that each can choose its own fallback.
// The pointer refers into the map and must not be kept after the entry goes.
const Value* entry(const ValueMap& defaults, const std::string& key)
{
    const auto found = defaults.find(key);
    return found == defaults.end() ? nullptr : &found->second;
}

} // namespace

Color3B RichText::getAnchorTextOutlineColor3B()
{
    return colorEntry(_defaults, KEY_ANCHOR_TEXT_OUTLINE_COLOR);
}

int RichText::getAnchorTextOutlineSize()
{
    const Value* size = entry(_defaults, KEY_ANCHOR_TEXT_OUTLINE_SIZE);
    // The same -1 that RichElementText uses as its default outline size.
    return size ? size->toInt() : -1;
}

// Stores the details whatever enable says, as the outline setter does. The offset is split into
// two entries, since each entry holds a single number.
void RichText::setAnchorTextShadow(bool enable, const Color3B& shadowColor, const Size& offset, int blurRadius)
{
    switchEntry(_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_SHADOW, VALUE_TEXT_STYLE_NONE, enable);
    _defaults[KEY_ANCHOR_TEXT_SHADOW_COLOR] = Value(makeColorString(shadowColor));
    _defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH] = Value(offset.width);
    _defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT] = Value(offset.height);
    _defaults[KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS] = Value(blurRadius);
}

bool RichText::isAnchorTextShadowEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_STYLE].toString() == VALUE_TEXT_STYLE_SHADOW;
}

Color3B RichText::getAnchorTextShadowColor3B()
{
    return colorEntry(_defaults, KEY_ANCHOR_TEXT_SHADOW_COLOR);
}

Size RichText::getAnchorTextShadowOffset()
{
    const Value* width = entry(_defaults, KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH);
    const Value* height = entry(_defaults, KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT);
    // Each half falls back by itself, together giving (2, -2), the default offset of
    // RichElementText. With only a width of 5 stored, the result is (5, -2).
    return Size(width ? width->toFloat() : 2.0f, height ? height->toFloat() : -2.0f);
}

int RichText::getAnchorTextShadowBlurRadius()
{
    const Value* radius = entry(_defaults, KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS);
    return radius ? radius->toInt() : 0;
}

// Enabling glow replaces an outline or shadow style, but their stored colours and sizes remain.
void RichText::setAnchorTextGlow(bool enable, const Color3B& glowColor)
{
    switchEntry(_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_GLOW, VALUE_TEXT_STYLE_NONE, enable);
    _defaults[KEY_ANCHOR_TEXT_GLOW_COLOR] = Value(makeColorString(glowColor));
}

bool RichText::isAnchorTextGlowEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_STYLE].toString() == VALUE_TEXT_STYLE_GLOW;
}

Color3B RichText::getAnchorTextGlowColor3B()
{
    return colorEntry(_defaults, KEY_ANCHOR_TEXT_GLOW_COLOR);
}

// Merges the given map into the present defaults: keys it lacks keep their value, and known keys
// are converted to their fixed type.
void RichText::setDefaults(const ValueMap& defaults)
{
    // Read everything before storing, so passing getDefaults() works.
    std::vector<std::pair<std::string, Value>> updates;
    // Walks the table rather than the caller's map, so keys that the table does not know are never
    // stored.
    for (const auto& [key, conversion] : defaultsConversions()) {
        if (const Value* value = entry(defaults, *key)) {
            updates.emplace_back(*key, converted(*value, conversion));
        }
    }
    for (auto& [key, value] : updates) {
        _defaults[key] = std::move(value);
    }
}

bool RichText::isWebURL(const std::string& url)
{
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return url.find(':') != std::string::npos && (scheme == "http" || scheme == "https") &&
           url.compare(scheme.size(), 3, "://") == 0;
}

// A link handler receives every URL, whatever its scheme; the limit to web links applies only when
// no handler is set.
void RichText::openUrl(const std::string& url)
{
    if (_linkHandler) {
        // The handler is the caller's code and may drop the last reference to this widget, so the
        // guard is in place before the call and lasts until it returns.
        RetainedDuring guard(this);
        callCopy(_linkHandler, url);
        return;
    }
    if (!isWebURL(url)) {
        log("RichText::openUrl error: only http and https links are opened, not \"%s\"", url.c_str());
        return;
    }
    // Without an application object the link is silently left unopened.
    if (Application* application = Application::getInstance()) {
        application->openURL(url);
    }
}

std::string RichText::makeColorString(const Color3B& color)
{
    // Room for '#', six digits and the terminating zero. Components are at most 255, so each takes
    // exactly two digits: (255, 128, 0) becomes "#ff8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

std::string RichText::makeColorString(const Color4B& color)
{
    // Two characters more than the RGB form, for the alpha digits at the end.
    char text[10];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", color.r, color.g, color.b, color.a);
    return text;
}

// The length picks the form: 4 for "#rgb", 7 for "#rrggbb" and 9 for "#rrggbbaa". Any other length
// gives white without a log message, while a bad digit gives white with one.
Color3B RichText::parseColorString(const std::string& color)
{
    const size_t length = color.size();
    if (length != 4 && length != 7 && length != 9) {
        return Color3B(255, 255, 255);
    }
    const size_t digits = length == 4 ? 1 : 2;
    // A single digit stands for itself doubled, d * 16 + d = d * 17. So "#f80" gives 15 * 17 =
    // 255, 8 * 17 = 136 and 0.
    const int scale = length == 4 ? 17 : 1;
    int components[4] = {0, 0, 0, 0};
    // Runs three times for lengths 4 and 7 and four times for length 9, so it stays within the
    // array and the text. The alpha digits must be valid too, although the result leaves them out.
    for (size_t i = 0; i * digits + 1 < length; ++i) {
        components[i] = hexNumber(color, 1 + i * digits, digits);
        if (components[i] < 0) {
            log("RichText::parseColorString error: \"%s\" is not a hexadecimal colour", color.c_str());
            return Color3B(255, 255, 255);
        }
    }
    return Color3B(static_cast<uint8_t>(components[0] * scale), static_cast<uint8_t>(components[1] * scale),
                   static_cast<uint8_t>(components[2] * scale));
}

} // namespace kite::ui
