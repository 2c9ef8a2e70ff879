/*
 * Checks how the input method dispatcher passes the focus between delegates and where it sends
 * input. Delegates record each call in a log, which the tests compare. The dispatcher is a single
 * shared instance, so a test must not leave a focused delegate behind; detaching or destroying the
 * holder clears the focus.
 */
#include "base/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <string>

using namespace kite;

namespace {

// Logs each call it receives. The two flags are its answers when the dispatcher asks whether the
// focus may come or go.
class TextField : public IMEDelegate {
public:
    bool canAttach = true;
    bool canDetach = true;
    std::string log;
    std::string text = "content";

protected:
    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { log += "attach;"; }
    void didDetachWithIME() override { log += "detach;"; }
    void insertText(const char* t, size_t length) override { log += "insert " + std::string(t, length) + ";"; }
    void deleteBackward() override { log += "back;"; }
    void controlKey(EventKeyboard::KeyCode code) override { log += "key " + std::to_string(int(code)) + ";"; }
    const std::string& getContentText() override { return text; }
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { log += "show;"; }
};

// Overrides nothing, to show that a delegate refuses the focus by default.
class Refusing : public IMEDelegate {};

TEST(IMEDispatcherTest, FocusMovesOnlyWhenBothSidesAgree)
{
    auto* ime = IMEDispatcher::getInstance();
    TextField a;
    TextField b;
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_EQ(a.log, "attach;") << "attaching the holder again calls nothing";

    a.canDetach = false;
    // The holder's refusal blocks the newcomer, and the focus stays with a, whose text is still
    // the one returned.
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(ime->getContentText(), "content");
    a.canDetach = true;
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(a.log, "attach;detach;");
    EXPECT_EQ(b.log, "attach;");

    EXPECT_FALSE(a.detachWithIME()) << "a does not hold the focus";
    EXPECT_TRUE(b.detachWithIME());
    // With no holder the text is empty.
    EXPECT_EQ(ime->getContentText(), "");

    Refusing refusing;
    EXPECT_FALSE(refusing.attachWithIME());
    EXPECT_FALSE(ime->attachDelegateWithIME(nullptr));
}

TEST(IMEDispatcherTest, InputGoesToTheFocusedDelegateOnly)
{
    auto* ime = IMEDispatcher::getInstance();
    TextField a;
    TextField b;
    ime->dispatchInsertText("x", 1);
    ime->dispatchDeleteBackward();
    ime->dispatchControlKey(EventKeyboard::KeyCode::KEY_HOME);
    EXPECT_EQ(a.log + b.log, "") << "without a focus, input vanishes";

    ASSERT_TRUE(b.attachWithIME());
    // Drops the "attach;" entry, so that the log holds input only.
    b.log.clear();
    ime->dispatchInsertText("hi", 2);
    // Empty text and a null pointer, even with a length of 3, are dropped before they reach the
    // delegate; the log has one insert.
    ime->dispatchInsertText("", 0);
    ime->dispatchInsertText(nullptr, 3);
    ime->dispatchDeleteBackward();
    ime->dispatchControlKey(EventKeyboard::KeyCode::KEY_HOME);
    EXPECT_EQ(b.log, "insert hi;back;key 21;");
    EXPECT_EQ(a.log, "");

    IMEKeyboardNotificationInfo info;
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(a.log, "show;") << "notifications reach every delegate";
}

TEST(IMEDispatcherTest, DestroyedDelegateDropsTheFocusAndCannotAttach)
{
    auto* ime = IMEDispatcher::getInstance();
    auto* gone = new TextField;
    ASSERT_TRUE(gone->attachWithIME());
    // Destroying the holder must also remove it from the dispatcher, or the content query below
    // would reach a dead object.
    delete gone;
    EXPECT_EQ(ime->getContentText(), "");
    EXPECT_FALSE(ime->attachDelegateWithIME(gone));

    TextField next;
    // No holder is left to ask for consent, so the next delegate gets the focus.
    EXPECT_TRUE(next.attachWithIME());
}

} // namespace
