/*
 * Checks how XML text turns into parser events, both when it is parsed inside the caller's buffer
 * and when it is parsed from const text. A recorder turns each callback into a string, so a whole
 * parse can be compared with an expected list, including the events sent before a failure. Error
 * wording is tested one layer down, on the rapidxml reader, because the reader used elsewhere
 * gives these tests just success or failure. Table-driven cases cover the grammar, and separate
 * tests cover the length limit, the rewritten buffer, size and nesting.
 */
#include "platform/SAXParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/XmlSaxInSitu.h"

namespace {

// Records every event as one line of text.
class Recorder : public kite::SAXDelegator {
public:
    std::vector<std::string> events;
    void* lastContext = nullptr;

    void startElement(void* ctx, const char* name, const char** atts) override
    {
        lastContext = ctx;
        std::string e = std::string("start ") + name;
        // Attributes arrive as alternating name and value pointers ended by a null, hence the step
        // of two: a, 1, b, two, null becomes " a=1 b=two".
        for (const char** a = atts; *a != nullptr; a += 2)
            e += std::string(" ") + a[0] + "=" + a[1];
        events.push_back(e);
    }
    void endElement(void* ctx, const char* name) override
    {
        lastContext = ctx;
        events.push_back(std::string("end ") + name);
    }
    void characters(void* ctx, const char* text, size_t length) override
    {
        lastContext = ctx;
        events.push_back("text [" + std::string(text, length) + "]");
    }
};

using Events = std::vector<std::string>;

struct InPlace {
    bool ok;
    Events events;
};

// Takes the string by value because the parser writes into the buffer: each call gets its own
// writable copy and a string literal can be passed. The events are copied strings, so they stay
// valid once that buffer is gone.
InPlace parseInPlace(std::string text)
{
    Recorder recorder;
    kite::SAXReader reader;
    reader.setDelegator(&recorder);
    bool ok = reader.parseInPlace(text.data(), text.size());
    return {ok, recorder.events};
}

// The message of the parser's error for `text`, or "" when it parses.
std::string errorOf(std::string text)
{
    // Discards the events, since the message of the thrown error is all that matters here.
    struct Null : rapidxml::xml_sax2_handler {
        void sax2StartElement(const char*, size_t, const char**, size_t) override {}
        void sax2EndElement(const char*, size_t) override {}
        void sax2Text(const char*, size_t) override {}
    } handler;
    rapidxml::xml_sax3_reader reader(&handler);
    try {
        reader.parse(text.data(), static_cast<int>(text.size()));
    } catch (const rapidxml::parse_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(SAXParserInPlace, EventSequences)
{
    struct Case {
        const char* xml;
        bool ok;
        Events events;
    };
    // A failed parse keeps the events sent before the error, as "<open>" shows. An end event
    // carries the name of the opened element, even for "</other>", CDATA yields no text event, and
    // whitespace alone between tags yields none either, while " x " keeps its spaces. 4294967361
    // is 2^32 + 65, so arithmetic that wrapped at 32 bits would accept it as "A".
    const Case cases[] = {
        {"<p a='1' b=\"two\">fish &amp; chips</p>", true, {"start p a=1 b=two", "text [fish & chips]", "end p"}},
        {"<?xml version=\"1.0\"?><!-- note --><e/>", true, {"start e", "end e"}},
        {"<e><![CDATA[<not> & parsed]]></e>", true, {"start e", "end e"}},
        {"<e>\n  <c/>\n </e>", true, {"start e", "start c", "end c", "end e"}},
        {"<e> x </e>", true, {"start e", "text [ x ]", "end e"}},
        {"<open></other>", true, {"start open", "end open"}},
        {"<open>", false, {"start open"}},
        {"<open>text", false, {"start open", "text [text]"}},
        {"abc<e/>", false, {}},
        {"<t>&#x41;&#66;&#x20AC;</t>", true, {"start t", "text [AB\xE2\x82\xAC]", "end t"}},
        {"<t>&#x10FFFF;</t>", true, {"start t", "text [\xF4\x8F\xBF\xBF]", "end t"}},
        {"<t>&#x110000;</t>", false, {"start t"}},
        {"<t>&#4294967361;</t>", false, {"start t"}},
        {"<t>&#65<b/></t>", false, {"start t"}},
        {"<t>a &word; b &</t>", true, {"start t", "text [a &word; b &]", "end t"}},
        {"<t a='&lt;&gt;&quot;&apos;'/>", true, {"start t a=<>\"'", "end t"}},
        {"\xEF\xBB\xBF<e/>", true, {"start e", "end e"}},
        {"<a/><b/>", true, {"start a", "end a", "start b", "end b"}},
        {"<!DOCTYPE d [<!ELEMENT x [y]>]><e/>", true, {"start e", "end e"}},
        {"<?pi stuff?><!other><e>1<i>2</i>3</e>",
         true,
         {"start e", "text [1]", "start i", "text [2]", "end i", "text [3]", "end e"}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        InPlace result = parseInPlace(c.xml);
        EXPECT_EQ(result.ok, c.ok) << c.xml;
        EXPECT_EQ(result.events, c.events) << c.xml;
    }
}

TEST(SAXParserInPlace, ErrorMessages)
{
    // 1114112 is 0x110000 in decimal, one past the last Unicode code point, so both notations meet
    // the same limit.
    const std::pair<const char*, const char*> cases[] = {
        {"x", "expected <"},
        {"<a>", "unexpected end of data"},
        {"<!-- open", "unexpected end of data"},
        {"<![CDATA[ open", "unexpected end of data"},
        {"<?xml open", "unexpected end of data"},
        {"<!DOCTYPE d [ >", "unexpected end of data"},
        {"< a/>", "expected element name"},
        {"<a/ >", "expected >"},
        {"<a b='1'?>", "expected >"},
        {"<a></a x>", "expected >"},
        {"<a b>", "expected ="},
        {"<a b=1>", "expected ' or \""},
        {"<a b='1>", "expected ' or \""},
        {"<a>&#65</a>", "expected ;"},
        {"<a>&#x110000;</a>", "invalid numeric character entity"},
        {"<a b='&#1114112;'/>", "invalid numeric character entity"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(errorOf(xml), message) << xml;
}

TEST(SAXParserInPlace, StopsAtTheLengthAndRewritesTheBuffer)
{
    // Bytes after the given length are not parsed.
    std::string text = "<a/>   junk";
    Recorder recorder;
    kite::SAXReader reader;
    reader.setDelegator(&recorder);
    // Four bytes cover exactly "<a/>". If the parser read on, the trailing "junk" would fail the
    // parse, as text outside an element does.
    EXPECT_TRUE(reader.parseInPlace(text.data(), 4));
    EXPECT_EQ(recorder.events, (Events{"start a", "end a"}));
    EXPECT_EQ(recorder.lastContext, &reader);

    // A decimal reference that misses its ';' has written its byte already.
    std::string bad = "<t>&#66<b/></t>";
    EXPECT_FALSE(reader.parseInPlace(bad.data(), bad.size()));
    // Index 3 is where the "&" stood: the decoded character is written over the start of its own
    // reference.
    EXPECT_EQ(bad[3], 'B');

    std::string none = "<a/>";
    recorder.events.clear();
    EXPECT_TRUE(reader.parseInPlace(none.data(), 0));
    EXPECT_TRUE(recorder.events.empty());
}

TEST(SAXParserInPlace, ManyAttributesAndDeepNesting)
{
    std::string xml = "<e";
    for (int i = 0; i < 100; ++i)
        xml += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    xml += "/>";
    InPlace wide = parseInPlace(xml);
    ASSERT_TRUE(wide.ok);
    // The prefix is 16 characters long and reaches into the second attribute, so it checks order
    // as well as the first value.
    EXPECT_EQ(wide.events.front().substr(0, 16), "start e a0=0 a1=");
    EXPECT_NE(wide.events.front().find("a99=99"), std::string::npos);

    std::string deep;
    // A parser that called itself for each level would need 100000 nested calls here. One start
    // and one end per element give the 200000 events.
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    for (int i = 0; i < 100000; ++i)
        deep += "</d>";
    InPlace nested = parseInPlace(deep);
    EXPECT_TRUE(nested.ok);
    EXPECT_EQ(nested.events.size(), 200000u);
}

TEST(SAXParserCopying, ReportsEventsAndRefusesMalformedText)
{
    Recorder recorder;
    kite::SAXReader reader;
    reader.setDelegator(&recorder);
    const std::string xml = "<?xml version='1.0'?><r k='v'><!-- c --><i>a &amp; b</i><j/></r>";
    EXPECT_TRUE(reader.parse(xml.c_str(), xml.size()));
    EXPECT_EQ(recorder.events,
              (Events{"start r k=v", "start i", "text [a & b]", "end i", "start j", "end j", "end r"}));
    EXPECT_EQ(recorder.lastContext, &reader);

    recorder.events.clear();
    const std::string open = "<r><i>";
    // Unlike the in-place parse, which reports the elements opened before it fails, this one
    // refuses the text without sending an event.
    EXPECT_FALSE(reader.parse(open.c_str(), open.size()));
    EXPECT_TRUE(recorder.events.empty());
}
