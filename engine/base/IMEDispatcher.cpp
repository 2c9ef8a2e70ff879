/*
 * Routes text input to at most one focused delegate and keyboard notifications to every listed
 * one. A delegate lists itself on construction and unlists itself on destruction, and only a
 * listed delegate can take the focus. attachWithIME and detachWithIME pass through to the
 * dispatcher, which asks the delegates concerned for consent before it moves the focus and tells
 * them afterwards. Text, deletions, control keys and content queries go to whatever _focused
 * points at when the call comes.
 */
#include "base/IMEDispatcher.h"

#include "base/Types.h"

#include <algorithm>

namespace kite {

IMEDelegate::IMEDelegate()
{
    IMEDispatcher::getInstance()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    IMEDispatcher::getInstance()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::getInstance()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::getInstance()->detachDelegateWithIME(this);
}

const std::string& IMEDelegate::getContentText()
{
    return EMPTY_STRING;
}

IMEDispatcher* IMEDispatcher::getInstance()
{
    // Lives until the process exits, so that delegates destroyed during
    // static destruction still find it.
    static IMEDispatcher* instance = new IMEDispatcher;
    return instance;
}

bool IMEDispatcher::isListed(IMEDelegate* delegate) const
{
    return std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    // A second entry for the same delegate would make notifyAll call it twice.
    if (delegate && !isListed(delegate)) {
        _delegates.push_back(delegate);
    }
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (!delegate || !isListed(delegate)) {
        return;
    }
    // No consent is asked and no didDetachWithIME is sent here: when the call comes from
    // ~IMEDelegate, the derived part of the object is already destroyed.
    if (_focused == delegate) {
        _focused = nullptr;
    }
    _delegates.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || !isListed(delegate)) {
        return false;
    }
    if (_focused) {
        if (_focused == delegate) {
            return true;
        }
        // Both sides must agree before anything changes, so a refusal leaves the old delegate
        // focused.
        if (!_focused->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        IMEDelegate* previous = _focused;
        // Cleared before the callback, so input dispatched from inside didDetachWithIME no longer
        // reaches previous.
        _focused = nullptr;
        previous->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _focused = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    // Only the current holder can give up the focus, and it may refuse.
    if (!delegate || _focused != delegate || !delegate->canDetachWithIME()) {
        return false;
    }
    _focused = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length)
{
    if (text && length > 0 && _focused) {
        _focused->insertText(text, length);
    }
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_focused) {
        _focused->deleteBackward();
    }
}

void IMEDispatcher::dispatchControlKey(EventKeyboard::KeyCode keyCode)
{
    if (_focused) {
        _focused->controlKey(keyCode);
    }
}

const std::string& IMEDispatcher::getContentText()
{
    return _focused ? _focused->getContentText() : EMPTY_STRING;
}

void IMEDispatcher::notifyAll(void (IMEDelegate::*notification)(IMEKeyboardNotificationInfo&),
                              IMEKeyboardNotificationInfo& info)
{
    // Appending to a std::list keeps its iterators valid, so a delegate added by a handler is
    // still reached in this same pass.
    for (IMEDelegate* delegate : _delegates) {
        (delegate->*notification)(info);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    notifyAll(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    notifyAll(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    notifyAll(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    notifyAll(&IMEDelegate::keyboardDidHide, info);
}

} // namespace kite
