#include "2d/Label.h"
#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../support/TempFolder.h"

using namespace kite;

namespace {

class LabelTest : public ::testing::Test {
protected:
    void TearDown() override { pool.clear(); }

    AutoreleasePool pool;
    test::TempFolder folder;
    const std::string font = folder.write("fonts/face.ttf", "TTF bytes");
};

TEST_F(LabelTest, SystemFontLabelKeepsWhatItWasGiven)
{
    Label* label = Label::createWithSystemFont("Hi", "Menlo", 18.0f, Size(120.0f, 40.0f), TextHAlignment::CENTER,
                                               TextVAlignment::BOTTOM);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_EQ(label->getUTF32String(), U"Hi");
    EXPECT_EQ(label->getSystemFontName(), "Menlo");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 18.0f);
    EXPECT_FLOAT_EQ(label->getRequestedFontSize(), 18.0f);
    EXPECT_EQ(label->getDimensions(), Size(120.0f, 40.0f));
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 120.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_TRUE(label->isContentDirty());
    EXPECT_TRUE(label->isSystemFontDirty());
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
    EXPECT_EQ(label->getTextColor(), Color4B::WHITE);

    label->setTag(3);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 3, Label = >Hi");

    // An empty name asks for the default font and still gives a label.
    Label* plain = Label::createWithSystemFont("x", "", 12.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getSystemFontName(), "");
}

TEST_F(LabelTest, TrueTypeLabelNeedsAFontThatLoads)
{
    const std::string empty = folder.write("fonts/empty.ttf", "");
    std::filesystem::create_directories(folder / "fonts/folder.ttf");
    for (const std::string& path : {folder / "fonts/missing.ttf", empty, folder / "fonts/folder.ttf", std::string()})
        EXPECT_EQ(Label::createWithTTF("text", path, 14.0f), nullptr) << path;

    Label* label = Label::createWithTTF("Scan", font, 14.0f, Size(200.0f, 0.0f), TextHAlignment::RIGHT);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, font);
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 14.0f);
    EXPECT_EQ(label->getTTFConfig().glyphs, GlyphCollection::DYNAMIC);
    EXPECT_FLOAT_EQ(label->getRequestedFontSize(), 14.0f);
    EXPECT_EQ(label->getString(), "Scan");
    EXPECT_EQ(label->getDimensions(), Size(200.0f, 0.0f));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);

    // A system-font property turns it into a system-font label.
    label->setSystemFontSize(20.0f);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
}

TEST_F(LabelTest, AFontThatFailsResetsTheLabel)
{
    Label* label = Label::createWithTTF("kept?", font, 30.0f, Size(50.0f, 60.0f), TextHAlignment::CENTER,
                                        TextVAlignment::CENTER);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(1, 2, 3, 4));
    label->setColor(Color3B(9, 9, 9));

    TTFConfig broken;
    broken.fontFilePath = folder / "gone.ttf";
    broken.fontSize = 22.0f;
    EXPECT_FALSE(label->setTTFConfig(broken));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getUTF32String(), U"");
    EXPECT_EQ(label->getTTFConfig(), TTFConfig());
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 12.0f);
    EXPECT_EQ(label->getDimensions(), Size::ZERO);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_EQ(label->getTextColor(), Color4B::WHITE);
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
    EXPECT_FALSE(label->isContentDirty());
}

TEST_F(LabelTest, ChangesMarkTheContentDirtyOnlyWhenSomethingChanged)
{
    struct Case {
        const char* name;
        void (*change)(Label*);
        bool dirty;
    };
    const Case cases[] = {
        {"same text", [](Label* l) { l->setString(""); }, false},
        {"new text", [](Label* l) { l->setString("a"); }, true},
        {"same box", [](Label* l) { l->setDimensions(0.0f, 0.0f); }, false},
        {"new box", [](Label* l) { l->setDimensions(0.0f, 10.0f); }, true},
        {"same alignment", [](Label* l) { l->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP); }, false},
        {"new alignment", [](Label* l) { l->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER); }, true},
        {"line width", [](Label* l) { l->setMaxLineWidth(80.0f); }, true},
        {"same colour", [](Label* l) { l->setTextColor(Color4B::WHITE); }, false},
        {"new colour", [](Label* l) { l->setTextColor(Color4B::RED); }, true},
    };
    for (const Case& c : cases) {
        Label* label = Label::create();
        ASSERT_NE(label, nullptr);
        ASSERT_FALSE(label->isContentDirty());
        c.change(label);
        EXPECT_EQ(label->isContentDirty(), c.dirty) << c.name;
    }
}

TEST_F(LabelTest, TextAndBoxRules)
{
    Label* label = Label::create();
    label->setString("Å1");
    EXPECT_EQ(label->getUTF32String(), U"Å1");
    // Invalid UTF-8 is kept as given; the code points stay the old ones.
    label->setString("\xC3");
    EXPECT_EQ(label->getString(), "\xC3");
    EXPECT_EQ(label->getUTF32String(), U"Å1");

    label->setTextColor(Color4B(255, 0, 51, 128));
    EXPECT_FLOAT_EQ(label->getTextColorF().r, 1.0f);
    EXPECT_FLOAT_EQ(label->getTextColorF().g, 0.0f);
    EXPECT_FLOAT_EQ(label->getTextColorF().b, 0.2f);
    EXPECT_FLOAT_EQ(label->getTextColorF().a, 128 / 255.0f);

    // A box width is also the wrap width, and a free width stays out of it.
    label->setDimensions(90.0f, 0.0f);
    label->setMaxLineWidth(40.0f);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 90.0f);
    label->setDimensions(0.0f, 0.0f);
    label->setMaxLineWidth(40.0f);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 40.0f);
}

} // namespace
