// The edit box's native side: which control edits for which mode and
// flag, the settings each switch carries over, the maximum length in
// UTF-16 units, the end-action and alignment mappings, and the frame
// flipped to the window's bottom-left origin.

#include "EditBoxStage.h"

#include "appkit/TextField.h"
#include "appkit/TextView.h"
#include "ui/EditBoxTextInputs.h"

namespace kite::test {

namespace {

using ui::EditBox;

class EditBoxImplMacTest : public EditBoxStage {};

enum class Kind { TEXT_VIEW, SINGLE_LINE, PASSWORD };

// Tells the controls apart by their dynamic type. The password type is tried first, so a control
// that also passes for a single-line field still counts as PASSWORD; whatever matches neither, a
// null pointer included, counts as TEXT_VIEW.
Kind kindOf(ui::KiteUITextInput* input)
{
    if (dynamic_cast<ui::KiteUIPasswordTextField*>(input)) {
        return Kind::PASSWORD;
    }
    return dynamic_cast<ui::KiteUISingleLineTextField*>(input) ? Kind::SINGLE_LINE : Kind::TEXT_VIEW;
}

TEST_F(EditBoxImplMacTest, ModeAndFlagChooseTheControl)
{
    EditBox* box = boxOnScene(EditBox::InputMode::ANY);
    // The same sys is used across the switches while the control inside it is replaced, so
    // textInput() is asked again each time rather than kept.
    ui::UIEditBoxImplMac* sys = sysEditOf(box);
    EXPECT_EQ(kindOf(sys->textInput()), Kind::TEXT_VIEW);
    box->setInputMode(EditBox::InputMode::NUMERIC);
    EXPECT_EQ(kindOf(sys->textInput()), Kind::SINGLE_LINE);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_EQ(kindOf(sys->textInput()), Kind::PASSWORD);
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    EXPECT_EQ(kindOf(sys->textInput()), Kind::PASSWORD) << "a password control stays one";
    box->setInputFlag(EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS);
    EXPECT_EQ(kindOf(sys->textInput()), Kind::SINGLE_LINE);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_EQ(kindOf(sys->textInput()), Kind::PASSWORD);
    // The PASSWORD flag is still set here, and mode ANY wins over it.
    box->setInputMode(EditBox::InputMode::ANY);
    EXPECT_EQ(kindOf(sys->textInput()), Kind::TEXT_VIEW);
}

// Colour, text, font, maximum length and alignment go to the new control,
// which reports to the same owner.
TEST_F(EditBoxImplMacTest, SwitchingControlsCarriesTheSettingsOver)
{
    EditBox* box = boxOnScene(EditBox::InputMode::ANY);
    box->setFontColor(Color3B(255, 0, 0));
    box->setFont("NoSuchFamily", 18);
    box->setText("Tobrelin");
    box->setMaxLength(12);
    box->setTextHorizontalAlignment(TextHAlignment::CENTER);
    // The settings above were made while the text view was in use; this switch to a single-line
    // field must bring them along.
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);

    ui::UIEditBoxImplMac* sys = sysEditOf(box);
    ui::KiteUITextInput* input = sys->textInput();
    ASSERT_EQ(kindOf(input), Kind::SINGLE_LINE);
    EXPECT_EQ(input->kiteui_text(), "Tobrelin");
    EXPECT_EQ(input->kiteui_textColor(), appkit::Color::calibrated(1, 0, 0, 1));
    ASSERT_TRUE(input->kiteui_font().has_value());
    EXPECT_EQ(input->kiteui_font()->pointSize(), 18);
    // A family the system lacks falls back to the system font, at the size asked for.
    EXPECT_EQ(input->kiteui_font()->fontName(), appkit::Font::systemFont(18).fontName()) << "unknown family";
    EXPECT_EQ(input->kiteui_maxLength(), 12);
    EXPECT_EQ(input->kiteui_alignment(), appkit::TextAlignment::Center);
    auto* field = dynamic_cast<appkit::TextField*>(&input->view());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->delegate(), sys);
    EXPECT_FALSE(field->isBordered());
    EXPECT_EQ(field->backgroundColor(), appkit::Color::clear());
    EXPECT_EQ(field->cell().lineBreakMode(), 4);
}

