#pragma once

#include "base/IMEDelegate.h"

#include <list>

namespace kite {

// The process-wide registry of text-input delegates and of the one, if
// any, that holds the input focus. Typed text, backward deletions and
// control keys go to the focused delegate and vanish when there is none;
// keyboard notifications go to every delegate. Main thread only.
class IMEDispatcher {
public:
    static IMEDispatcher* getInstance();

    void addDelegate(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();
    void dispatchControlKey(EventKeyboard::KeyCode keyCode);
    const std::string& getContentText();

    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

private:
    IMEDispatcher() = default;

    bool isListed(IMEDelegate* delegate) const;
    void notifyAll(void (IMEDelegate::*notification)(IMEKeyboardNotificationInfo&), IMEKeyboardNotificationInfo& info);

    std::list<IMEDelegate*> _delegates;
    IMEDelegate* _focused = nullptr;
};

} // namespace kite
