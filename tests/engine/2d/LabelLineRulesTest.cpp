/*
 * Checks where a label breaks Japanese text. A label is made without a width limit and measured,
 * then given narrower limits, and after each one its laid-out letters are gathered into one string
 * per line. One test sweeps many widths and looks only at the first and last letter of each line;
 * the other fixes the exact breaks at two chosen widths. Both need the font file to be installed
 * and fail at once without it.
 */
#include "FontTestSupport.h"

#include "2d/Label.h"
#include "base/StringUtils.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace kite;

namespace {

const std::string japaneseFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Japanese texts broken into lines at every width from a few letters to the
// whole text: whatever the width, the line rules hold.
class LabelLineRulesTest : public test::FontTest {
protected:
    // The letters of each line, in order; spaces and line feeds left out.
    static std::vector<std::u32string> lines(Label& label)
    {
        // A new width only marks the content dirty, so the layout has to run before the letters'
        // line indices are read.
        label.updateContent();
        // The map keeps the lines in order of their index. A line with nothing but spaces gets no
        // entry, so a position in the result can differ from the label's own line index.
        std::map<int, std::u32string> byLine;
        const std::u32string& text = label.getUTF32String();
        const std::vector<Label::LetterInfo>& letters = label.getLettersInfo();
        for (size_t i = 0; i < text.size() && i < letters.size(); ++i) {
            if (letters[i].valid && !StringUtils::isUnicodeSpace(text[i])) {
                byLine[letters[i].lineIndex] += text[i];
            }
        }
        std::vector<std::u32string> out;
        for (auto& [index, line] : byLine) {
            out.push_back(line);
        }
        return out;
    }

    // A maximum width of 0 means no limit, so the new label's content size is that of the unbroken
    // text. If the font does not load, this records a failure and returns null, and callers must
    // check before using the label.
    Label* make(const std::string& text, bool byCharacter)
    {
        TTFConfig config;
        config.fontFilePath = japaneseFont;
        config.fontSize = 20.0f;
        Label* label = Label::createWithTTF(config, text, TextHAlignment::LEFT, 0);
        EXPECT_NE(label, nullptr) << japaneseFont;
        if (label) {
            label->setLineBreakWithoutSpace(byCharacter);
        }
        return label;
    }
};

std::string utf8(const std::u32string& text)
{
    std::string out;
    StringUtils::UTF32ToUTF8(text, out);
    return out;
}

TEST_F(LabelLineRulesTest, NoLineStartsWithAClosingMarkOrEndsWithAnOpeningBracket)
{
    ASSERT_TRUE(std::filesystem::exists(japaneseFont));
    const std::u32string noStart = U"。、」』）・ーっゃゅょッャュョァィ！？，";
    const std::u32string noEnd = U"「『（【";
    const char* sentences[] = {
        "キャプチャを保存しました。履歴メニューの「開く」ボタンで、あとで開けます。",
        "ファイル「調査・二階（東側）」を保存しました。",
        "チャンネル「36」、「40」、「44」を使っています。",
        "ショッピングモールのキャッシュレジスター、チェック。",
        "このファイルは開けません（壊れています）。もう一度お試しください！",
        "Wi-Fi「Guest」のアクセスポイント、2.4 GHz。",
    };
    for (const char* sentence : sentences) {
        for (bool byCharacter : {false, true}) {
            Label* label = make(sentence, byCharacter);
            ASSERT_NE(label, nullptr);
            // Measured before the loop sets any limit; later the content size would be that of the
            // broken text.
            const float whole = label->getContentSize().width;
            const float em = 20.0f;
            int multiline = 0;
            // Widths run 60, 70, 80 and so on, half a letter at a time, and stop short of the
            // whole text, so each one calls for a break.
            for (float width = 3.0f * em; width < whole; width += em / 2.0f) {
                label->setMaxLineWidth(width);
                const std::vector<std::u32string> broken = lines(*label);
                multiline += broken.size() > 1 ? 1 : 0;
                for (size_t i = 0; i < broken.size(); ++i) {
                    SCOPED_TRACE(std::string(sentence) + (byCharacter ? " by character" : " by word") + " at width " +
                                 std::to_string(width) + ", line " + std::to_string(i) + " \"" + utf8(broken[i]) +
                                 "\"");
                    // Has to stop the test here: front() and back() below are undefined on an
                    // empty string.
                    ASSERT_FALSE(broken[i].empty());
                    if (i > 0) {
                        EXPECT_EQ(noStart.find(broken[i].front()), std::u32string::npos);
                    }
                    // The last line is left out, as no break follows it.
                    if (i + 1 < broken.size()) {
                        EXPECT_EQ(noEnd.find(broken[i].back()), std::u32string::npos);
                    }
                }
            }
            // Shows that the sweep did break the sentence; if it stayed on one line at every
            // width, the checks above would pass without testing a break.
            EXPECT_GT(multiline, 0) << sentence;
        }
    }
}

// Where the stop alone would spill over, the letter before it goes down
// with it; text without Japanese marks breaks as before, after each letter.
TEST_F(LabelLineRulesTest, TheStopTakesTheLetterBeforeItToTheNextLine)
{
    ASSERT_TRUE(std::filesystem::exists(japaneseFont));
    Label* label = make("保存しました。", false);
    ASSERT_NE(label, nullptr);
    Label* without = make("保存しました", false);
    ASSERT_NE(without, nullptr);
    // Just wide enough for the text without its stop.
    label->setMaxLineWidth(without->getContentSize().width + 1.0f);
    // Six letters fit and the stop is the seventh. A break right before it would start a line with
    // the stop, so た moves down too, leaving five letters and two.
    EXPECT_EQ(lines(*label), (std::vector<std::u32string>{U"保存しまし", U"た。"}));
    // The argument is worked out before the limit is set, so this is half the unbroken width:
    // three of the six letters, with a pixel to spare.
    without->setMaxLineWidth(without->getContentSize().width / 2.0f + 1.0f);
    EXPECT_EQ(lines(*without), (std::vector<std::u32string>{U"保存し", U"ました"}));
}

} // namespace
