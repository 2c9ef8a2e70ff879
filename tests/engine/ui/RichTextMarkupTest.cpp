/*
 * Checks how markup strings turn into rich text elements. The tests pass a string, sometimes with
 * a defaults map, to RichText::createWithXML and then read the elements of the new widget by
 * index; one part drives MyXMLVisitor by hand to reach a state that parsed markup does not. Styles
 * nest: a tag that carries a style pushes it, its end tag pops it, and text takes its font, colour
 * and flags from what is open where it stands. Registered tags belong to RichText as a whole
 * rather than to one widget, so they outlast the parse that used them.
 */
#include "WidgetStage.h"

#include "ui/RichText.h"
#include "ui/RichTextMarkup.h"

namespace kite::test {

namespace {

using ui::MyXMLVisitor;
using ui::RichElement;
using ui::RichElementImage;
using ui::RichElementText;
using ui::RichText;

class RichTextMarkupTest : public WidgetStage {
protected:
    // A null result is recorded as a failure but still returned, and the callers dereference it at
    // once. Markup passed here therefore has to be well formed; tests that expect a refusal call
    // createWithXML directly.
    RichText* parse(const std::string& markup, const ValueMap& defaults = ValueMap())
    {
        RichText* widget = RichText::createWithXML(markup, defaults);
        EXPECT_NE(widget, nullptr) << markup;
        return widget;
    }
    // The type check does not stop the test, and the static_cast after it is unchecked, so the
    // index has to name a text element. Tests assert the element count first where a wrong split
    // could shift the indices.
    static const RichElementText& text(RichText* widget, int index)
    {
        const RichElement* element = widget->getElements().at(index);
        EXPECT_TRUE(element->isType(RichElement::Type::TEXT));
        return *static_cast<const RichElementText*>(element);
    }
};

TEST_F(RichTextMarkupTest, TextRunsTakeTheOuterFontOfTheDefaultsAndTheStyleTags)
{
    RichText* widget = parse("Hello<b>World</b>");
    ASSERT_EQ(widget->getElements().size(), 2u);
    // Both runs share the outer font built from the defaults, so the b tag may change the flags
    // and nothing else.
    for (int i : {0, 1}) {
        EXPECT_EQ(text(widget, i)._fontName, "Verdana");
        EXPECT_FLOAT_EQ(text(widget, i)._fontSize, 12.0f);
        EXPECT_EQ(text(widget, i).getColor(), Color3B(255, 255, 255));
        EXPECT_EQ(text(widget, i).getTag(), 0);
        EXPECT_EQ(text(widget, i).getOpacity(), 255);
    }
    EXPECT_EQ(text(widget, 0)._text, "Hello");
    EXPECT_EQ(text(widget, 0)._flags, 0u);
    EXPECT_EQ(text(widget, 1)._flags, RichElementText::FLAG_BOLD);
    // The shadow and outline fields hold their neutral values, (2, -2) and -1, although no effect
    // flag is set. Whether an effect applies is told by the flags, not by these fields.
    EXPECT_EQ(text(widget, 1)._shadowOffset, Size(2, -2)) << "outside any shadow tag";
    EXPECT_EQ(text(widget, 1)._outlineSize, -1);

    RichText* nested = parse("<font size=\"20\" face=\"Mono\" color=\"#00ff00\"><small>s</small><big>b</big>"
                             "<i><u><del>x</del></u></i></font><small>t</small>");
    ASSERT_EQ(nested->getElements().size(), 4u);
    // small multiplies the enclosing size by 0.8 and big by 1.25: inside the font of size 20 they
    // give 16 and 25. The last small stands after the font's end tag, so it scales the default 12
    // to 9.6.
    EXPECT_FLOAT_EQ(text(nested, 0)._fontSize, 16.0f);
    EXPECT_FLOAT_EQ(text(nested, 1)._fontSize, 25.0f);
    EXPECT_EQ(text(nested, 1)._fontName, "Mono");
    EXPECT_EQ(text(nested, 1).getColor(), Color3B(0, 255, 0));
    // Three nested tags each add their own bit, so an inner tag does not replace the flags of the
    // outer ones.
    EXPECT_EQ(text(nested, 2)._flags,
              RichElementText::FLAG_ITALIC | RichElementText::FLAG_UNDERLINE | RichElementText::FLAG_STRIKETHROUGH);
    EXPECT_FLOAT_EQ(text(nested, 3)._fontSize, 12.0f * 0.8f);
}

TEST_F(RichTextMarkupTest, LinksTakeTheAnchorStyleOfTheDefaults)
{
    RichText* plain = parse("<a href=\"x\">go</a>");
    ASSERT_EQ(plain->getElements().size(), 1u);
    // With no defaults given, a link is blue and carries the URL flag alone, without an underline.
    EXPECT_EQ(text(plain, 0).getColor(), Color3B(0, 0, 255));
    EXPECT_EQ(text(plain, 0)._flags, RichElementText::FLAG_URL);
    EXPECT_EQ(text(plain, 0)._url, "x");

    // These keys style links alone. Line, bold and style live under separate keys, so their flags
    // add up, and the glow colour is read next to the style that needs it.
    ValueMap defaults;
    defaults[RichText::KEY_ANCHOR_TEXT_LINE] = Value(RichText::VALUE_TEXT_LINE_UNDER);
    defaults[RichText::KEY_ANCHOR_TEXT_BOLD] = Value("true");
    defaults[RichText::KEY_ANCHOR_TEXT_STYLE] = Value(RichText::VALUE_TEXT_STYLE_GLOW);
    defaults[RichText::KEY_ANCHOR_TEXT_GLOW_COLOR] = Value("#ff0000");
    // The three-digit form doubles each digit, so #0f0 reads as (0, 255, 0).
    defaults[RichText::KEY_ANCHOR_FONT_COLOR_STRING] = Value("#0f0");
    RichText* styled = parse("<a href=\"x\">go</a>", defaults);
    EXPECT_EQ(text(styled, 0)._flags, RichElementText::FLAG_URL | RichElementText::FLAG_UNDERLINE |
                                          RichElementText::FLAG_BOLD | RichElementText::FLAG_GLOW);
    EXPECT_EQ(text(styled, 0)._glowColor, Color3B(255, 0, 0));
    EXPECT_EQ(text(styled, 0).getColor(), Color3B(0, 255, 0));
}

TEST_F(RichTextMarkupTest, ImagesAndBreaksTakeTheCurrentColourAndUrl)
{
    // Four img tags and breaks are mixed so that the index shows which were kept: the linked
    // picture is 0, the img without src is dropped, the break is 1 and the sprite frame is 2.
    RichText* widget = parse("<a href=\"u\"><img src=\"pic.png\" width=\"30\"/></a><img/>"
                             "<font color=\"#00ff00\"><br/></font><img src=\"sheet/f.png\" type=\"1\" height=\"0\"/>");
    ASSERT_EQ(widget->getElements().size(), 3u) << "an img without src adds nothing";
    const auto* image = static_cast<const RichElementImage*>(widget->getElements().at(0));
    ASSERT_TRUE(image->isType(RichElement::Type::IMAGE));
    EXPECT_EQ(image->_filePath, "pic.png");
    EXPECT_EQ(image->_width, 30);
    // An absent size reads as -1, while the explicit height of 0 on the last image stays 0, so the
    // two cases remain distinguishable.
    EXPECT_EQ(image->_height, -1);
    EXPECT_EQ(image->_textureType, ui::Widget::TextureResType::FILE);
    // The image sits inside the link, so it takes the link's blue and its URL just as text would.
    EXPECT_EQ(image->getColor(), Color3B(0, 0, 255));
    EXPECT_EQ(image->_url, "u");
    EXPECT_TRUE(widget->getElements().at(1)->isType(RichElement::Type::NEWLINE));
    EXPECT_EQ(widget->getElements().at(1)->getColor(), Color3B(0, 255, 0));
    const auto* frame = static_cast<const RichElementImage*>(widget->getElements().at(2));
    // The type attribute of 1 selects a sprite frame; the first image has no type and is read as a
    // file.
    EXPECT_EQ(frame->_textureType, ui::Widget::TextureResType::SPRITE_FRAME);
    EXPECT_EQ(frame->_height, 0);
    EXPECT_EQ(frame->_width, -1);
}

TEST_F(RichTextMarkupTest, ImageSourcesStayInsideTheResourceFolders)
{
    // The list covers absolute paths, a parent step at the start and in the middle, the same with
    // backslashes, a bare parent step, a drive letter and a network share.
    const std::vector<std::string> refused = {"/etc/passwd", "../secret.png", "a/../../b.png",  "a\\..\\b.png",
                                              "..",          "C:/x.png",      "\\\\host\\x.png"};
    for (const std::string& src : refused) {
        EXPECT_FALSE(ui::isMarkupImagePathAllowed(src)) << src;
        // A refused path drops the image but does not fail the parse: the widget exists and is
        // empty.
        RichText* widget = parse("<img src=\"" + src + "\"/>");
        EXPECT_TRUE(widget->getElements().empty()) << src;
    }
    // Two dots inside a name, as in a..b.png, are not a parent step; what counts is a whole path
    // segment. A leading ./ is accepted as well.
    for (const char* src : {"pic.png", "images/pic.png", "a..b.png", "./x/pic.png"}) {
        EXPECT_TRUE(ui::isMarkupImagePathAllowed(src)) << src;
    }
}

TEST_F(RichTextMarkupTest, OnlyTagsThatPushedAStylePopOne)
{
    // A font tag without attributes pushes nothing, so its end tag leaves
    // the outer font in place.
    RichText* widget = parse("<font>x</font>y<b><a>z</a>w</b><foo>v</foo>");
    // The runs are x, y, z, w and v, in that order, because each tag boundary ends a run. Index 3
    // is w, after the link without href has closed, and must still be bold.
    ASSERT_EQ(widget->getElements().size(), 5u);
    EXPECT_EQ(text(widget, 1)._text, "y");
    EXPECT_EQ(text(widget, 1)._fontName, "Verdana");
    EXPECT_EQ(text(widget, 3)._text, "w");
    EXPECT_EQ(text(widget, 3)._flags, RichElementText::FLAG_BOLD) << "the link without href ended nothing";
    EXPECT_EQ(text(widget, 4)._text, "v");
    EXPECT_EQ(text(widget, 4)._flags, 0u);
    EXPECT_EQ(text(widget, 4)._fontName, "Verdana") << "an unknown tag's text takes the enclosing style";

    // Surplus end tags, as a caller driving the visitor could send, never
    // pop an empty stack.
    RichText* target = RichText::create();
    // The visitor is used without createWithXML, so no outer font tag built from the defaults has
    // been pushed and its style stack starts empty.
    MyXMLVisitor visitor(target);
    // Both ways of popping are called, through an end tag and directly, far more often than
    // anything was pushed.
    for (int i = 0; i < 25; ++i) {
        visitor.endElement(nullptr, "b");
        visitor.popStyle();
    }
    visitor.characters(nullptr, "tail", 4);
    ASSERT_EQ(target->getElements().size(), 1u);
    // With nothing on the stack the text falls back to the visitor's own font, which differs from
    // the Verdana that parsed markup gets from the defaults. The size is 12 either way.
    EXPECT_EQ(text(target, 0)._fontName, "fonts/Marker Felt.ttf");
    EXPECT_FLOAT_EQ(text(target, 0)._fontSize, 12.0f);
}

TEST_F(RichTextMarkupTest, EffectTagsCombineAndReadTheirAttributes)
{
    RichText* widget = parse("<outline color=\"#ff0000\">t<shadow offsetWidth=\"4\">u</shadow></outline>"
                             "<shadow color=\"#123\" offsetWidth=\"4\" offsetHeight=\"-5\" blurRadius=\"3\">v</shadow>"
                             "<glow color=\"#gg0000\">w</glow>");
    ASSERT_EQ(widget->getElements().size(), 4u);
    EXPECT_EQ(text(widget, 0)._flags, RichElementText::FLAG_OUTLINE);
    EXPECT_EQ(text(widget, 0)._outlineColor, Color3B(255, 0, 0));
    // An outline without a size attribute keeps the neutral -1.
    EXPECT_EQ(text(widget, 0)._outlineSize, -1);
    EXPECT_EQ(text(widget, 1)._flags, RichElementText::FLAG_OUTLINE | RichElementText::FLAG_SHADOW);
    // A shadow tag that gives one half of the offset ends up with (0, 0), not with the given 4 and
    // not with the (2, -2) that text outside a shadow tag holds.
    EXPECT_EQ(text(widget, 1)._shadowOffset, Size(0, 0)) << "one offset half is not enough";
    // Short colours double their digits: #123 becomes 0x11, 0x22, 0x33.
    EXPECT_EQ(text(widget, 2)._shadowColor, Color3B(0x11, 0x22, 0x33));
    EXPECT_EQ(text(widget, 2)._shadowOffset, Size(4, -5));
    EXPECT_EQ(text(widget, 2)._shadowBlurRadius, 3);
    EXPECT_EQ(text(widget, 3)._flags, RichElementText::FLAG_GLOW);
    // A colour that cannot be read turns white, and the glow flag stays set.
    EXPECT_EQ(text(widget, 3)._glowColor, Color3B(255, 255, 255)) << "non-hex digits are refused";
}

TEST_F(RichTextMarkupTest, MarkupThatIsNotWellFormedFailsAndDefaultsAreEscapedIntoTheOuterTag)
{
    // The cases are one or two tags left open, an end tag with nothing open, an attribute without
    // a value, and a surplus end tag after balanced ones. Each yields null rather than a partly
    // filled widget.
    for (const char* broken : {"<b>x", "<b><i>x", "x</b>", "<b x=>y</b>", "<b>x</b></i>"}) {
        EXPECT_EQ(RichText::createWithXML(broken), nullptr) << broken;
    }
    // The in-place parser closes the innermost open tag whatever name an
    // end tag gives, so crossed tags read as nested ones.
    RichText* crossed = parse("<b><i>x</b>y</i>z");
    // Here </b> closes the i, so y is bold alone, and </i> then closes the b, so z has no flags.
    ASSERT_EQ(crossed->getElements().size(), 3u);
    EXPECT_EQ(text(crossed, 1)._flags, RichElementText::FLAG_BOLD);
    EXPECT_EQ(text(crossed, 2)._flags, 0u);
    ValueMap defaults;
    // The defaults are written into the markup as attributes of an outer font tag and parsed back.
    // Quotes, ampersand and angle brackets must survive that round trip unchanged.
    defaults[RichText::KEY_FONT_FACE] = Value("Odd \"Face\" <&> 'x'");
    defaults[RichText::KEY_FONT_SIZE] = Value("12.5");
    // Unescaped, this value would end the attribute and the tag and then open a b. Escaped, it is
    // a six-character string, which is no valid colour length, so the text is white.
    defaults[RichText::KEY_FONT_COLOR_STRING] = Value("\"/><b>");
    RichText* widget = parse("x", defaults);
    ASSERT_EQ(widget->getElements().size(), 1u);
    EXPECT_EQ(text(widget, 0)._fontName, "Odd \"Face\" <&> 'x'");
    EXPECT_FLOAT_EQ(text(widget, 0)._fontSize, 12.5f);
    EXPECT_EQ(text(widget, 0)._flags, 0u) << "the colour value cannot open a tag";
    EXPECT_EQ(text(widget, 0).getColor(), Color3B(255, 255, 255));
}

TEST_F(RichTextMarkupTest, CallersRegisterTagsAndTheBuiltInNamesAreRestoredAtEachParse)
{
    // A handler returns a style to push and an element to append, and either may be empty. The
    // flag is true for hl, which encloses text, and false for dot, which only adds an element.
    RichText::registerTag("hl", true, [](const ValueMap& attributes) {
        ValueMap style;
        style[RichText::KEY_FONT_COLOR_STRING] = attributes.count("c") ? attributes.at("c") : Value("#ff0000");
        return std::make_pair(style, static_cast<ui::RichElement*>(nullptr));
    });
    RichText::registerTag("dot", false, [](const ValueMap&) {
        return std::make_pair(ValueMap(),
                              static_cast<ui::RichElement*>(ui::RichElementNewLine::create(7, Color3B(1, 1, 1), 9)));
    });
    // This replaces the built-in b with a handler that gives no style. The next parse puts the
    // built-in one back, which is why the c below is still bold and why b needs no unregistering
    // at the end.
    RichText::registerTag("b", true, [](const ValueMap&) { return std::make_pair(ValueMap(), nullptr); });
    RichText* widget = parse("<hl c=\"#00f\">a<dot/></hl><b>c</b>");
    ASSERT_EQ(widget->getElements().size(), 3u);
    EXPECT_EQ(text(widget, 0).getColor(), Color3B(0, 0, 255));
    EXPECT_EQ(widget->getElements().at(1)->getTag(), 7) << "a caller's element is appended unchanged";
    // The line break was created with colour (1, 1, 1) but stands inside hl, so it takes that
    // tag's blue, while its tag number 7 is kept.
    EXPECT_EQ(widget->getElements().at(1)->getColor(), Color3B(0, 0, 255)) << "except a new line's colour";
    EXPECT_EQ(text(widget, 2)._flags, RichElementText::FLAG_BOLD) << "the built-in b again";

    // The registrations would otherwise still be there for tests that run later. Removing a name
    // that was not registered is allowed and does nothing.
    RichText::unregisterTag("hl");
    RichText::unregisterTag("dot");
    RichText::unregisterTag("never-registered");
    RichText* after = parse("<hl>a</hl>");
    // Once unregistered, hl is an unknown tag: its text is kept and takes the enclosing white.
    EXPECT_EQ(text(after, 0).getColor(), Color3B(255, 255, 255));
}

} // namespace

} // namespace kite::test