TEST_F(EditBoxImplMacTest, AlignmentsMapToTheNativeOrder)
{
    EditBox* box = boxOnScene();
    const std::pair<TextHAlignment, appkit::TextAlignment> cases[] = {
        {TextHAlignment::LEFT, appkit::TextAlignment::Left},
        {TextHAlignment::CENTER, appkit::TextAlignment::Center},
        {TextHAlignment::RIGHT, appkit::TextAlignment::Right},
    };
    for (const auto& [engine, native] : cases) {
        box->setTextHorizontalAlignment(engine);
        EXPECT_EQ(sysEditOf(box)->textInput()->kiteui_alignment(), native);
        // Left is 0, Right 1 and Center 2, unlike the left, centre, right order of the table, so
        // the mapping must go by case and not by position.
        EXPECT_EQ(static_cast<int>(native), engine == TextHAlignment::CENTER  ? 2
                                            : engine == TextHAlignment::RIGHT ? 1
                                                                              : 0);
    }
}

TEST_F(EditBoxImplMacTest, EndActionsFollowTheTextMovement)
{
    using Action = ui::EditBoxDelegate::EditBoxEndAction;
    // 0x17 is 23; 19 and 0x15, which is 21, lie between the tab movements and cancel and must come
    // out as UNKNOWN.
    const std::pair<unsigned long, Action> cases[] = {
        {16, Action::RETURN},   {17, Action::TAB_TO_NEXT}, {18, Action::TAB_TO_PREVIOUS}, {0, Action::UNKNOWN},
        {0x17, Action::CANCEL}, {19, Action::UNKNOWN},     {0x15, Action::UNKNOWN},
    };
    for (const auto& [movement, action] : cases) {
        appkit::Notification note;
        note.userInfo[appkit::kTextMovementKey] = movement;
        EXPECT_EQ(ui::UIEditBoxImplMac::getEndAction(note), action) << movement;
    }
    // With no movement in userInfo at all, the answer is UNKNOWN too.
    EXPECT_EQ(ui::UIEditBoxImplMac::getEndAction(appkit::Notification()), Action::UNKNOWN);
}

// 100 units: a paste that would make 101 is refused whole, in the
// single-line and password controls (formatter) and the text view
// (delegate); -1 is no limit.
TEST_F(EditBoxImplMacTest, MaximumLengthCountsUTF16Units)
{
    struct Case {
        EditBox::InputMode mode;
        EditBox::InputFlag flag;
    };
    const Case cases[] = {
        {EditBox::InputMode::SINGLE_LINE, EditBox::InputFlag::SENSITIVE},
        {EditBox::InputMode::SINGLE_LINE, EditBox::InputFlag::PASSWORD},
        {EditBox::InputMode::ANY, EditBox::InputFlag::SENSITIVE},
    };
    const std::string emoji = "\xF0\x9F\x98\x80"; // two units
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + static_cast<int>(c.flag));
        EditBox* box = boxOnScene(c.mode);
        box->setInputFlag(c.flag);
        box->setMaxLength(100);
        box->setText(std::string(97, 'a').c_str());
        // Typing goes to the window, not to the box, so the box's control has to be open for
        // editing first.
        box->openKeyboard();
        // 97 + 2 + 2 = 101 units. Refusing it whole means that the first emoji, which would fit
        // alone, is not inserted either.
        window().insertText(emoji + emoji); // 101: refused whole
        EXPECT_EQ(sysEditOf(box)->getText().size(), 97u);
        window().insertText(emoji + "b"); // 100
        EXPECT_EQ(sysEditOf(box)->getText(), std::string(97, 'a') + emoji + "b");
        window().insertText("c");
        EXPECT_EQ(sysEditOf(box)->getText(), std::string(97, 'a') + emoji + "b");

        box->setMaxLength(-1);
        window().insertText(std::string(500, 'z'));
        // The returned text is UTF-8, so size() counts bytes: the emoji takes 4 here though it
        // counted 2 towards the limit. The text is now 602 bytes but 600 units.
        EXPECT_EQ(sysEditOf(box)->getText().size(), 97u + 4 + 1 + 500);
        window().keyDown(appkit::Key::Return, 0);
        box->removeFromParent();
    }
}

