// The edit box and its common implementation: defaults, the labels'
// layout and mask, and editing through the native control from a click to
// the end with the delegate's calls in order.

#include "EditBoxStage.h"

#include "2d/Label.h"
#include "appkit/TextField.h"
#include "appkit/TextView.h"
#include "base/ScriptSupport.h"
#include "ui/EditBoxImplCommon.h"

namespace kite::test {

namespace {

using ui::EditBox;

class EditBoxTest : public EditBoxStage {
protected:
    // The cast is unchecked, and labelOf() and placeholderOf() go straight through its result.
    // They may be used only on a box that has an implementation, so not on one made by
    // createInstance() alone, whose getImpl() is null.
    static ui::EditBoxImplCommon* implOf(EditBox* box) { return static_cast<ui::EditBoxImplCommon*>(box->getImpl()); }
    static Label* labelOf(EditBox* box) { return implOf(box)->getLabel(); }
    static Label* placeholderOf(EditBox* box) { return implOf(box)->getPlaceholderLabel(); }
};

TEST_F(EditBoxTest, WithoutAnImplementationTheGettersGiveTheDefaultsAndSettersDoNothing)
{
    // createInstance() makes the box without the size and image that create() takes, so no
    // implementation is attached. The getters must then answer from fixed defaults, and the
    // setters have nothing to pass their values on to.
    auto* box = static_cast<EditBox*>(EditBox::createInstance());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getImpl(), nullptr);
    box->setText("ignored");
    box->setFont("Arial", 20);
    box->setMaxLength(5);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_STREQ(box->getText(), "");
    EXPECT_EQ(box->getMaxLength(), -1);
    // These defaults differ from what a box made by create() reports: there the mode is ANY and
    // the flag INITIAL_CAPS_ALL_CHARACTERS, as the next test shows. Code that compares with a
    // default has to know which of the two boxes it holds.
    EXPECT_EQ(box->getInputMode(), EditBox::InputMode::SINGLE_LINE);
    EXPECT_EQ(box->getInputFlag(), EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS);
    EXPECT_EQ(box->getReturnType(), EditBox::KeyboardReturnType::DEFAULT);
    EXPECT_EQ(box->getTextHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_STREQ(box->getFontName(), "");
    EXPECT_EQ(box->getFontSize(), -1);
    EXPECT_EQ(box->getFontColor(), Color4B(255, 255, 255, 255));
    EXPECT_EQ(box->getPlaceholderFontColor(), Color4B(166, 166, 166, 255));
    EXPECT_STREQ(box->getPlaceHolder(), "");
    EXPECT_EQ(box->getDescription(), "EditBox");
}

TEST_F(EditBoxTest, InitLeavesMultiLineModeWithFontsFromTheHeight)
{
    EditBox* box = EditBox::create(Size(300, 45), "");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getInputMode(), EditBox::InputMode::ANY);
    EXPECT_EQ(box->getInputFlag(), EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS);
    // The size follows from the box's height of 45: two thirds of it is 30, for the text and the
    // placeholder alike, with no font set by the caller.
    EXPECT_EQ(box->getFontSize(), 30);
    EXPECT_EQ(box->getPlaceholderFontSize(), 30);
    EXPECT_TRUE(box->isTouchEnabled());
    EXPECT_EQ(labelOf(box)->getLocalZOrder(), 9999);
    EXPECT_EQ(labelOf(box)->getOverflow(), Label::Overflow::CLAMP);
    EXPECT_FALSE(placeholderOf(box)->isWrapEnabled());
    // The kind of control depends on the input mode, so the dynamic type is what is checked. The
    // control exists from creation on but stays hidden until editing opens it.
    EXPECT_NE(dynamic_cast<appkit::TextView*>(&controlOf(box)), nullptr) << "mode 0 edits in a text view";
    EXPECT_TRUE(controlOf(box).isHidden());

