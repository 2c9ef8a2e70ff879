#pragma once

#include <cstdint>

namespace kite::ui {

// 0 multi-line; 1 to 5 are kept and behave as single line here; 6 single
// line.
enum class EditBoxInputMode : int32_t {
    ANY = 0,
    EMAIL_ADDRESS = 1,
    NUMERIC = 2,
    PHONE_NUMBER = 3,
    URL = 4,
    DECIMAL = 5,
    SINGLE_LINE = 6,
};

// 0 masks the text and edits in a secure control; 1 to 5 behave as plain
// text here.
enum class EditBoxInputFlag : int32_t {
    PASSWORD = 0,
    SENSITIVE = 1,
    INITIAL_CAPS_WORD = 2,
    INITIAL_CAPS_SENTENCE = 3,
    INITIAL_CAPS_ALL_CHARACTERS = 4,
    LOWERCASE_ALL_CHARACTERS = 5,
};

// Kept and handed to the native side, which has no use for it here.
enum class EditBoxKeyboardReturnType : int32_t { DEFAULT = 0, DONE = 1, SEND = 2, SEARCH = 3, GO = 4, NEXT = 5 };

} // namespace kite::ui
