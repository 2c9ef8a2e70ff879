/*
 * Checks the parts of RichText that work without markup: reading and writing colour strings, the
 * table of default styles with its typed getters and setters, and the list of elements. The
 * defaults are one map of values under string keys, and several anchor switches share a key, so
 * setting one can displace another. Changes to the element list mark the layout dirty while
 * setDefaults does not; the tests call rebuildLayout first wherever they need to see which call
 * set the mark.
 */
#include "WidgetStage.h"

#include "ui/RichText.h"

namespace kite::test {

namespace {

using ui::RichElement;
using ui::RichText;

// Adds nothing to the stage; it gives the widget tests a suite name of their own. The colour test
// below needs no stage, as it calls static functions.
class RichTextTest : public WidgetStage {};

TEST(RichTextColorTest, ColourStringsReadByTheirLength)
{
    struct Case {
        std::string text;
        Color3B color;
    };
    // Three digits are doubled, so #F80 gives 0xFF, 0x88, 0x00, which is (255, 136, 0). Eight
    // digits carry an alpha that is dropped from the result but still has to be hexadecimal:
    // #ff8800zz is refused. Spaces and signs count as bad digits, and any refusal gives white.
    const std::vector<Case> cases = {
        {"#F80", Color3B(255, 136, 0)},         {"#ff8800", Color3B(255, 136, 0)},
        {"#ff880080", Color3B(255, 136, 0)},    {"#FF8800", Color3B(255, 136, 0)},
        {"x00ff00", Color3B(0, 255, 0)}, // the first character is not looked at
        {"red", Color3B(255, 255, 255)}, // lengths other than 4, 7 and 9
        {"", Color3B(255, 255, 255)},           {"#ff88", Color3B(255, 255, 255)},
        {"#ff8800801", Color3B(255, 255, 255)}, {"#gg8800", Color3B(255, 255, 255)}, // non-hex digits are refused
        {"#ff88zz", Color3B(255, 255, 255)},    {"#f 8", Color3B(255, 255, 255)},
        {"# 1 2 3", Color3B(255, 255, 255)},    {"#ff8800zz", Color3B(255, 255, 255)},
        {"#-1ff00", Color3B(255, 255, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RichText::parseColorString(c.text), c.color) << '"' << c.text << '"';
    }
    // Output is lower case with two digits for each channel, so small values are padded with a
    // zero. A Color4B adds its alpha as a fourth pair: 128 becomes 80.
    EXPECT_EQ(RichText::makeColorString(Color3B(255, 136, 0)), "#ff8800");
    EXPECT_EQ(RichText::makeColorString(Color4B(255, 136, 0, 128)), "#ff880080");
    EXPECT_EQ(RichText::makeColorString(Color3B(0, 1, 2)), "#000102");
}

TEST_F(RichTextTest, StartsWithItsDefaultsAndDescribesItself)
{
    RichText* widget = RichText::create();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getDescription(), "RichText");
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    // A new widget counts as dirty before any element is added, so tests that watch the mark must
    // clear it first.
    EXPECT_TRUE(widget->isLayoutDirty());
    // The count is of stored entries, not of known keys: the setDefaults test below brings it to
    // 12 by setting a known key that was not there.
    EXPECT_EQ(widget->getDefaults().size(), 11u);
    EXPECT_EQ(widget->getFontColor(), "#ffffff");
    EXPECT_FLOAT_EQ(widget->getFontSize(), 12.0f);
    EXPECT_EQ(widget->getFontFace(), "Verdana");
    EXPECT_EQ(widget->getAnchorFontColor3B(), Color3B(0, 0, 255));
    EXPECT_EQ(widget->getWrapMode(), RichText::WrapMode::WRAP_PER_WORD);
    EXPECT_EQ(widget->getHorizontalAlignment(), RichText::HorizontalAlignment::LEFT);
    EXPECT_EQ(widget->getAnchorTextShadowOffset(), Size(2, -2));
    EXPECT_EQ(widget->getAnchorTextOutlineSize(), -1);
    EXPECT_EQ(widget->getAnchorTextShadowBlurRadius(), 0);
    EXPECT_EQ(widget->getAnchorTextOutlineColor3B(), Color3B(0, 0, 0));
    EXPECT_EQ(widget->getAnchorTextShadowColor3B(), Color3B(0, 0, 0));
    EXPECT_EQ(widget->getAnchorTextGlowColor3B(), Color3B(0, 0, 0));
    EXPECT_EQ(RichText::KEY_FONT_SIZE, "KEY_FONT_SIZE");
    EXPECT_EQ(RichText::VALUE_TEXT_STYLE_GLOW, "VALUE_TEXT_STYLE_GLOW");
}

TEST_F(RichTextTest, AnchorSwitchesTurnOffOnlyTheirOwnValueAndAlwaysStoreTheirParameters)
{
    RichText* widget = RichText::create();
    // Underline and strike-through are two values of the single key KEY_ANCHOR_TEXT_LINE.
    // Switching one on replaces the other; switching one off clears the key only if it holds that
    // very value.
    widget->setAnchorTextUnderline(true);
    widget->setAnchorTextDel(false);
    EXPECT_TRUE(widget->isAnchorTextUnderlineEnabled()) << "switching strike-through off keeps the underline";
    widget->setAnchorTextDel(true);
    EXPECT_TRUE(widget->isAnchorTextDelEnabled());
    EXPECT_FALSE(widget->isAnchorTextUnderlineEnabled());
    widget->setAnchorTextDel(false);
    // Switching off stores the explicit NONE value rather than removing the key.
    EXPECT_EQ(widget->getDefaults().at(RichText::KEY_ANCHOR_TEXT_LINE).toString(), RichText::VALUE_TEXT_LINE_NONE);

    // Glow, shadow and outline share KEY_ANCHOR_TEXT_STYLE in the same way, but their colours and
    // sizes sit under keys of their own. That is why the shadow's colour, offset and blur are
    // stored here even though the shadow is switched off.
    widget->setAnchorTextGlow(true, Color3B(1, 2, 3));
    widget->setAnchorTextShadow(false, Color3B(4, 5, 6), Size(7, -8), 9);
    EXPECT_TRUE(widget->isAnchorTextGlowEnabled()) << "the style stays unless it was the shadow";
    EXPECT_EQ(widget->getAnchorTextShadowColor3B(), Color3B(4, 5, 6));
    EXPECT_EQ(widget->getAnchorTextShadowOffset(), Size(7, -8));
    EXPECT_EQ(widget->getAnchorTextShadowBlurRadius(), 9);
    widget->setAnchorTextOutline(true, Color3B(10, 20, 30), 3);
    EXPECT_TRUE(widget->isAnchorTextOutlineEnabled());
    EXPECT_FALSE(widget->isAnchorTextGlowEnabled());
    EXPECT_EQ(widget->getAnchorTextOutlineColor3B(), Color3B(10, 20, 30));
    EXPECT_EQ(widget->getAnchorTextOutlineSize(), 3);
    // Called without parameters, this clears the style because the outline is the current one. The
    // glow colour set earlier is not touched.
    widget->setAnchorTextOutline(false);
    EXPECT_EQ(widget->getDefaults().at(RichText::KEY_ANCHOR_TEXT_STYLE).toString(), RichText::VALUE_TEXT_STYLE_NONE);
    EXPECT_EQ(widget->getAnchorTextGlowColor3B(), Color3B(1, 2, 3));

    // Bold and italic have separate keys, so both can be on together.
    widget->setAnchorTextBold(true);
    widget->setAnchorTextItalic(true);
    EXPECT_TRUE(widget->isAnchorTextBoldEnabled());
    EXPECT_TRUE(widget->isAnchorTextItalicEnabled());
}

TEST_F(RichTextTest, SetDefaultsConvertsTheKeysItKnowsAndIgnoresTheRest)
{
    RichText* widget = RichText::create();
    // Clears the dirty mark of the new widget; without this the check after setDefaults could not
    // show that the call left it alone.
    widget->rebuildLayout();
    ValueMap defaults;
    // Each known key has a fixed kind, and the given value is converted to it: the string "1"
    // becomes an integer and selects wrapping per character, the integer 20 becomes a float, and
    // the integer 3 becomes the font name "3".
    defaults[RichText::KEY_WRAP_MODE] = Value("1");
    defaults[RichText::KEY_FONT_SIZE] = Value(20);
    defaults[RichText::KEY_ANCHOR_TEXT_BOLD] = Value("true");
    // Only the height half is given, so the width keeps its starting value of 2.
    defaults[RichText::KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT] = Value("-6.5");
    defaults[RichText::KEY_FONT_FACE] = Value(3);
    defaults["KEY_UNKNOWN"] = Value(1);
    widget->setDefaults(defaults);
    const ValueMap& stored = widget->getDefaults();
    EXPECT_EQ(stored.at(RichText::KEY_WRAP_MODE).getKind(), Value::Kind::INTEGER);
    EXPECT_EQ(widget->getWrapMode(), RichText::WrapMode::WRAP_PER_CHAR);
    EXPECT_EQ(stored.at(RichText::KEY_FONT_SIZE).getKind(), Value::Kind::FLOAT);
    EXPECT_TRUE(widget->isAnchorTextBoldEnabled());
    EXPECT_EQ(widget->getAnchorTextShadowOffset(), Size(2, -6.5f)) << "each half on its own";
    EXPECT_EQ(widget->getFontFace(), "3");
    EXPECT_EQ(stored.count("KEY_UNKNOWN"), 0u);
    // The table began with 11 entries. Five known keys were given and four of them overwrote
    // entries, so one is new; the unknown key was dropped.
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_FALSE(widget->isLayoutDirty()) << "defaults alone do not dirty the layout";

    // The argument here comes from the widget itself, so the update has to cope with reading the
    // values it is about to write. Nothing may be lost or added.
    widget->setDefaults(widget->getDefaults());
    EXPECT_EQ(widget->getDefaults().size(), 12u) << "its own table again";
    EXPECT_EQ(widget->getFontFace(), "3");
}

TEST_F(RichTextTest, ElementsAreInsertedRemovedAndRetainedInOrder)
{
    RichText* widget = RichText::create();
    // The elements come from create() with one reference that the autorelease pool lets go of
    // later, so they stay valid throughout the test, also after the widget has released them.
    auto* a = ui::RichElementNewLine::create(1, Color3B(255, 255, 255), 255);
    auto* b = ui::RichElementNewLine::create(2, Color3B(255, 255, 255), 255);
    auto* c = ui::RichElementNewLine::create(3, Color3B(255, 255, 255), 255);
    widget->pushBackElement(a);
    widget->pushBackElement(c);
    widget->insertElement(b, 1);
    // Index 3 equals the current size, so this insertion appends. The list is now a, b, c, b.
    widget->insertElement(b, 3);
    ASSERT_EQ(widget->getElements().size(), 4u);
    EXPECT_EQ(widget->getElements().at(1), b);
    EXPECT_EQ(widget->getElements().at(3), b) << "the same element twice";
    // One reference from creation and one for each of the two places in the list.
    EXPECT_EQ(b->getReferenceCount(), 3u);
    widget->rebuildLayout();
    // Removing by pointer takes out the first match and leaves a, c, b.
    widget->removeElement(b);
    EXPECT_TRUE(widget->isLayoutDirty());
    EXPECT_EQ(widget->getElements().at(1), c) << "only the first occurrence";
    // The integer selects removal by position. It takes out a, whose count falls back to the one
    // reference from creation.
    widget->removeElement(0);
    EXPECT_EQ(widget->getElements().size(), 2u);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    // Clears the mark again, so the dirtiness checked below can only come from the removal that
    // finds nothing.
    widget->rebuildLayout();
    widget->removeElement(a);
    EXPECT_TRUE(widget->isLayoutDirty()) << "also when the element is not there";
    EXPECT_EQ(widget->getElements().size(), 2u);
    EXPECT_TRUE(a->isType(RichElement::Type::NEWLINE));
}

} // namespace

} // namespace kite::test