    // The font name and size change apart.
    box->setFont("Sans", 18);
    // The size is changed after the name and the name after the size, to show that neither setter
    // resets the other's value: "Sans" outlives the 20, and the 20 outlives "Serif".
    box->setFontSize(20);
    EXPECT_STREQ(box->getFontName(), "Sans");
    EXPECT_EQ(box->getFontSize(), 20);
    box->setFontName("Serif");
    EXPECT_EQ(box->getFontSize(), 20);
    EXPECT_EQ(labelOf(box)->getSystemFontName(), "Serif");
    EXPECT_EQ(labelOf(box)->getSystemFontSize(), 20);
    box->setFont(nullptr, 40);
    EXPECT_EQ(box->getFontSize(), 20) << "a null name is ignored";
}

// Single line: the text centred in the box, the placeholder centred by its
// own height; multi-line: both top-left, 5 points in, the text wrapping.
TEST_F(EditBoxTest, LabelsAreLaidOutByInputMode)
{
    EditBox* box = boxOnScene();
    box->setPlaceHolder("Network name");
    Label* label = labelOf(box);
    Label* placeholder = placeholderOf(box);
    // The height depends on the font in use, so it is measured here instead of being written down
    // as a number. The expected single-line position below is worked out from it.
    const float placeholderHeight = placeholder->getContentSize().height;
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    // The anchor is (0, 1), so a position names the label's top left corner. Here the label's top
    // is the box's top at 40 and its height is the full 40; the CENTER alignment then puts the
    // text in the middle. The width of 290 is the box's 300 less 5 points on either side.
    EXPECT_TRUE(nearPoint(label->getPosition(), Vec2(5, 40)));
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_FALSE(label->isWrapEnabled());
    EXPECT_EQ(label->getDimensions(), Size(290, 40));
    // The placeholder is placed by its own height h: its top lies h / 2 above the middle of the
    // box, 20 + h / 2, which is (40 + h) / 2. With h = 24 that gives 32, and the label spans 8 to
    // 32.
    EXPECT_TRUE(nearPoint(placeholder->getPosition(), Vec2(5, (40 + placeholderHeight) / 2)));
    EXPECT_EQ(placeholder->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0, 1));

    // Empty text: the grey placeholder shows, the text label does not.
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(placeholder->getTextColor(), Color4B(166, 166, 166, 255));

    // Set before the mode changes, so that the check at the end can tell whether laying the labels
    // out again resets the horizontal alignment.
    box->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    box->setInputMode(EditBox::InputMode::ANY);
    // In multi-line mode both labels hang from the same corner, 5 points in from the left and 5
    // below the top: 40 - 5 = 35.
    EXPECT_TRUE(nearPoint(label->getPosition(), Vec2(5, 35)));
    EXPECT_TRUE(nearPoint(placeholder->getPosition(), Vec2(5, 35)));
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_EQ(placeholder->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_TRUE(label->isWrapEnabled());
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT) << "the alignment stays";

    box->setText("Tobrelin-5G");
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_EQ(label->getString(), "Tobrelin-5G");
}

// One bullet per character however many bytes it takes (the text itself
// is kept as typed).
TEST_F(EditBoxTest, PasswordTextIsMaskedOneBulletPerCharacter)
{
    EditBox* box = boxOnScene();
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    struct Case {
        const char* text;
        size_t bullets;
    };
    // The cases separate characters from bytes: the second text is 5 bytes but 3 characters, the
    // third 7 bytes but 2. The last character of the third takes 4 bytes in UTF-8 and would count
    // as two units in UTF-16, so a count of either bytes or UTF-16 units would give too many
    // bullets.
    const Case cases[] = {{"abc", 3}, {"\xC3\xA9t\xC3\xA9", 3}, {"\xE3\x81\x82\xF0\x9F\x98\x80", 2}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box->setText(c.text);
        std::string bullets;
        for (size_t i = 0; i < c.bullets; ++i) {
            // One bullet is three bytes long, so the expected string is built up by whole bullets
            // and not by a character count.
            bullets += "\xE2\x97\x8F";
        }
        EXPECT_EQ(labelOf(box)->getString(), bullets);
        EXPECT_STREQ(box->getText(), c.text);
    }
}

