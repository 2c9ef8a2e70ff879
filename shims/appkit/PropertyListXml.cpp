/*
 * Turns XML property lists into PlistValue trees and back. Reading lets tinyxml2 build the
 * document, checks the root, then descends through parseObject, which calls itself by way of the
 * array and dictionary readers; an error at any depth comes back as nullopt and fails the whole
 * read. Writing recurses over the value in the same way and appends to a single output string.
 * Both directions share the base64 alphabet, and the number formats written are ones the readers
 * accept.
 */
#include "appkit/PropertyList.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace appkit {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Deeper nesting than any settings file has; bounds the reader's recursion.
constexpr int maxDepth = 256;

// Parsed values are built inside the optional: moving a finished value
// through a temporary makes GCC's optimiser lose track of which variant
// member is live.
using Parsed = std::optional<PlistValue>;

std::string encodeData(const PlistValue::Bytes& bytes)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (count > 1) {
            group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        }
        if (count > 2) {
            group |= bytes[i + 2];
        }
        // A group of count bytes fills count + 1 characters and '=' pads the rest. The single byte
        // 0x4D becomes the group 0x4D0000, whose top two sextets are 19 and 16, giving "TQ==".
        for (size_t k = 0; k < 4; ++k) {
            text += k <= count ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

// Standard base64 with white space allowed anywhere and '=' only as padding.
std::optional<PlistValue::Bytes> decodeData(std::string_view text)
{
    PlistValue::Bytes bytes;
    uint32_t group = 0;
    int pending = 0;
    bool padded = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        if (c == '=') {
            padded = true;
            continue;
        }
        // strchr also finds the alphabet's terminator, so a NUL character has to be ruled out
        // before the search.
        const char* found = c == '\0' ? nullptr : std::strchr(alphabet, c);
        // Once a '=' has been seen, only more '=' or white space may follow.
        if (found == nullptr || padded) {
            return std::nullopt;
        }
        group = (group << 6) | static_cast<uint32_t>(found - alphabet);
        if (++pending == 4) {
            bytes.push_back(static_cast<unsigned char>(group >> 16));
            bytes.push_back(static_cast<unsigned char>(group >> 8));
            bytes.push_back(static_cast<unsigned char>(group));
            group = 0;
            pending = 0;
        }
    }
    // One leftover character carries just 6 bits, too few for a byte.
    if (pending == 1) {
        return std::nullopt;
    }
    // Two or three leftover characters are shifted up to where a full group would have them, so
    // the same byte positions apply. "TQ" leaves 0x4D0, which shifted by 12 is 0x4D0000 and yields
    // 0x4D. The padding itself is not counted, so unpadded text decodes too.
    if (pending >= 2) {
        group <<= 6 * (4 - pending);
        bytes.push_back(static_cast<unsigned char>(group >> 16));
        if (pending == 3) {
            bytes.push_back(static_cast<unsigned char>(group >> 8));
        }
    }
    return bytes;
}

// The view points into the caller's text, here a node of the XML document, so it must not outlive
// that document. Null gives an empty view.
std::string_view trimmed(const char* text)
{
    std::string_view view(text == nullptr ? "" : text);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front()))) {
        view.remove_prefix(1);
    }
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back()))) {
        view.remove_suffix(1);
    }
    return view;
}

Parsed parseInteger(std::string_view text)
{
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t number = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    // For example, 18446744073709551615 does not fit int64_t, is read again as unsigned and is
    // stored as -1. Negative numbers out of range stay errors.
    if (result.ec == std::errc::result_out_of_range && !text.empty() && text.front() != '-') {
        // Unsigned 64-bit values beyond the signed range keep their bits.
        uint64_t wide = 0;
        result = std::from_chars(text.data(), text.data() + text.size(), wide);
        number = static_cast<int64_t>(wide);
    }
    // The number must span the whole text, so "12a" and empty text are rejected rather than read
    // in part.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return Parsed(std::in_place, number);
}

// from_chars also understands "nan" and "infinity", so the special values realText writes can be
// read back, "+infinity" after its plus sign is dropped. A number beyond the range of double is an
// error.
Parsed parseReal(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return Parsed(std::in_place, number);
}

// Declared ahead because the container readers below and parseObject call each other.
Parsed parseObject(const tinyxml2::XMLElement* element, int depth);

Parsed parseArray(const tinyxml2::XMLElement* element, int depth)
{
    PlistValue::Array items;
    for (auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        // The depth grows by one per container level, which is what lets parseObject stop runaway
        // nesting.
        auto item = parseObject(child, depth + 1);
        if (!item) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
    }
    return Parsed(std::in_place, std::move(items));
}

Parsed parseDictionary(const tinyxml2::XMLElement* element, int depth)
{
    PlistValue::Dictionary entries;
    // Children come in pairs, a key element followed by its object. The body moves key on to the
    // object and the loop step then moves past it, so each round uses up two elements; a key with
    // no object after it fails the read.
    for (auto* key = element->FirstChildElement(); key != nullptr; key = key->NextSiblingElement()) {
        const auto* object = key->NextSiblingElement();
        if (std::strcmp(key->Name(), "key") != 0 || object == nullptr) {
            return std::nullopt;
        }
        auto value = parseObject(object, depth + 1);
        if (!value) {
            return std::nullopt;
        }
        const char* name = key->GetText();
        // An empty key element has no text and becomes the empty string; when a key is repeated,
        // the last value wins.
        entries.insert_or_assign(name == nullptr ? std::string() : std::string(name), std::move(*value));
        key = object;
    }
    return Parsed(std::in_place, std::move(entries));
}

