/*
 * Checks that a language code is resolved by its first two characters, case-sensitively, and that
 * anything unrecognised, including null, falls back to English, value 0.
 */
#include "base/LanguageCodes.h"

#include <gtest/gtest.h>

using kite::Language;
using kite::utils::languageTypeFromCode;

TEST(LanguageCodesTest, FirstTwoCharactersSelectTheLanguage)
{
    // Suffixes are ignored, so zh-Hant gives 1 like zh.
    const std::pair<const char*, int> table[] = {
        {"zh", 1},      {"ja", 9},     {"fr", 2},  {"it", 3},  {"de", 4},  {"es", 5},  {"nl", 6},
        {"ru", 7},      {"hu", 10},    {"pt", 11}, {"ko", 8},  {"ar", 12}, {"nb", 13}, {"pl", 14},
        {"tr", 15},     {"uk", 16},    {"ro", 17}, {"bg", 18}, {"be", 19}, {"en", 0},  {"jp", 0},
        {"zh-Hant", 1}, {"pt_BR", 11}, {"JA", 0},  {"j", 0},   {"", 0},
    };
    for (const auto& [code, value] : table) {
        EXPECT_EQ(static_cast<int>(languageTypeFromCode(code)), value) << code;
    }
    EXPECT_EQ(languageTypeFromCode(nullptr), Language::ENGLISH);
}
