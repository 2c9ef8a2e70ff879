// The text controls laid over a window: focus, keys and characters, the
// notifications with their movements, formatters and delegates that refuse
// edits, and what they draw.

#include "appkit/NativeWindow.h"
#include "appkit/TextField.h"
#include "appkit/TextView.h"
#include "appkit/UnicodeText.h"
#include "metal/MetalLayer.h"

#include "../../support/SavePNG.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using appkit::Key;
using appkit::Notification;
using appkit::Rect;
using appkit::TextMovement;

// Writes down every notification, with the text and movement it carries.
class Recorder : public appkit::TextFieldDelegate, public appkit::TextViewDelegate {
public:
    // Entries are plain strings, so a test can compare the whole sequence of calls, order
    // included, in one check.
    void controlTextDidBeginEditing(const Notification&) override { events.push_back("begin"); }
    void controlTextDidChange(const Notification& n) override { events.push_back("change " + textOf(n)); }
    void controlTextDidEndEditing(const Notification& n) override { ended(n); }
    bool textShouldBeginEditing(appkit::TextView&) override
    {
        // Recorded before the answer is given, so a refused attempt leaves an entry too.
        events.push_back("should begin");
        return allowBegin;
    }
    void textDidChange(const Notification& n) override { events.push_back("change " + textOf(n)); }
    void textDidEndEditing(const Notification& n) override { ended(n); }
    bool textViewShouldChangeTextInRange(appkit::TextView&, appkit::TextRange range, const std::u16string& r) override
    {
        // The range is written as location+length, then the new text: "should change 1+0 \n"
        // inserts a line break at 1 and replaces nothing.
        events.push_back("should change " + std::to_string(range.location) + "+" + std::to_string(range.length) + " " +
                         appkit::utf8FromUTF16(r));
        return allowChange;
    }

    std::vector<std::string> events;
    // These two are the answers given to a text view. A test may switch them between steps to
    // refuse one action and allow the next.
    bool allowBegin = true;
    bool allowChange = true;
    // Runs inside the end notification, after its entry is recorded, so a test can act while
    // editing is still being ended.
    std::function<void()> onEnd;

private:
    // Fields and text views share this, so their entries look the same. With empty text two spaces
    // remain between the word and the movement, as in "end  17".
    void ended(const Notification& n)
    {
        events.push_back("end " + textOf(n) + " " + std::to_string(n.userInfo.at(appkit::kTextMovementKey)));
        if (onEnd) {
            onEnd();
        }
    }
    static std::string textOf(const Notification& n) { return appkit::utf8FromUTF16(n.object->text16()); }
};

// At most this many UTF-16 units.
class LengthFormatter : public appkit::Formatter {
public:
    explicit LengthFormatter(size_t maximum) : _maximum(maximum) {}
    std::optional<std::u16string> stringForObjectValue(const std::u16string& value) const override { return value; }
    // The text is passed through unchanged, so this formatter restricts nothing but length.
    bool getObjectValue(std::u16string& value, const std::u16string& text, std::string*) const override
    {
        value = text;
        return true;
    }
    // Judges the whole text an edit would leave, not only the piece being added. With a maximum of
    // 4, adding four units to "ab" makes 6 and is refused, though the piece alone would fit.
    bool isPartialStringValid(const std::u16string& partial, const std::u16string&, std::string*) const override
    {
        return partial.size() <= _maximum;
    }

private:
    size_t _maximum;
};

// The window and recorder belong to the fixture, so they outlive the controls, which tests create
// in their own bodies and hand over by pointer.
class TextControlsTest : public ::testing::Test {
protected:
    // Tests count on this size: clicks at 300, 200 land inside the content, and the overlay test
    // derives its scale from 400 by 300.
    TextControlsTest() : window(nullptr, 0) { window.contentView()->setFrameSize({400, 300}); }

    appkit::Window window;
    Recorder recorder;
};

