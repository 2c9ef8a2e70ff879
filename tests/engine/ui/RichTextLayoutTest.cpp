/*
 * Checks where a rich text puts its labels and nodes and how large it becomes. A test pushes
 * elements, calls rebuildLayout and compares placed(), whose entries read as text@x,y, with the
 * expected list. Characters are 10 points wide and a row is as tall as its font size, so the
 * numbers can be worked out by hand. In a wrapping widget the last row sits at y 0 and earlier
 * rows above it; an unwrapped one starts at y 0 and goes down into negative values. Later tests
 * cover labels that fail, the dirty flag, and colours and links.
 */
#include "RichTextStage.h"

#include "2d/Sprite.h"
#include "ui/RichTextLinkListener.h"

namespace kite::test {

namespace {

using ui::RichElementCustomNode;
using ui::RichElementNewLine;
using ui::RichText;
using Placed = std::vector<std::string>;

class RichTextLayoutTest : public WidgetStage {
protected:
    // An empty node has no size of its own, so the size given here is what the layout sees. It is
    // reported as "node" by placed().
    static Node* block(float width, float height)
    {
        Node* node = Node::create();
        node->setContentSize(Size(width, height));
        return node;
    }
    static RichElementNewLine* newLine() { return RichElementNewLine::create(0, Color3B(255, 255, 255), 255); }
};

// One wrapping example: each string in texts becomes an element of its own, placed lists the
// expected renderers in order, and height is the sum of the row heights.
struct WrapCase {
    const char* what;
    RichText::WrapMode mode;
    float width;
    std::vector<std::string> texts;
    Placed placed;
    float height;
};

TEST_F(RichTextLayoutTest, WrapsTextAtWordsOrCharactersWithTenPointCharacters)
{
    // Text is 20 points tall here, so a height of 40 means two rows. In the first case 65 of 110
    // points for 11 characters gives 6.5, cut to 6, and 'hello ' takes 60. In the second, 'hi
    // world' alone would fit in 85, but its trailing space makes it 90, so the cut falls back to
    // 'hi '.
    const std::vector<WrapCase> cases = {
        {"the estimate 6 is grown to a word end, then shrunk to 'hello '",
         RichText::WrapMode::WRAP_PER_WORD,
         65,
         {"hello world"},
         {"hello @0,20", "world@0,0"},
         40},
        {"the shrink search measures 'hi world ' with its space (90 > 85)",
         RichText::WrapMode::WRAP_PER_WORD,
         85,
         {"hi world foo"},
         {"hi @0,40", "world @0,20", "foo@0,0"},
         60},
        {"a word wider than an empty row is placed whole",
         RichText::WrapMode::WRAP_PER_WORD,
         30,
         {"abcdefgh"},
         {"abcdefgh@0,0"},
         20},
        {"the same word after other text moves whole to the next row",
         RichText::WrapMode::WRAP_PER_WORD,
         50,
         {"ab", "cdefgh"},
         {"ab@0,20", "cdefgh@0,0"},
         40},
        {"'ab cd ' is too wide with its space; 'cd ef' then fills a fresh row exactly",
         RichText::WrapMode::WRAP_PER_WORD,
         50,
         {"ab cd ef"},
         {"ab @0,20", "cd ef@0,0"},
         40},
        {"per character: cut at the last character that fits",
         RichText::WrapMode::WRAP_PER_CHAR,
         45,
         {"abcdefgh"},
         {"abcd@0,20", "efgh@0,0"},
         40},
        {"per character: a character wider than an empty row is placed alone",
         RichText::WrapMode::WRAP_PER_CHAR,
         5,
         {"ab"},
         {"a@0,20", "b@0,0"},
         40},
        {"per character: the rest of a row is filled before moving on",
         RichText::WrapMode::WRAP_PER_CHAR,
         50,
         {"abc", "defgh"},
         {"abc@0,20", "de@30,20", "fgh@0,0"},
         40},
        {"multi-byte characters count as one each",
         RichText::WrapMode::WRAP_PER_CHAR,
         30,
         {"\xC3\xA9t\xC3\xA9s"},
         {"\xC3\xA9t\xC3\xA9@0,20", "s@0,0"},
         40},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new widget for each case, so no elements or wrap mode carry over.
        FixedPitchRichText* widget = FixedPitchRichText::wrapping(c.width);
        widget->setWrapMode(c.mode);
        for (const std::string& text : c.texts) {
            widget->pushBackElement(textElement(text));
        }
        widget->rebuildLayout();
        EXPECT_EQ(widget->placed(), c.placed);
        // The width is the wrapping width even when every row is shorter.
        EXPECT_EQ(widget->getContentSize(), Size(c.width, c.height));
        EXPECT_FALSE(widget->isLayoutDirty());
    }
}

TEST_F(RichTextLayoutTest, LineFeedsMakeRowsOfTheFontsHeightAndATrailingOneMakesNone)
{
    FixedPitchRichText* widget = FixedPitchRichText::wrapping(100);
    widget->pushBackElement(textElement("a\n\nb", 30));
    widget->rebuildLayout();
    // Three rows of 30: b at 0, the empty one at 30 and a at 60.
    EXPECT_EQ(widget->placed(), (Placed{"a@0,60", "b@0,0"}));
    EXPECT_FLOAT_EQ(widget->getContentSize().height, 90.0f) << "the empty middle row is 30 points tall";

    FixedPitchRichText* trailing = FixedPitchRichText::wrapping(100);
    trailing->pushBackElement(textElement("a\n", 30));
    trailing->rebuildLayout();
    // The line feed ends the row of a, and no row is opened for the nothing that follows it.
    EXPECT_EQ(trailing->placed(), (Placed{"a@0,0"}));
    EXPECT_FLOAT_EQ(trailing->getContentSize().height, 30.0f);
}

TEST_F(RichTextLayoutTest, CallerNodesWiderThanTheFreeWidthStartARowAndEmptyRowsTakeTheDefaultSize)
{
    FixedPitchRichText* widget = FixedPitchRichText::wrapping(50);
    // 80 points do not fit into 50, so the node leaves the still empty first row and is placed
    // whole on the next.
    widget->pushBackElement(RichElementCustomNode::create(0, Color3B(255, 255, 255), 255, block(80, 10)));
    // The node leaves -30 points free: the estimate for the next text is
    // negative, kept at 0, and the text goes to a row of its own.
    widget->pushBackElement(textElement("ab"));
    widget->rebuildLayout();
    // From the bottom: the text takes 0 to 20, the node 20 to 30 and the empty first row 30 to 42.
    EXPECT_EQ(widget->placed(), (Placed{"node@0,20", "ab@0,0"}));
    EXPECT_FLOAT_EQ(widget->getContentSize().height, 12.0f + 10.0f + 20.0f) << "the empty first row is 12 tall";
}

TEST_F(RichTextLayoutTest, RowsAreSpacedByTheVerticalSpaceAndStackFromTheTop)
{
    FixedPitchRichText* widget = FixedPitchRichText::wrapping(100);
    widget->setVerticalSpace(5);
    widget->pushBackElement(textElement("ab", 20));
    widget->pushBackElement(newLine());
    widget->pushBackElement(textElement("cd", 30));
    widget->rebuildLayout();
    // cd fills 0 to 30, the gap of 5 follows, so ab starts at 35. The gap lies between rows and
    // not after the last: 20 + 5 + 30 = 55.
    EXPECT_EQ(widget->placed(), (Placed{"ab@0,35", "cd@0,0"}));
    EXPECT_EQ(widget->getContentSize(), Size(100, 55));
}

TEST_F(RichTextLayoutTest, AlignmentShiftsRowsAfterTrimmingTheLastLabelsTrailingSpaces)
{
    struct Case {
        RichText::HorizontalAlignment alignment;
        std::string text;
        Placed placed;
    };
    // Trimmed, 'abc' is 30 wide, which leaves 70 free: 35 on each side when centred, 70 on the
    // left when right-aligned. Left alignment keeps the spaces. The no-break space is not trimmed,
    // so that label is 40 wide and starts at 30.
    const std::vector<Case> cases = {
        {RichText::HorizontalAlignment::CENTER, "abc  ", {"abc@35,0"}},
        {RichText::HorizontalAlignment::RIGHT, "abc \t", {"abc@70,0"}},
        {RichText::HorizontalAlignment::LEFT, "abc  ", {"abc  @0,0"}},
        {RichText::HorizontalAlignment::CENTER, "abc\xC2\xA0", {"abc\xC2\xA0@30,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FixedPitchRichText* widget = FixedPitchRichText::wrapping(100);
        widget->setHorizontalAlignment(c.alignment);
        widget->pushBackElement(textElement(c.text));
        widget->rebuildLayout();
        EXPECT_EQ(widget->placed(), c.placed);
    }

    FixedPitchRichText* rows = FixedPitchRichText::wrapping(65);
    rows->setHorizontalAlignment(RichText::HorizontalAlignment::CENTER);
    rows->pushBackElement(textElement("hello world"));
    rows->rebuildLayout();
    // Without its space 'hello' is 50 wide like 'world', and half of the 15 points left over, 7.5,
    // is listed as 7.
    EXPECT_EQ(rows->placed(), (Placed{"hello@7,20", "world@7,0"})) << "each row centred on its trimmed width";
}

TEST_F(RichTextLayoutTest, UnwrappedRowsEndOnlyAtNewLinesAndSumTheirRenderers)
{
    FixedPitchRichText* widget = FixedPitchRichText::create();
    widget->pushBackElement(textElement("ab", 20));
    widget->pushBackElement(newLine());
    widget->pushBackElement(newLine());
    widget->pushBackElement(textElement("cde fgh ijk", 30));
    widget->rebuildLayout();
    // The second text starts 20 lower, by the height of the first row alone. The two new lines in
    // a row leave no gap, unlike the empty row of a wrapping widget.
    EXPECT_EQ(widget->placed(), (Placed{"ab@0,0", "cde fgh ijk@0,-20"}))
        << "one label per element; the empty row has no height";
    // The width is the sum over all renderers, 20 + 110 = 130, and not the widest row, which would
    // be 110.
    EXPECT_EQ(widget->getContentSize(), Size(20 + 110, 20 + 30));
    EXPECT_EQ(widget->getCustomSize(), widget->getContentSize());
}

TEST_F(RichTextLayoutTest, AnElementWhoseLabelCannotBeMadeIsSkipped)
{
    // Both modes are tried, because wrapping and unwrapped widgets lay out their elements
    // differently.
    for (bool wrapping : {false, true}) {
        SCOPED_TRACE(wrapping ? "wrapping" : "unwrapped");
        FixedPitchRichText* widget = wrapping ? FixedPitchRichText::wrapping(100) : FixedPitchRichText::create();
        widget->pushBackElement(textElement("lost", 20, 0, "", "unmakeable"));
        widget->pushBackElement(textElement("kept"));
        widget->rebuildLayout();
        // The second text sits at the origin, so the lost one leaves neither a gap nor an empty
        // row.
        EXPECT_EQ(widget->placed(), (Placed{"kept@0,0"}));
    }
}

TEST_F(RichTextLayoutTest, ChangesMarkTheLayoutDirtyAndARebuildReplacesTheRenderers)
{
    FixedPitchRichText* widget = FixedPitchRichText::wrapping(100);
    Node* custom = block(10, 10);
    widget->pushBackElement(textElement("ab"));
    widget->pushBackElement(RichElementCustomNode::create(0, Color3B(1, 2, 3), 40, custom));
    widget->rebuildLayout();
    ASSERT_EQ(widget->getProtectedChildren().size(), 2u);
    Node* firstLabel = widget->getProtectedChildren().at(0);
    // Keeps the old label alive past the rebuild. If it were freed, a new label could get the same
    // address and the comparison below would mean nothing.
    firstLabel->retain();

    // Per word is the mode the widget already has. The font size and vertical space are real
    // changes, yet they do not ask for a new layout by themselves.
    widget->setWrapMode(RichText::WrapMode::WRAP_PER_WORD);
    widget->setFontSize(30);
    widget->setVerticalSpace(3);
    EXPECT_FALSE(widget->isLayoutDirty()) << "an unchanged wrap mode and other defaults leave it clean";
    widget->setHorizontalAlignment(RichText::HorizontalAlignment::RIGHT);
    EXPECT_TRUE(widget->isLayoutDirty());
    widget->rebuildLayout();
    // The label of 20 and the node of 10 make a row of 30, so it starts at 70 of 100.
    EXPECT_EQ(widget->placed(), (Placed{"ab@70,0", "node@90,0"}));
    EXPECT_NE(widget->getProtectedChildren().at(0), firstLabel) << "a new label";
    // The rebuild took the old label off the widget; the reference held here is what keeps it
    // readable.
    EXPECT_EQ(firstLabel->getParent(), nullptr);
    EXPECT_EQ(widget->getProtectedChildren().at(1), custom) << "the caller's node is placed again";
    firstLabel->release();

    widget->removeElement(0);
    EXPECT_TRUE(widget->isLayoutDirty());
    widget->rebuildLayout();
    EXPECT_EQ(widget->placed(), (Placed{"node@90,0"}));
    // A wrapping widget has this flag off already. Turning it on below switches to the unwrapped
    // layout, so the old placement no longer holds.
    widget->ignoreContentAdaptWithSize(false);
    EXPECT_FALSE(widget->isLayoutDirty()) << "the same flag again";
    widget->ignoreContentAdaptWithSize(true);
    EXPECT_TRUE(widget->isLayoutDirty());
}

TEST_F(RichTextLayoutTest, UnwrappedCallerNodesAndLabelsTakeTheElementsColourAndOpacity)
{
    FixedPitchRichText* widget = FixedPitchRichText::create();
    Node* custom = block(10, 10);
    widget->pushBackElement(RichElementCustomNode::create(0, Color3B(1, 2, 3), 40, custom));
    widget->pushBackElement(ui::RichElementText::create(0, Color3B(9, 8, 7), 99, "x", "pitch", 20,
                                                        ui::RichElementText::FLAG_URL, "https://a.example"));
    widget->rebuildLayout();
    // The node belongs to the caller, but in an unwrapped widget the element's colour and opacity
    // overwrite its own.
    EXPECT_EQ(custom->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(custom->getOpacity(), 40);
    auto* label = dynamic_cast<Label*>(widget->getProtectedChildren().at(1));
    ASSERT_NE(label, nullptr);
    // The colour goes into the text colour with full alpha and the opacity of 99 onto the node, so
    // the opacity is not applied twice.
    EXPECT_EQ(label->getTextColor(), Color4B(9, 8, 7, 255));
    EXPECT_EQ(label->getOpacity(), 99);
    // The URL travels on the label as a component found by name, which is how a placed label can
    // be traced back to its link.
    auto* link = dynamic_cast<ui::ListenerComponent*>(label->getComponent(ui::ListenerComponent::COMPONENT_NAME));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getUrl(), "https://a.example");
}

} // namespace

} // namespace kite::test
