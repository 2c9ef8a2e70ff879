#pragma once

namespace kite {

enum class Language : int {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
    BELARUSIAN,
};

namespace utils {

// Maps the first two characters of a language code ("ja", "zh_TW") onto a
// Language; unknown, short or null codes give ENGLISH.
Language languageTypeFromCode(const char* code);

} // namespace utils

} // namespace kite