// Needs no stage, as the formatter works alone on UTF-16 strings: the length of the first argument
// is held against the maximum.
TEST(KiteUITextFieldFormatter, NegativeMaximumIsUnlimitedAndStartsAtIntMax)
{
    ui::KiteUITextFieldFormatter formatter;
    EXPECT_EQ(formatter.maximumLength(), INT_MAX);
    const std::u16string long16(1000, u'x');
    EXPECT_TRUE(formatter.isPartialStringValid(long16, u"", nullptr));
    formatter.setMaximumLength(-1);
    EXPECT_TRUE(formatter.isPartialStringValid(long16, u"", nullptr));
    formatter.setMaximumLength(3);
    // The maximum itself is allowed: three units pass under 3, four do not.
    EXPECT_TRUE(formatter.isPartialStringValid(u"abc", u"", nullptr));
    EXPECT_FALSE(formatter.isPartialStringValid(u"abcd", u"", nullptr));
    formatter.setMaximumLength(0);
    // An empty text meets even a maximum of 0, so clearing the field is not refused.
    EXPECT_TRUE(formatter.isPartialStringValid(u"", u"a", nullptr));
}

// The box's rectangle in the frame (origin top left) becomes the control's
// frame with the origin at the bottom left, at the next draw after a move.
TEST_F(EditBoxImplMacTest, NativeFrameFollowsTheBoxFlippedToTheBottomLeft)
{
    EditBox* box = boxOnScene();
    box->setPosition(Vec2(200, 100)); // box spans x 50..350, y 80..120 (GL)
    // The frame is set while drawing, so a turn of the loop must come between the move and the
    // check.
    stage.director->mainLoop();
    const appkit::Rect& frame = controlOf(box).frame();
    EXPECT_NEAR(frame.origin.x, 50, 1e-3);
    // The window is 600 high: the box's top edge is 600 - 120 = 480 from the top, and flipping
    // gives 600 - 480 - 40 = 80.
    EXPECT_NEAR(frame.origin.y, 80, 1e-3);
    EXPECT_NEAR(frame.size.width, 300, 1e-3);
    EXPECT_NEAR(frame.size.height, 40, 1e-3);

    // Leaves the scene out and passes a top-left rectangle directly: y becomes 600 - 20 - 40 =
    // 540, and the other numbers pass unchanged.
    static_cast<ui::EditBoxImplCommon*>(box->getImpl())->updateNativeFrame(Rect(10, 20, 30, 40));
    EXPECT_EQ(controlOf(box).frame(), appkit::Rect(10, 600 - 20 - 40, 30, 40));
}

// Taller than its text, the single-line control draws and edits the text
// in a rectangle of the text's height centred in the plain rectangle.
TEST_F(EditBoxImplMacTest, SingleLineCellCentresTheTextVertically)
{
    ui::KiteUISingleLineTextField field(appkit::Rect(0, 0, 200, 60));
    field.setFont(appkit::Font::systemFont(16));
    const appkit::Rect bounds(0, 0, 200, 60);
    const double line = field.lineHeight();
    // Keeps the check meaningful: a line as tall as the field would leave nothing to centre.
    ASSERT_GT(line, 10);
    ASSERT_LT(line, 60);
    const appkit::Rect drawn = field.cell().drawingRectForBounds(bounds);
    EXPECT_NEAR(drawn.size.height, line, 1e-9);
    // A line height of 20, for instance, would leave 40 spare and put the text at y = 20.
    EXPECT_NEAR(drawn.origin.y, (60 - line) / 2, 1e-9);
    EXPECT_EQ(drawn.origin.x, 2);
    // Editing uses the same rectangle as drawing, so the text does not jump when the editor opens.
    field.cell().editWithFrame(bounds);
    EXPECT_NEAR(field.cell().editorFrame().origin.y, (60 - line) / 2, 1e-9);
    EXPECT_NEAR(field.cell().editorFrame().size.height, line, 1e-9);
    // No taller than its text: nothing moves.
    const appkit::Rect tight(0, 0, 200, line / 2);
    // At half the line's height the centring formula alone would give a negative y, -line / 4; the
    // result has to stay at 0.
    EXPECT_EQ(field.cell().drawingRectForBounds(tight).origin.y, 0);
}

} // namespace

} // namespace kite::test