// Leaving password mode clears the text, so it never shows in a plain
// control or an unmasked label.
TEST_F(EditBoxTest, LeavingPasswordModeClearsTheText)
{
    EditBox* box = boxOnScene();
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->setText("hunter2");
    // The native control holds the plain text as well as the box. Clearing therefore has to reach
    // three places, the box, the control and the label, and each is checked after the flag
    // changes.
    EXPECT_EQ(sysEditOf(box)->getText(), "hunter2");
    box->setInputFlag(EditBox::InputFlag::SENSITIVE);
    EXPECT_STREQ(box->getText(), "");
    EXPECT_EQ(sysEditOf(box)->getText(), "");
    EXPECT_EQ(labelOf(box)->getString(), "");
    // With the text gone the box counts as empty, so the placeholder has to come back, just as if
    // the user had deleted everything.
    EXPECT_TRUE(placeholderOf(box)->isVisible());
    // Any other change of flag keeps it.
    box->setText("visible");
    box->setInputFlag(EditBox::InputFlag::INITIAL_CAPS_WORD);
    EXPECT_STREQ(box->getText(), "visible");
}

TEST_F(EditBoxTest, TextWiderThanTheBoxIsClippedToIt)
{
    EditBox* box = boxOnScene();
    box->setText("Tobrelin");
    // The room for text is the box less 5 points on the left and the right, at full height. The
    // label's dimensions are the same for a short and a very long text, which is what makes the
    // label clip instead of grow.
    const Size box10(290, 40);
    EXPECT_EQ(labelOf(box)->getDimensions(), box10);
    box->setText(std::string(200, 'W').c_str());
    EXPECT_EQ(labelOf(box)->getDimensions(), box10);
    EXPECT_LE(labelOf(box)->getContentSize().width, 290);
}

// A click opens the native control over the box; typing reports each
// change with the whole text; Return ends with action 3 and then the
// return call, after which the labels show the final text.
TEST_F(EditBoxTest, ClickTypeAndReturnCallTheDelegateInOrder)
{
    EditBox* box = boxOnScene();
    box->setPlaceHolder("SSID");
    // A press and a release at the same point make up the click. Editing is expected only after
    // the release.
    began(480, 300);
    ended(480, 300);
    ASSERT_TRUE(box->getImpl()->isEditing());
    EXPECT_EQ(box->getBrightStyle(), ui::Widget::BrightStyle::HIGHLIGHT);
    // Both labels give way while the control is open, because the control draws the text itself; a
    // label left visible would show the text twice.
    EXPECT_FALSE(labelOf(box)->isVisible());
    EXPECT_FALSE(placeholderOf(box)->isVisible());
    EXPECT_FALSE(controlOf(box).isHidden());
    EXPECT_EQ(window().firstResponder(), &controlOf(box));

    window().insertText("a");
    window().insertText("b");
    // Deleting is reported like typing, with the text that is left: "ab" becomes "changed a". The
    // next letter then gives "ac", which shows that the control and the reported text stay in
    // step.
    window().keyDown(appkit::Key::Backspace, 0);
    window().insertText("c");
    window().keyDown(appkit::Key::Return, 0);
    EXPECT_EQ(delegate.heard,
              (Heard{"began", "changed a", "changed ab", "changed a", "changed ac", "ended 3", "return ac"}));
    EXPECT_FALSE(box->getImpl()->isEditing());
    EXPECT_STREQ(box->getText(), "ac");
    EXPECT_TRUE(labelOf(box)->isVisible());
    EXPECT_EQ(labelOf(box)->getString(), "ac");
    EXPECT_FALSE(placeholderOf(box)->isVisible());
    EXPECT_TRUE(controlOf(box).isHidden());
    EXPECT_EQ(box->getBrightStyle(), ui::Widget::BrightStyle::NORMAL);
}

