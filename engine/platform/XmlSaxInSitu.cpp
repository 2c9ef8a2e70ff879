/*
 * Walks the caller's buffer once, from front to back, and reports what it finds to a handler as
 * pointers into that same buffer. parse reads one top-level node at a time through parseNode;
 * parseElement puts an element with content on the _open stack, and parse then repeats
 * parseContentStep until closeElement has emptied that stack. Nesting therefore costs stack
 * entries, not recursion. Terminators and expanded references overwrite bytes already read, so
 * each write has to wait until the parser is done with the byte it replaces. The SAX2 handler
 * gathers a start tag's pieces into one call.
 */
#include "platform/XmlSaxInSitu.h"

#include <cstdint>
#include <string>

namespace rapidxml {

namespace {

// Bit flags, because one byte can belong to several classes: a letter may appear in both element
// and attribute names.
enum CharClass : unsigned char {
    kWhitespace = 1,
    kElementName = 2,
    kAttributeName = 4,
};

// Built at compile time. NUL belongs to no class, so a scan for any class stops at the terminator.
// Bytes from 0x80 up count as name bytes, which lets UTF-8 names through. '=' ends an attribute
// name but not an element name.
constexpr auto kClasses = [] {
    struct Table {
        unsigned char v[256];
    } t{};
    for (int c = 0; c < 256; ++c) {
        bool ws = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        bool special = c == 0 || ws || c == '/' || c == '>' || c == '?';
        t.v[c] = static_cast<unsigned char>((ws ? kWhitespace : 0) | (special ? 0 : kElementName) |
                                            (special || c == '!' || c == '<' || c == '=' ? 0 : kAttributeName));
    }
    return t;
}();

bool is(char c, CharClass k)
{
    // Plain char may be signed, and a byte such as 0xC3 would then index before the table without
    // the cast.
    return (kClasses.v[static_cast<unsigned char>(c)] & k) != 0;
}

// parse_error keeps the message pointer without copying the text, so pass string literals.
[[noreturn]] void fail(const char* what, char* where)
{
    throw parse_error(what, where);
}

// Steps to just after the next occurrence of `marker`.
void skipPast(char*& p, const char* marker)
{
    for (;;) {
        int i = 0;
        // A NUL in the text never equals a marker byte, so this comparison cannot run past the
        // terminator.
        while (marker[i] != 0 && p[i] == marker[i]) {
            ++i;
        }
        if (marker[i] == 0) {
            p += i;
            return;
        }
        if (*p == 0) {
            fail("unexpected end of data", p);
        }
        ++p;
    }
}

// True when the bytes at `p` start with `word` (compared byte by byte, so the
// comparison stops at the terminating NUL).
bool startsWith(const char* p, const char* word)
{
    for (; *word != 0; ++p, ++word) {
        if (*p != *word) {
            return false;
        }
    }
    return true;
}

// The names include the closing ';', so "&amp" without it does not match and its '&' stays
// literal.
struct NamedReference {
    const char* name; // after the '&'
    char value;
};

constexpr NamedReference kNamedReferences[] = {
    {"amp;", '&'}, {"apos;", '\''}, {"gt;", '>'}, {"lt;", '<'}, {"quot;", '"'},
};

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Writes one to four bytes; 0x20AC, for example, becomes E2 82 AC. A reference is longer in the
// text than its encoding ("&#x10000;" is nine bytes for four), so writing in place cannot overtake
// the reading position.
void writeUtf8(char*& dest, uint32_t code, char* where)
{
    auto put = [&dest](uint32_t byte) { *dest++ = static_cast<char>(byte); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else if (code <= kMaxCodePoint) {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        fail("invalid numeric character entity", where);
    }
}

// Expands the reference at src ('&') into dest; false when it is no
// reference, so the '&' is copied as it stands.
bool expandReference(char*& src, char*& dest)
{
    for (const NamedReference& ref : kNamedReferences) {
        if (startsWith(src + 1, ref.name)) {
            *dest++ = ref.value;
            src += 1 + std::char_traits<char>::length(ref.name);
            return true;
        }
    }
    if (src[1] != '#') {
        return false;
    }
    bool hex = src[2] == 'x';
    char* p = src + (hex ? 3 : 2);
    uint32_t code = 0;
    // Saturates just above the largest code point, so that a long digit run
    // is refused instead of wrapping round to a valid value.
    for (int d; (d = digitValue(*p, hex)) >= 0; ++p) {
        // The previous value is at most 0x110000, so the result is at most 0x110000F and fits in
        // 32 bits.
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        if (code > kMaxCodePoint) {
            code = kMaxCodePoint + 1;
        }
    }
    // A saturated code matches none of the encodings there and is refused, with the '&' as the
    // error position.
    writeUtf8(dest, code, src);
    if (*p != ';') {
        fail("expected ;", p);
    }
    src = p + 1;
    return true;
}

// Expands references in place from `src` up to `stop` (or a NUL); leaves
// `src` on the stop byte and returns the end of the expanded text.
char* expand(char*& src, char stop)
{
    // dest falls behind src with each reference: after "&lt;" it trails by three bytes. Expanded
    // characters are not examined again, so a "&quot;" inside a quoted value does not end it.
    char* dest = src;
    for (;;) {
        char c = *src;
        if (c == stop || c == 0) {
            return dest;
        }
        if (c == '&' && expandReference(src, dest)) {
            continue;
        }
        *dest++ = *src++;
    }
}

} // namespace

void xml_sax3_reader::skipWhitespace(char*& p) const
{
    while ((_end == nullptr || p < _end) && is(*p, kWhitespace)) {
        ++p;
    }
}

char* xml_sax3_reader::skipElementName(char* p) const
{
    while ((_end == nullptr || p < _end) && is(*p, kElementName)) {
        ++p;
    }
    return p;
}

char* xml_sax3_reader::skipAttributeName(char* p) const
{
    while ((_end == nullptr || p < _end) && is(*p, kAttributeName)) {
        ++p;
    }
    return p;
}

void xml_sax3_reader::parse(char* text, int length)
{
    // A parse that threw may have left entries pointing into its own buffer.
    _open.clear();
    if (length < 1) {
        return;
    }
    _end = text + length;
    char* p = text;
    if (startsWith(p, "\xEF\xBB\xBF")) {
        p += 3;
    }
    for (;;) {
        skipWhitespace(p);
        // Running out of text is a normal end only here, between top-level nodes; inside an
        // element parseContentStep treats it as an error.
        if (p >= _end || *p == 0) {
            return;
        }
        if (*p != '<') {
            fail("expected <", p);
        }
        ++p;
        if (!parseNode(p)) {
            continue;
        }
        // A step may push a child element, which then becomes the innermost one; the loop ends
        // when the top-level element itself has been popped.
        while (!_open.empty()) {
            if (parseContentStep(p)) {
                closeElement();
            }
        }
    }
}

// Markup starting with '?' or '!' is stepped over without a handler call and gives false, as does
// a self-closing element.
bool xml_sax3_reader::parseNode(char*& p)
{
    if (p[0] == '?') {
        // Setting bit 0x20 folds ASCII letters to lower case. The && chain stops at the first
        // mismatch, so a short text is not read beyond its NUL.
        bool declaration =
            (p[1] | 0x20) == 'x' && (p[2] | 0x20) == 'm' && (p[3] | 0x20) == 'l' && is(p[4], kWhitespace);
        p += declaration ? 5 : 1;
        skipPast(p, "?>");
        return false;
    }
    if (p[0] == '!') {
        if (startsWith(p, "!--")) {
            p += 3;
            skipPast(p, "-->");
        } else if (startsWith(p, "![CDATA[")) {
            p += 8;
            skipPast(p, "]]>");
        } else if (startsWith(p, "!DOCTYPE") && is(p[8], kWhitespace)) {
            p += 9;
            // Counts open '[' so that a '>' inside an internal subset, as in "<!DOCTYPE a
            // [<!ELEMENT a ANY>]>", does not end the declaration.
            int depth = 0;
            while (*p != '>' || depth > 0) {
                if (*p == 0) {
                    fail("unexpected end of data", p);
                }
                if (*p == '[') {
                    ++depth;
                }
                if (*p == ']' && depth > 0) {
                    --depth;
                }
                ++p;
            }
            ++p;
        } else {
            ++p;
            skipPast(p, ">");
        }
        return false;
    }
    return parseElement(p);
}

bool xml_sax3_reader::parseElement(char*& p)
{
    char* name = p;
    char* nameEnd = skipElementName(p);
    if (nameEnd == name) {
        fail("expected element name", p);
    }
    auto length = static_cast<size_t>(nameEnd - name);
    _handler->sax3ElementName(name, length);
    p = nameEnd;
    skipWhitespace(p);
    parseAttributes(p);
    _handler->sax3AttributesEnd();
    if (p[0] == '/') {
        if (p[1] != '>') {
            fail("expected >", p + 1);
        }
        // The name may end right at the '/', as in "<a/>", so it is terminated only after both
        // closing characters have been checked.
        p += 2;
        *nameEnd = 0;
        _handler->sax3ElementEnd(name, length);
        return false;
    }
    if (p[0] != '>') {
        fail("expected >", p);
    }
    ++p;
    // The name stays unterminated for now; closeElement writes the NUL when the element ends.
    _open.push_back({name, length});
    return true;
}

void xml_sax3_reader::parseAttributes(char*& p)
{
    while (is(*p, kAttributeName)) {
        char* name = p;
        char* nameEnd = skipAttributeName(p);
        p = nameEnd;
        skipWhitespace(p);
        if (*p != '=') {
            fail("expected =", p);
        }
        // In a="1" the name ends on the '=' itself, so the NUL may be written only after that byte
        // has been checked.
        ++p;
        *nameEnd = 0;
        skipWhitespace(p);
        char quote = *p;
        if (quote != '\'' && quote != '"') {
            fail("expected ' or \"", p);
        }
        ++p;
        char* value = p;
        char* valueEnd = expand(p, quote);
        if (*p != quote) {
            fail("expected ' or \"", p);
        }
        // Without references the value's terminator replaces the closing quote, so p must already
        // be past it.
        ++p;
        *valueEnd = 0;
        _handler->sax3Attribute(name, static_cast<size_t>(nameEnd - name), value,
                                static_cast<size_t>(valueEnd - value));
        skipWhitespace(p);
    }
}

bool xml_sax3_reader::parseContentStep(char*& p)
{
    char* start = p;
    skipWhitespace(p);
    if (*p == 0) {
        fail("unexpected end of data", p);
    }
    if (*p != '<') {
        // Whitespace directly before a tag is dropped, but once other text follows, the leading
        // whitespace belongs to it: "<a> hi </a>" reports " hi ".
        p = start;
        char* textEnd = expand(p, '<');
        // The terminator may land on the '<' itself, so the stop byte is
        // read first; from here on p stands for a '<'.
        bool ended = *p == 0;
        *textEnd = 0;
        _handler->sax3Text(start, static_cast<size_t>(textEnd - start));
        if (ended) {
            fail("unexpected end of data", p);
        }
    }
    if (p[1] == '/') {
        p = skipElementName(p + 2);
        skipWhitespace(p);
        if (*p != '>') {
            fail("expected >", p);
        }
        ++p;
        return true;
    }
    ++p;
    // The result can be ignored: an opened element is already on _open, where the loop in parse
    // finds it.
    parseNode(p);
    return false;
}

void xml_sax3_reader::closeElement()
{
    OpenElement element = _open.back();
    _open.pop_back();
    // The start tag was consumed long ago, so the byte after its name is free to overwrite.
    element.name[element.length] = 0;
    _handler->sax3ElementEnd(element.name, element.length);
}

void xml_sax2_handler::sax3ElementName(char* name, size_t length)
{
    _name = name;
    _nameLength = length;
}

// Stores pointers only; they stay usable because the parser does not move the text.
void xml_sax2_handler::sax3Attribute(const char* name, size_t, const char* value, size_t)
{
    _attributes.push_back(name);
    _attributes.push_back(value);
}

void xml_sax2_handler::sax3AttributesEnd()
{
    // In "<a>" the byte after the name is the '>' that parseElement checks next, so it is lent to
    // the terminator for the callback and then put back.
    char saved = _name[_nameLength];
    _name[_nameLength] = 0;
    if (_attributes.empty()) {
        // Gives handlers a valid array even without attributes, so they can loop to the null
        // pointer without a special case.
        const char* none[] = {nullptr};
        sax2StartElement(_name, _nameLength, none, 0);
    } else {
        _attributes.push_back(nullptr);
        // The count leaves out the null pointer: two attributes give 4. The array is reused for
        // the next element, so a handler must not keep it.
        sax2StartElement(_name, _nameLength, _attributes.data(), _attributes.size() - 1);
        _attributes.clear();
    }
    _name[_nameLength] = saved;
}

void xml_sax2_handler::sax3ElementEnd(const char* name, size_t length)
{
    sax2EndElement(name, length);
}

void xml_sax2_handler::sax3Text(const char* text, size_t length)
{
    sax2Text(text, length);
}

} // namespace rapidxml
