#pragma once

#include <cstdint>
#include <string>

namespace kite::ui {

class EditBox;

// Hears of editing in an edit box. Held by the box as a plain pointer: it
// must outlive the box or be cleared.
class EditBoxDelegate {
public:
    // CANCEL: Escape, the person gives up what they typed.
    enum class EditBoxEndAction : int32_t { UNKNOWN = 0, TAB_TO_NEXT = 1, TAB_TO_PREVIOUS = 2, RETURN = 3, CANCEL = 4 };

    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    // With the whole text after each change.
    virtual void editBoxTextChanged(EditBox*, const std::string&) {}
    // After every end of editing, following editBoxEditingDidEndWithAction.
    virtual void editBoxReturn(EditBox*) {}
    virtual void editBoxEditingDidEndWithAction(EditBox*, EditBoxEndAction) {}
};

} // namespace kite::ui