// Every end of editing is followed by editBoxReturn, whatever ended it.
TEST_F(EditBoxTest, EveryEndOfEditingIsFollowedByReturn)
{
    EditBox* box = boxOnScene();
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the window
        // reaches them as the argument.
        void (*end)(appkit::Window&);
        const char* ended;
    };
    const Case cases[] = {
        {"return", [](appkit::Window& w) { w.keyDown(appkit::Key::Return, 0); }, "ended 3"},
        {"escape", [](appkit::Window& w) { w.keyDown(appkit::Key::Escape, 0); }, "ended 4"},
        {"click elsewhere",
         [](appkit::Window& w) {
             // The press alone ends the editing; no release is sent.
             w.mouseDown({900, 500});
         },
         "ended 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same box is used for each case, so every way of ending must also leave it fit to be
        // opened again.
        box->openKeyboard();
        // Drops the "began" call that opening has just added, so that only the calls of the end
        // are compared. Nothing is typed, hence the "return " with an empty text after the blank.
        delegate.heard.clear();
        c.end(window());
        EXPECT_EQ(delegate.heard, (Heard{c.ended, "return "}));
    }
}

// A delegate may remove the box while it hears of the end.
TEST_F(EditBoxTest, DelegateMayRemoveTheBoxWhenEditingEnds)
{
    class Remover : public ui::EditBoxDelegate {
    public:
        // Removal happens in the first of the two closing calls, while the box still has its own
        // end to finish. The autorelease pool has not been cleared in this test, so the box leaves
        // the scene here but is not yet freed; the test with editBoxReturn() covers the freed box.
        void editBoxEditingDidEndWithAction(ui::EditBox* box, EditBoxEndAction) override { box->removeFromParent(); }
    } remover;
    EditBox* box = boxOnScene();
    box->setDelegate(&remover);
    box->openKeyboard();
    window().insertText("x");
    window().keyDown(appkit::Key::Return, 0);
    EXPECT_EQ(window().firstResponder(), nullptr);
    EXPECT_TRUE(window().contentView()->subviews().empty());
}

TEST_F(EditBoxTest, LeavingTheSceneClosesTheNativeEditor)
{
    EditBox* box = boxOnScene();
    box->openKeyboard();
    ASSERT_EQ(window().contentView()->subviews().size(), 1u);
    // Keeps the box alive after the scene lets go of it; the release at the end of the test
    // balances this.
    box->retain();
    box->removeFromParent();
    EXPECT_TRUE(window().contentView()->subviews().empty());
    // Leaving the scene ends the editing with action 0, as a click elsewhere does, and the
    // delegate still gets both closing calls.
    EXPECT_EQ(delegate.heard, (Heard{"began", "ended 0", "return "}));
    box->release();
}

// Writes down the edit box events and dropped handlers it is sent.
class RecordingScriptEngine : public ScriptEngine {
public:
    // The log is borrowed, so it must outlive the engine. The test declares it before the engine
    // and calls destroyInstance() while it still exists.
    explicit RecordingScriptEngine(Heard* log) : _log(log) {}
    int getScriptKind() override { return 0; }
    void removeObjectProxy(Ref*) override {}
    void dropScriptHandler(int handler) override { _log->push_back("drop " + std::to_string(handler)); }
    int dispatchEvent(ScriptEvent* event) override
    {
        // The data pointer has no type of its own, and the kind tells what it points to. The check
        // has to come before the cast, since an event of another kind need not carry edit box
        // data.
        if (event->kind == kScriptEventCommon) {
            const auto* data = static_cast<ui::EditBoxScriptData*>(event->data);
            _log->push_back(std::to_string(data->handler) + " " + data->eventName);
        }
        return 0;
    }
    bool handleAssertion(const char*) override { return false; }
    void setInScriptCall(bool) override {}
    bool isInScriptCall() override { return false; }
    void onObjectReleased(Ref*) override {}
    void onSceneTransitionEnd() override {}

private:
    Heard* _log;
};