TEST(UnicodeText, ConvertsAndKeepsSurrogatePairsWhole)
{
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80"; // a, é, U+1F600
    const std::u16string units = appkit::utf16FromUTF8(text);
    // One unit each for the first two characters and a surrogate pair for the third: four units,
    // three characters.
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(appkit::characterCount(units), 3u);
    EXPECT_EQ(appkit::utf8FromUTF16(units), text);
    // Going back from 4 skips index 3, which would split the pair, and going forward from 2 skips
    // it as well.
    EXPECT_EQ(appkit::previousCharacterBoundary(units, 4), 2u);
    EXPECT_EQ(appkit::nextCharacterBoundary(units, 2), 4u);
    // A lead byte with nothing after it makes the UTF-8 ill-formed, and the result is empty. In
    // the other direction a lone surrogate is replaced by U+FFFD instead.
    EXPECT_TRUE(appkit::utf16FromUTF8("\xC3").empty());
    EXPECT_EQ(appkit::utf8FromUTF16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST_F(TextControlsTest, FieldTakesKeysOnlyWhileFocusedAndShown)
{
    appkit::TextField field(Rect(10, 10, 200, 30));
    field.setDelegate(&recorder);
    EXPECT_FALSE(field.becomeFirstResponder()) << "in no window yet";
    window.contentView()->addSubview(&field);
    // Being in the window is not enough: until the field has focus, the window reports the text as
    // not taken.
    EXPECT_FALSE(window.insertText("x"));

    ASSERT_TRUE(field.becomeFirstResponder());
    EXPECT_TRUE(window.insertText("h"));
    EXPECT_TRUE(window.insertText("\xC3\xA9"));
    EXPECT_TRUE(window.insertText("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(window.keyDown(Key::Backspace, 0)); // the whole pair
    // Moves the caret between the h and the accented letter, so the next insertion lands in the
    // middle of the text.
    EXPECT_TRUE(window.keyDown(Key::Left, 0));
    EXPECT_TRUE(window.insertText("i"));
    EXPECT_EQ(field.stringValue(), "hi\xC3\xA9");
    // From the start of the text, the forward delete removes the h.
    EXPECT_TRUE(window.keyDown(Key::Home, 0));
    EXPECT_TRUE(window.keyDown(Key::DeleteForward, 0));
    EXPECT_EQ(field.stringValue(), "i\xC3\xA9");

    field.setHidden(true);
    EXPECT_FALSE(window.insertText("z")) << "a hidden control takes nothing";
    field.setHidden(false);
    // The field still takes Return without being focused again, so hiding it did not give up its
    // focus.
    EXPECT_TRUE(window.keyDown(Key::Return, 0));
    EXPECT_EQ(window.firstResponder(), nullptr);
    EXPECT_FALSE(window.insertText("z"));

    // Caret moves, hiding and refused text leave no entry. There is a single begin, and the
    // movement 16 at the end comes from Return.
    const std::vector<std::string> expected = {"begin",
                                               "change h",
                                               "change h\xC3\xA9",
                                               "change h\xC3\xA9\xF0\x9F\x98\x80",
                                               "change h\xC3\xA9",
                                               "change hi\xC3\xA9",
                                               "change i\xC3\xA9",
                                               "end i\xC3\xA9 16"};
    EXPECT_EQ(recorder.events, expected);
}

// Return, Escape and a click elsewhere each end editing with their
// movement; a click inside keeps it.
TEST_F(TextControlsTest, EndsOfEditingCarryTheirMovement)
{
    struct Case {
        const char* name;
        std::function<bool(appkit::Window&)> end;
        // The recorder writes this in decimal, so Escape's 0x17 shows up as 23.
        unsigned long movement;
        // What the window returns for the event. The click elsewhere ends editing but is reported
        // as not taken, whereas both keys are.
        bool taken;
    };
    const Case cases[] = {
        {"return", [](appkit::Window& w) { return w.keyDown(Key::Return, 0); }, 16, true},
        {"escape", [](appkit::Window& w) { return w.keyDown(Key::Escape, 0); }, 0x17, true},
        {"click elsewhere",
         [](appkit::Window& w) {
             // Outside the field, whose frame runs from 10 to 210 across and from 10 to 40 in
             // height.
             return w.mouseDown({300, 200});
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each case, destroyed at the end of the pass while still in the window's
        // content view. The check after the loop depends on this.
        appkit::TextField field(Rect(10, 10, 200, 30));
        field.setDelegate(&recorder);
        window.contentView()->addSubview(&field);
        ASSERT_TRUE(field.becomeFirstResponder());
        EXPECT_TRUE(window.mouseDown({20, 20})) << "a click inside stays with the field";
        EXPECT_TRUE(window.mouseUp({20, 20}));
        EXPECT_TRUE(field.isFirstResponder());
        // Drops the entries made by taking focus, leaving just what the ending action causes.
        recorder.events.clear();
        EXPECT_EQ(c.end(window), c.taken);
        EXPECT_FALSE(field.isFirstResponder());
        EXPECT_EQ(recorder.events, std::vector<std::string>{"end  " + std::to_string(c.movement)});
    }
    EXPECT_TRUE(window.contentView()->subviews().empty()) << "destroyed controls leave their superview";
}

// A click inside the focused field puts the caret at the nearest
// character boundary of the text as drawn.
TEST_F(TextControlsTest, ClickInsideTheFieldPlacesTheCaret)
{
    appkit::TextField field(Rect(10, 10, 200, 30));
    field.setFont(appkit::Font::systemFont(18));
    field.setStringValue("Scout");
    window.contentView()->addSubview(&field);
    field.becomeFirstResponder();
    field.render(1.0);
    appkit::TextStyle style;
    // Name and size must match the field's own font, or the measured advance would not agree with
    // the drawn text.
    style.fontName = appkit::Font::systemFont(18).fontName();
    style.fontSize = 18;
    appkit::LineMetrics two;
    ASSERT_TRUE(appkit::measureTextLine("Sc", style, two));
    // The text starts two points in (the cell's inset, applied again by
    // the field editor's frame).
    const double textLeft = 10 + 4;
    // One point past the end of "Sc" is nearest to the boundary between c and o, which is caret
    // position 2.
    EXPECT_TRUE(window.mouseDown({textLeft + two.advance + 1, 25}));
    // Releasing the button outside the field neither moves the caret nor takes the focus away, as
    // the next two steps show.
    window.mouseUp({0, 0});
    EXPECT_EQ(field.caret(), 2u);
    window.insertText("-");
    EXPECT_EQ(field.stringValue(), "Sc-out");
    // Left of the first letter but still inside the frame, which starts at 10, so the caret goes
    // to the start.
    window.mouseDown({textLeft - 3, 25});
    EXPECT_EQ(field.caret(), 0u);
    // Far past the text but inside the frame, which ends at 210. The caret stops after the last of
    // the six characters.
    window.mouseDown({205, 25});
    EXPECT_EQ(field.caret(), 6u);
}

TEST_F(TextControlsTest, FormatterRefusesAnEditAsAWhole)
{
    appkit::TextField field(Rect(0, 0, 100, 20));
    field.setFormatter(std::make_unique<LengthFormatter>(4));
    field.setDelegate(&recorder);
    window.contentView()->addSubview(&field);
    field.becomeFirstResponder();
    window.insertText("ab");
    window.insertText("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"); // four more units: refused whole
    window.insertText("\xF0\x9F\x98\x80");                 // two: fits
    EXPECT_EQ(field.stringValue(), "ab\xF0\x9F\x98\x80");
    // The text already fills the four units, so one more letter is refused.
    window.insertText("c");
    EXPECT_EQ(field.text16().size(), 4u);
    // Refused edits send no change notification, so just the two accepted insertions appear.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "change ab", "change ab\xF0\x9F\x98\x80"}));
}

TEST_F(TextControlsTest, TextViewBreaksLinesAndAsksItsDelegate)
{
    appkit::TextView view(Rect(0, 0, 200, 100));
    view.setDelegate(&recorder);
    window.contentView()->addSubview(&view);
    // A delegate that refuses to begin keeps the view from getting focus, though it has been
    // asked.
    recorder.allowBegin = false;
    EXPECT_FALSE(view.becomeFirstResponder());
    recorder.allowBegin = true;
    ASSERT_TRUE(view.becomeFirstResponder());
    window.insertText("a");
    // In a text view Return inserts a line break and editing goes on, unlike in a field, where it
    // ends editing.
    window.keyDown(Key::Return, 0);
    // The delegate is still asked about the "b", so the list has a "should change" entry with no
    // "change" after it.
    recorder.allowChange = false;
    window.insertText("b");
    recorder.allowChange = true;
    window.keyDown(Key::Escape, 0);
    EXPECT_EQ(view.string(), "a\n");
    const std::vector<std::string> expected = {
        "should begin",         "should begin", "should change 0+0 a", "change a",
        "should change 1+0 \n", "change a\n",   "should change 2+0 b", "end a\n 23"};
    EXPECT_EQ(recorder.events, expected);
}

// Tab moves the keyboard to the window's next shown text control, Shift-Tab
// to the one before, passing hidden ones; the only control keeps it, and
// what was typed before and after the Tab stays together in it.
TEST_F(TextControlsTest, TabMovesToTheNextShownControlAndALoneOneKeepsIt)
{
    appkit::TextField lone(Rect(0, 0, 100, 20));
    lone.setDelegate(&recorder);
    window.contentView()->addSubview(&lone);
    ASSERT_TRUE(lone.becomeFirstResponder());
    window.insertText("ta");
    EXPECT_TRUE(window.keyDown(Key::Tab, 0));
    EXPECT_TRUE(window.keyDown(Key::Tab, appkit::kShiftKeyMask));
    window.insertText("tb");
    EXPECT_EQ(window.firstResponder(), &lone);
    EXPECT_EQ(lone.stringValue(), "tatb");
    // No end and no second begin between the two changes: both Tabs were taken without
    // interrupting the editing.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "change ta", "change tatb"}));
    // Taken out so that the Tab order below consists of the three new fields alone.
    lone.removeFromSuperview();

    appkit::TextField first(Rect(0, 0, 100, 20));
    appkit::TextField hidden(Rect(0, 30, 100, 20));
    appkit::TextField third(Rect(0, 60, 100, 20));
    // Hidden but still added between the other two, so Tab has to pass over it in both directions.
    hidden.setHidden(true);
    for (appkit::TextField* field : {&first, &hidden, &third})
        window.contentView()->addSubview(field);
    first.setDelegate(&recorder);
    third.setDelegate(&recorder);
    ASSERT_TRUE(first.becomeFirstResponder());
    recorder.events.clear();
    window.keyDown(Key::Tab, 0);
    EXPECT_EQ(window.firstResponder(), &third);
    window.keyDown(Key::Tab, 0);
    EXPECT_EQ(window.firstResponder(), &first) << "round to the first";
    // Going backwards from the first field wraps round to the last shown one.
    window.keyDown(Key::Tab, appkit::kShiftKeyMask);
    EXPECT_EQ(window.firstResponder(), &third);
    // The movement is 17 for Tab and 18 for Shift-Tab. Each begin comes with the focus itself,
    // before anything is typed.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"end  17", "begin", "end  17", "begin", "end  18", "begin"}));
}

// A field of a form whose other fields are not shown hands Tab and
// Shift-Tab to its delegate as the end of editing, so that the form moves
// on; off again, it keeps the keyboard.
TEST_F(TextControlsTest, AFormFieldShownAloneEndsEditingOnTab)
{
    appkit::TextField field(Rect(0, 0, 100, 20));
    field.setDelegate(&recorder);
    window.contentView()->addSubview(&field);
    // Without this, Tab in the only shown control would leave it focused, as the last part of the
    // test confirms.
    field.setTabEndsEditing(true);
    ASSERT_TRUE(field.becomeFirstResponder());
    window.insertText("ab");
    EXPECT_TRUE(window.keyDown(Key::Tab, 0));
    EXPECT_EQ(window.firstResponder(), nullptr);
    ASSERT_TRUE(field.becomeFirstResponder());
    window.keyDown(Key::Tab, appkit::kShiftKeyMask);
    EXPECT_EQ(window.firstResponder(), nullptr);
    field.setTabEndsEditing(false);
    ASSERT_TRUE(field.becomeFirstResponder());
    window.keyDown(Key::Tab, 0);
    EXPECT_EQ(window.firstResponder(), &field);
    // The last begin has no end after it, because with the setting off the final Tab did not end
    // editing. The text "ab" survives losing focus and getting it back.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"begin", "change ab", "end ab 17", "begin", "end ab 18", "begin"}));
}

// A paste keeps no control character a field cannot show: a one-line field
// drops them all (C0, DEL, C1), a text view keeps its line breaks and tabs.
TEST_F(TextControlsTest, PastedControlCharactersAreDropped)
{
    // "ab", a line break, "cd", a tab, "ef", an escape sequence, DEL, the
    // C1 control CSI (U+009B), "g", and the first character past C1.
    const std::string pasted = "ab\ncd\tef\x1b[31m\x7F\xC2\x9Bg\xC2\xA0";
    appkit::TextField field(Rect(0, 0, 200, 20));
    window.contentView()->addSubview(&field);
    ASSERT_TRUE(field.becomeFirstResponder());
    window.insertText(pasted);
    // Only the escape character itself goes, while the printable "[31m" behind it stays. Dropping
    // works on whole characters: C2 9B disappears, but C2 A0, which shares its first byte, is
    // kept.
    EXPECT_EQ(field.stringValue(), "abcdef[31mg\xC2\xA0");
    // Both characters are ones a field drops, so the insertion comes down to nothing and the text
    // must not change.
    window.insertText("\r\x1b");
    EXPECT_EQ(field.stringValue(), "abcdef[31mg\xC2\xA0") << "nothing left to insert";
    field.removeFromSuperview();

    appkit::TextView view(Rect(0, 0, 200, 100));
    window.contentView()->addSubview(&view);
    ASSERT_TRUE(view.becomeFirstResponder());
    window.insertText(pasted);
    // Same input as for the field, but here the line break and the tab remain.
    EXPECT_EQ(view.string(), "ab\ncd\tef[31mg\xC2\xA0");
}

// The marks and overrides that reorder text are dropped as typed or pasted,
// each alone and amid a name; their neighbours (U+200D, U+2029, U+206A) and
// the Arabic letter mark's lookalikes stay.
TEST_F(TextControlsTest, DirectionControlsAreDroppedFromTypedText)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"rtl\u202Eabc.exe", "rtlabc.exe"},
        {"\u200Ea\u200Fb", "ab"},
        {"\u202A\u202B\u202C\u202D\u202E", ""},
        {"x\u2066y\u2067z\u2068w\u2069", "xyzw"},
        {"\u200D\u2029\u206A\u0600", "\u200D\u2029\u206A\u0600"},
    };
    // Each kind of control is tested, because a field and a text view differ in which control
    // characters they keep.
    for (const bool multiline : {false, true}) {
        // The owner holds the common base type, while the two typed pointers are needed to read
        // the text: a field offers stringValue() and a view string().
        std::unique_ptr<appkit::TextEditingView> owned;
        appkit::TextField* field = nullptr;
        appkit::TextView* view = nullptr;
        if (multiline)
            owned.reset(view = new appkit::TextView(Rect(0, 0, 200, 100)));
        else
            owned.reset(field = new appkit::TextField(Rect(0, 0, 200, 20)));
        window.contentView()->addSubview(owned.get());
        ASSERT_TRUE(owned->becomeFirstResponder());
        for (const Case& c : cases) {
            // The text builds up over the cases in one control, so each result is compared with
            // what was there before. A row that keeps nothing expects no change.
            const std::string before = multiline ? view->string() : field->stringValue();
            window.insertText(c.typed);
            EXPECT_EQ(multiline ? view->string() : field->stringValue(), before + c.kept) << c.typed;
        }
        owned->removeFromSuperview();
    }
}

// The delegate may move the focus while it hears of an end; the window
// ends up with the control it chose.
TEST_F(TextControlsTest, DelegateMayFocusAnotherControlWhileEditingEnds)
{
    appkit::TextField first(Rect(0, 0, 100, 20));
    appkit::TextField second(Rect(0, 50, 100, 20));
    first.setDelegate(&recorder);
    window.contentView()->addSubview(&first);
    window.contentView()->addSubview(&second);
    first.becomeFirstResponder();
    // The callback runs within the keyDown below, when the first field reports its end, so focus
    // changes while the window is still handling the key.
    recorder.onEnd = [&] { second.becomeFirstResponder(); };
    window.keyDown(Key::Tab, 0);
    EXPECT_EQ(window.firstResponder(), &second);
    // Re-adding keeps one entry, now on top.
    window.contentView()->addSubview(&first);
    // The list runs from bottom to top. Adding the first field again moves it to the end instead
    // of listing it twice.
    EXPECT_EQ(window.contentView()->subviews(), (std::vector<appkit::TextEditingView*>{&second, &first}));
    // The callback refers to a local field, while the recorder outlives this test body, so it is
    // cleared before that field is destroyed.
    recorder.onEnd = nullptr;
}

TEST_F(TextControlsTest, RemovingOrDestroyingTheFocusedControlLeavesNoResponder)
{
    auto field = std::make_unique<appkit::TextField>(Rect(0, 0, 100, 20));
    field->setDelegate(&recorder);
    window.contentView()->addSubview(field.get());
    field->becomeFirstResponder();
    field->removeFromSuperview();
    EXPECT_EQ(window.firstResponder(), nullptr);
    // Removing the focused field ends its editing with movement 0, the same value as for a click
    // elsewhere.
    EXPECT_EQ(recorder.events.back(), "end  0");
    window.contentView()->addSubview(field.get());
    field->becomeFirstResponder();
    // Destroyed while focused and without being removed first. The window must drop its pointer,
    // or the insertText below would reach a dead object.
    field.reset();
    EXPECT_EQ(window.firstResponder(), nullptr);
    EXPECT_FALSE(window.insertText("x"));
}

// Alpha per column of a bitmap, as ink or not.
std::vector<bool> inkedColumns(const appkit::TextBitmap& bitmap)
{
    std::vector<bool> inked(static_cast<size_t>(bitmap.width), false);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // The threshold skips the faint edges that smoothing leaves around glyphs, so that the
            // measured limits follow solid ink.
            if (bitmap.pixels[(static_cast<size_t>(y) * bitmap.width + x) * 4 + 3] > 100) {
                inked[static_cast<size_t>(x)] = true;
            }
        }
    }
    return inked;
}

// Returns -1 when no column has ink, so a blank bitmap can't be mistaken for ink at column 0.
int firstInked(const std::vector<bool>& columns)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int lastInked(const std::vector<bool>& columns)
{
    // The index is kept one above the column being read, because an unsigned counter can't go
    // below zero to end the loop.
    for (size_t i = columns.size(); i > 0; --i) {
        if (columns[i - 1]) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

TEST_F(TextControlsTest, FieldDrawsItsTextAlignedInItsColourAndTheCaretWhileEditing)
{
    appkit::TextField field(Rect(0, 0, 200, 30));
    // With an opaque background every column would have alpha and count as ink. Clear leaves just
    // the text and the caret.
    field.setBackgroundColor(appkit::Color::clear());
    field.setTextColor(appkit::Color::calibrated(1, 0, 0, 1));
    field.setFont(appkit::Font::systemFont(18));
    field.setStringValue("Scout");
    window.contentView()->addSubview(&field);

    // At scale 2 the 200 by 30 point field gives a bitmap of 400 by 60 pixels.
    const appkit::TextBitmap* left = field.render(2.0);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->width, 400);
    EXPECT_EQ(left->height, 60);
    // The result is a separate vector, so it can still be compared after the field has been
    // rendered again.
    const std::vector<bool> leftInk = inkedColumns(*left);
    EXPECT_GE(firstInked(leftInk), 4); // two points in
    EXPECT_LT(firstInked(leftInk), 12);
    for (size_t i = 0; i < left->pixels.size(); i += 4) {
        EXPECT_EQ(left->pixels[i + 1], 0); // red only, premultiplied
        EXPECT_LE(left->pixels[i], left->pixels[i + 3]);
    }
    kite::test::savePNG("shims_appkit_text_field_left", left->pixels.data(), 400, 60);

    field.setAlignment(appkit::TextAlignment::Right);
    const std::vector<bool> rightInk = inkedColumns(*field.render(2.0));
    // The two-point inset is 4 pixels at this scale, so ink ends by 400 - 4 = 396. The lower limit
    // leaves room for the blank margin of the last glyph.
    EXPECT_GT(lastInked(rightInk), 384);
    EXPECT_LE(lastInked(rightInk), 396);
    field.setAlignment(appkit::TextAlignment::Center);
    const std::vector<bool> centreInk = inkedColumns(*field.render(2.0));
    EXPECT_NEAR((firstInked(centreInk) + lastInked(centreInk)) / 2.0, 200, 6);

    // Back to the alignment of the first rendering, so that any ink further right comes from the
    // editing state.
    field.setAlignment(appkit::TextAlignment::Left);
    field.becomeFirstResponder();
    const appkit::TextBitmap* editing = field.render(2.0);
    const std::vector<bool> editingInk = inkedColumns(*editing);
    EXPECT_GT(lastInked(editingInk), lastInked(leftInk)) << "the caret after the text";
    kite::test::savePNG("shims_appkit_text_field_editing", editing->pixels.data(), 400, 60);
}

TEST_F(TextControlsTest, SecureFieldShowsOneBulletPerCharacter)
{
    appkit::SecureTextField secure(Rect(0, 0, 200, 30));
    appkit::TextField plain(Rect(0, 0, 200, 30));
    // The cast gives both entries one type, which the braced list needs to be deduced.
    for (appkit::TextField* field : {static_cast<appkit::TextField*>(&secure), &plain}) {
        field->setFont(appkit::Font::systemFont(16));
        field->setBackgroundColor(appkit::Color::clear());
    }
    secure.setStringValue("a\xC3\xA9\xF0\x9F\x98\x80"); // three characters, seven bytes
    // The bullet character U+25CF three times, one for each character of the secure text.
    plain.setStringValue("\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
    EXPECT_EQ(secure.stringValue(), "a\xC3\xA9\xF0\x9F\x98\x80") << "the text itself is kept";
    // Identical pixels show that bullets are counted by character: seven bytes or four UTF-16
    // units would give a longer row.
    EXPECT_EQ(secure.render(1.0)->pixels, plain.render(1.0)->pixels);
    kite::test::savePNG("shims_appkit_secure_field", secure.render(1.0)->pixels.data(), 200, 30);
}

TEST_F(TextControlsTest, TextViewWrapsAtItsWidth)
{
    appkit::TextView view(Rect(0, 0, 120, 100));
    view.setBackgroundColor(appkit::Color::clear());
    view.setFont(appkit::Font::systemFont(14));
    view.setString("one two three four five six");
    const appkit::TextBitmap* bitmap = view.render(1.0);
    ASSERT_NE(bitmap, nullptr);
    // Holds the index of the last row with ink, not a number of rows, since each inked row
    // overwrites it.
    int inkedRows = 0;
    for (int y = 0; y < bitmap->height; ++y) {
        for (int x = 0; x < bitmap->width; ++x) {
            if (bitmap->pixels[(static_cast<size_t>(y) * bitmap->width + x) * 4 + 3] > 100) {
                inkedRows = y;
                // Leaves only the column loop, so the search goes on with the next row.
                break;
            }
        }
    }
    // A single line at size 14 would leave its ink near the top, so ink below row 22 means that
    // the text went on to another line.
    EXPECT_GT(inkedRows, 22) << "more than one line of 14 pixels";
    kite::test::savePNG("shims_appkit_text_view", bitmap->pixels.data(), 120, 100);
}

// Frames are in window coordinates from the bottom left; the layer wants
// pixels from the top left.
TEST_F(TextControlsTest, OverlaysFlipTheFrameAndSkipHiddenControls)
{
    appkit::TextField shown(Rect(10, 20, 100, 30));
    appkit::TextField hidden(Rect(0, 0, 50, 50));
    hidden.setHidden(true);
    window.contentView()->addSubview(&shown);
    window.contentView()->addSubview(&hidden);
    std::vector<mtl::LayerOverlay> overlays;
    // The target is 800 by 600 pixels for a content view of 400 by 300 points, so coordinates are
    // doubled.
    window.contentView()->composeOverlays(overlays, 800, 600);
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays[0].x, 20);
    // The field's top edge is at 20 + 30 = 50 from the bottom, which is 250 points from the top
    // and 500 pixels.
    EXPECT_EQ(overlays[0].y, (300 - 20 - 30) * 2);
    EXPECT_EQ(overlays[0].width, 200);
    EXPECT_EQ(overlays[0].height, 60);
}

} // namespace
