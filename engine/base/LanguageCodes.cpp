/*
 * Looks up a language by the first two characters of its code in a fixed table, with English as
 * the fallback.
 */
#include "base/LanguageCodes.h"

#include <cstring>

namespace kite::utils {

namespace {

struct LanguageCode {
    const char* code;
    Language language;
};

const LanguageCode languageCodes[] = {
    {"zh", Language::CHINESE},    {"ja", Language::JAPANESE}, {"fr", Language::FRENCH},
    {"it", Language::ITALIAN},    {"de", Language::GERMAN},   {"es", Language::SPANISH},
    {"nl", Language::DUTCH},      {"ru", Language::RUSSIAN},  {"hu", Language::HUNGARIAN},
    {"pt", Language::PORTUGUESE}, {"ko", Language::KOREAN},   {"ar", Language::ARABIC},
    {"nb", Language::NORWEGIAN},  {"pl", Language::POLISH},   {"tr", Language::TURKISH},
    {"uk", Language::UKRAINIAN},  {"ro", Language::ROMANIAN}, {"bg", Language::BULGARIAN},
    {"be", Language::BELARUSIAN},
};

} // namespace

Language languageTypeFromCode(const char* code)
{
    if (code == nullptr) {
        return Language::ENGLISH;
    }
    for (const LanguageCode& entry : languageCodes) {
        // Case matters: "zh_TW" matches "zh", but "ZH" does not. strncmp stops at a terminator, so
        // a code of one character is not read past its end.
        if (std::strncmp(code, entry.code, 2) == 0) {
            return entry.language;
        }
    }
    // "en" has no entry in the table and ends here too.
    return Language::ENGLISH;
}

} // namespace kite::utils