Parsed parseObject(const tinyxml2::XMLElement* element, int depth)
{
    if (depth > maxDepth) {
        return std::nullopt;
    }
    const std::string_view name = element->Name();
    // Null for an element without text, such as an empty string element, so each use below has to
    // allow for it.
    const char* text = element->GetText();
    if (name == "string") {
        return Parsed(std::in_place, std::string(text == nullptr ? "" : text));
    }
    if (name == "true") {
        return Parsed(std::in_place, true);
    }
    if (name == "false") {
        return Parsed(std::in_place, false);
    }
    if (name == "integer") {
        return parseInteger(trimmed(text));
    }
    if (name == "real") {
        return parseReal(trimmed(text));
    }
    if (name == "date") {
        return Parsed(std::in_place, PlistValue::Date{std::string(trimmed(text))});
    }
    if (name == "array") {
        return parseArray(element, depth);
    }
    if (name == "dict") {
        return parseDictionary(element, depth);
    }
    if (name == "data") {
        // Empty data is valid and gives zero bytes; only malformed base64 fails.
        auto bytes = decodeData(text == nullptr ? "" : text);
        return bytes ? Parsed(std::in_place, std::move(*bytes)) : std::nullopt;
    }
    return std::nullopt;
}

void appendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would
            // otherwise be negative and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
                // Carriage returns and control characters would not survive
                // XML's line-end and character rules as raw bytes.
                out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ';';
            } else {
                out += c;
            }
        }
    }
}

std::string realText(double number)
{
    if (std::isnan(number)) {
        return "nan";
    }
    if (std::isinf(number)) {
        return number > 0 ? "+infinity" : "-infinity";
    }
    char buffer[32];
    // Writes the shortest digits that read back to the same double, so 0.1 stays "0.1"; the
    // longest such text fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

// The text goes in unchanged, so strings, keys and dates must pass through appendEscaped first.
// Numbers and base64 contain nothing that needs escaping.
void appendElement(std::string& out, const char* tag, const std::string& escapedText)
{
    out += '<';
    out += tag;
    out += '>';
    out += escapedText;
    out += "</";
    out += tag;
    out += ">\n";
}

void serializeObject(std::string& out, const PlistValue& value, int indent)
{
    const std::string tabs(static_cast<size_t>(indent), '\t');
    // Each object indents its own first line, so callers append it straight after a line end.
    out += tabs;
    std::string escaped;
    switch (value.type()) {
    case PlistValue::Type::String:
        appendEscaped(escaped, value.string());
        appendElement(out, "string", escaped);
        break;
    case PlistValue::Type::Boolean:
        out += value.boolean() ? "<true/>\n" : "<false/>\n";
        break;
    case PlistValue::Type::Integer:
        appendElement(out, "integer", std::to_string(value.integer()));
        break;
    case PlistValue::Type::Real:
        appendElement(out, "real", realText(value.real()));
        break;
    case PlistValue::Type::Data:
        appendElement(out, "data", encodeData(value.data()));
        break;
    case PlistValue::Type::Date:
        appendEscaped(escaped, value.date().text);
        appendElement(out, "date", escaped);
        break;
    case PlistValue::Type::Array:
        if (value.array().empty()) {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const auto& item : value.array()) {
            serializeObject(out, item, indent + 1);
        }
        out += tabs + "</array>\n";
        break;
    case PlistValue::Type::Dictionary:
        if (value.dictionary().empty()) {
            out += "<dict/>\n";
            break;
        }
        out += "<dict>\n";
        for (const auto& [key, item] : value.dictionary()) {
            std::string escapedKey;
            appendEscaped(escapedKey, key);
            // A key sits one level inside its dictionary, at the same indent as the value that the
            // recursive call writes on the next line.
            out += tabs + '\t';
            appendElement(out, "key", escapedKey);
            serializeObject(out, item, indent + 1);
        }
        out += tabs + "</dict>\n";
        break;
    }
}

} // namespace

std::optional<PlistValue> parsePropertyList(const char* text, size_t size)
{
    if (text == nullptr || size == 0) {
        return std::nullopt;
    }
    // White space is preserved because it belongs to string values; the number and date readers
    // trim their own text.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        return std::nullopt;
    }
    const auto* root = document.RootElement();
    // The root must hold exactly one element, neither none nor several.
    if (root == nullptr || std::strcmp(root->Name(), "plist") != 0 || root->FirstChildElement() == nullptr ||
        root->FirstChildElement()->NextSiblingElement() != nullptr) {
        return std::nullopt;
    }
    // The result holds copies of the texts, so it stays valid when the document is destroyed on
    // return.
    return parseObject(root->FirstChildElement(), 0);
}

std::string serializePropertyList(const PlistValue& value)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    serializeObject(out, value, 0);
    out += "</plist>\n";
    return out;
}

} // namespace appkit