TEST_F(EditBoxTest, ScriptEventsGoToTheRegisteredHandlerAfterTheDelegate)
{
    Heard log;
    ScriptEngineManager::getInstance()->setEngine(new RecordingScriptEngine(&log));
    {
        EditBox* box = boxOnScene();
        box->retain();
        box->openKeyboard();
        window().insertText("a");
        window().keyDown(appkit::Key::Return, 0);
        EXPECT_TRUE(log.empty()) << "no handler, no events";

        box->registerScriptEditBoxHandler(7);
        box->registerScriptEditBoxHandler(9);
        // A box has one handler at a time: registering 9 first drops 7, and from then on the
        // events carry 9 alone.
        EXPECT_EQ(log, (Heard{"drop 7"}));
        box->openKeyboard();
        window().insertText("b");
        window().keyDown(appkit::Key::Return, 0);
        EXPECT_EQ(log, (Heard{"drop 7", "9 began", "9 changed", "9 ended", "9 return"}));
        box->removeFromParent();
        box->release();
        // Besides the scene's reference and the one taken by retain(), the pool still holds one.
        // The box is destroyed, and its handler dropped, only when that last one goes, so the pool
        // is cleared before the log is read.
        stage.pool.clear();
        EXPECT_EQ(log.back(), "drop 9") << "the box's end drops its handler";
    }
    ScriptEngineManager::destroyInstance();
}

// The box may go away for good inside the delegate's call: nothing touches
// it, its implementation or its control afterwards.
TEST_F(EditBoxTest, BoxFreedByItsDelegateDuringTheEndIsNotTouchedAfter)
{
    class Remover : public ui::EditBoxDelegate {
    public:
        void editBoxReturn(ui::EditBox* box) override { box->removeFromParent(); }
    } remover;
    EditBox* box = boxOnScene();
    box->setDelegate(&remover);
    stage.pool.clear(); // the scene holds the only reference now
    box->openKeyboard();
    window().insertText("x");
    // The key counts as handled even though the box was freed while it was being handled, so the
    // answer cannot be read from the box after the delegate has run.
    EXPECT_TRUE(window().keyDown(appkit::Key::Return, 0));
    EXPECT_EQ(window().firstResponder(), nullptr);
    EXPECT_TRUE(window().contentView()->subviews().empty());
}

TEST_F(EditBoxTest, WithoutANativeWindowOpeningLeavesTheBoxShowingItsText)
{
    EditBox* box = boxOnScene();
    box->setText("kept");
    view->retain(); // the director lets go of it while the other view is set
    // A headless view has no native window to put the control in, so opening has to give up before
    // the labels are hidden, the style is changed or the delegate is called.
    stage.director->setOpenGLView(HeadlessView::create(960, EventStage::kViewHeight));
    box->openKeyboard();
    EXPECT_FALSE(implOf(box)->isEditingMode());
    EXPECT_TRUE(labelOf(box)->isVisible());
    EXPECT_EQ(box->getBrightStyle(), ui::Widget::BrightStyle::NORMAL);
    EXPECT_TRUE(delegate.heard.empty());
    // The view goes back to the director before the extra reference is released; the other way
    // round, that release could free a view that is about to be used again.
    stage.director->setOpenGLView(view);
    view->release();
}

TEST_F(EditBoxTest, EnteringTheSceneShowsTheStoredText)
{
    EditBox* box = EditBox::create(Size(200, 30), "");
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    box->setText("kept");
    // Empties the label behind the box's back, so that it no longer agrees with the stored text.
    // Only a refresh on entering the scene can bring "kept" back.
    labelOf(box)->setString("");
    stage.scene->addChild(box);
    EXPECT_EQ(labelOf(box)->getString(), "kept");
}

} // namespace

} // namespace kite::test
