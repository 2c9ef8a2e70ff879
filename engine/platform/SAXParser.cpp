/*
 * Turns XML text into start, end and character events on the reader's delegate, by two routes. The
 * copying route builds a complete tinyxml2 document and then walks it, while the in-place route
 * reports events as it parses the caller's buffer. Each route has a small handler that passes
 * events to the static functions, which cast the context back to the reader and call its delegate.
 */
#include "platform/SAXParser.h"

#include <tinyxml2.h>

#include <vector>

#include "platform/FileUtils.h"
#include "platform/XmlSaxInSitu.h"

namespace kite {

namespace {

// Walks a tinyxml2 document depth first and reports to the reader's delegate.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXReader* reader) : _reader(reader) {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override
    {
        // Flattens the attribute list: a="1" b="2" becomes a, 1, b, 2, null. An element without
        // attributes still passes an array, holding just the null, so delegates can loop without a
        // null check.
        std::vector<const char*> atts;
        for (; attribute != nullptr; attribute = attribute->Next()) {
            atts.push_back(attribute->Name());
            atts.push_back(attribute->Value());
        }
        atts.push_back(nullptr);
        SAXReader::startElement(_reader, element.Value(), atts.data());
        // Returning true makes tinyxml2 go on to the children and siblings; false would cut the
        // walk short.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        SAXReader::endElement(_reader, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        // tinyxml2 gives the text as a NUL-terminated string without a length, so it is measured
        // here.
        SAXReader::characters(_reader, value, std::char_traits<char>::length(value));
        return true;
    }

private:
    SAXReader* _reader;
};

// Forwards the in-place parser's assembled events to the reader's delegate.
class RapidXmlSaxHander : public rapidxml::xml_sax2_handler {
public:
    explicit RapidXmlSaxHander(SAXReader* reader) : _reader(reader) {}

    void sax2StartElement(const char* name, size_t, const char** atts, size_t) override
    {
        SAXReader::startElement(_reader, name, atts);
    }
    void sax2EndElement(const char* name, size_t) override { SAXReader::endElement(_reader, name); }
    void sax2Text(const char* text, size_t length) override { SAXReader::characters(_reader, text, length); }

private:
    SAXReader* _reader;
};

} // namespace

bool SAXReader::parse(const char* xmlData, size_t length)
{
    // The first argument turns on entity decoding, so &amp; reaches the delegate as &. The
    // whitespace mode keeps spaces and line breaks in text as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // The whole text is parsed before the walk begins, so malformed input produces no events at
    // all.
    if (document.Parse(xmlData, length) != tinyxml2::XML_SUCCESS) {
        return false;
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool SAXReader::parse(const std::string& filename)
{
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull()) {
        return false;
    }
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

bool SAXReader::parseInPlace(char* xmlData, size_t length)
{
    RapidXmlSaxHander handler(this);
    rapidxml::xml_sax3_reader reader(&handler);
    // Parse errors arrive as exceptions and end here as false. An exception of another type thrown
    // by the delegate passes through to the caller.
    try {
        reader.parse(xmlData, static_cast<int>(length));
    } catch (const rapidxml::parse_error&) {
        return false;
    }
    return true;
}

void SAXReader::startElement(void* ctx, const char* name, const char** atts)
{
    static_cast<SAXReader*>(ctx)->_delegator->startElement(ctx, name, atts);
}

void SAXReader::endElement(void* ctx, const char* name)
{
    static_cast<SAXReader*>(ctx)->_delegator->endElement(ctx, name);
}

void SAXReader::characters(void* ctx, const char* text, size_t length)
{
    static_cast<SAXReader*>(ctx)->_delegator->characters(ctx, text, length);
}

} // namespace kite
