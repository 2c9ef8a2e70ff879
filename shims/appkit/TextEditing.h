#pragma once

// What text controls share: the keys they take from the window, the
// notifications they send and the delegates that receive them.

#include <cstddef>
#include <map>
#include <string>

namespace appkit {

class TextEditingView;
class TextView;

// Keys that edit or leave a text control; characters come as text.
enum class Key { Backspace, DeleteForward, Left, Right, Home, End, Return, Tab, Escape };
enum KeyModifier : unsigned { kShiftKeyMask = 1u << 0, kControlKeyMask = 1u << 1 };

enum class TextAlignment : int { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

// How editing ended, under kTextMovementKey of an end notification: Cancel
// is Escape, which gives up the edit.
enum class TextMovement : unsigned long { Other = 0, Return = 0x10, Tab = 0x11, Backtab = 0x12, Cancel = 0x17 };
inline constexpr const char* kTextMovementKey = "NSTextMovement";

struct Notification {
    std::string name;
    TextEditingView* object = nullptr;
    std::map<std::string, unsigned long> userInfo;
};

inline constexpr const char* kControlTextDidBeginEditing = "NSControlTextDidBeginEditingNotification";
inline constexpr const char* kControlTextDidChange = "NSControlTextDidChangeNotification";
inline constexpr const char* kControlTextDidEndEditing = "NSControlTextDidEndEditingNotification";
inline constexpr const char* kTextDidChange = "NSTextDidChangeNotification";
inline constexpr const char* kTextDidEndEditing = "NSTextDidEndEditingNotification";

// A range of UTF-16 units.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
};

// Receives a text field's notifications; not owned by the field.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual void controlTextDidBeginEditing(const Notification&) {}
    virtual void controlTextDidChange(const Notification&) {}
    virtual void controlTextDidEndEditing(const Notification&) {}
};

// Receives a text view's notifications and may refuse edits; not owned.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textShouldBeginEditing(TextView&) { return true; }
    virtual void textDidChange(const Notification&) {}
    virtual void textDidEndEditing(const Notification&) {}
    virtual bool textViewShouldChangeTextInRange(TextView&, TextRange, const std::u16string&) { return true; }
};

} // namespace appkit
