#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <string>
#include <vector>

namespace {

// The interface fonts made at build time: both weights must draw every
// character the interface prints and carry TrueType outlines, which the
// PDF report needs to embed them.
class ShippedFontsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library), 0); }
    void TearDown() override { FT_Done_FreeType(library); }

    FT_Library library = nullptr;
};

std::vector<char32_t> requiredCharacters()
{
    std::vector<char32_t> codes;
    const auto range = [&](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last; ++c) {
            codes.push_back(c);
        }
    };
    range(0x20, 0x7E);   // Basic Latin
    range(0xA0, 0xFF);   // Latin-1
    range(0x391, 0x3A1); // Greek capitals (0x3A2 is unassigned)
    range(0x3A3, 0x3A9);
    range(0x3AA, 0x3CE); // Greek with diacritics and small letters
    for (char32_t c : {0x386, 0x388, 0x389, 0x38A, 0x38C, 0x38E, 0x38F, 0x390}) {
        codes.push_back(c);
    }
    for (char32_t c : {U'Δ', U'∞', U'°', U'µ', U'μ', U'±', U'…', U'→'}) {
        codes.push_back(c);
    }
    range(0x3041, 0x3096); // Hiragana
    range(0x30A1, 0x30FA); // Katakana
    for (char32_t c : {U'日', U'本', U'語', U'設', U'定', U'周', U'波', U'数', U'電', U'力', U'、', U'。'}) {
        codes.push_back(c);
    }
    return codes;
}

TEST_P(ShippedFontsTest, CoversTheInterfaceAndHasTrueTypeOutlines)
{
    const std::string path = std::string(SCOUT_RESOURCE_ROOT) + "/" + GetParam();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    for (char32_t c : requiredCharacters()) {
        EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << "U+" << std::hex << static_cast<uint32_t>(c);
    }
    FT_ULong glyfLength = 0;
    EXPECT_EQ(FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyfLength), 0);
    EXPECT_GT(glyfLength, 0u);
    FT_ULong cffLength = 0;
    EXPECT_NE(FT_Load_Sfnt_Table(face, TTAG_CFF, 0, nullptr, &cffLength), 0);
    // A glyph renders with area.
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 24 * 64, 72, 72), 0);
    for (char32_t c : {U'Δ', U'語', U'ά'}) {
        ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
        EXPECT_GT(face->glyph->bitmap.width * face->glyph->bitmap.rows, 0u);
    }
    FT_Done_Face(face);
}

INSTANTIATE_TEST_SUITE_P(BothWeights, ShippedFontsTest,
                         ::testing::Values("fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf",
                                           "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf"));

} // namespace
