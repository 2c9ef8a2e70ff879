#include "ui/scene/main/ScreenLog.h"

#include "records/Time.h"

#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <memory>

#include "VisibleArea.h"

#include "../../../engine/renderer/TestDevice.h"

#include "../../../support/SystemFonts.h"
#include "../../../support/TempFolder.h"

namespace {

struct Release {
    void operator()(kite::Ref* object) const { object->release(); }
};
using LogHolder = std::unique_ptr<ScreenLog, Release>;

constexpr float visibleHeight = 600.0f;
constexpr float lineStep = visibleHeight / 50.0f - 1.0f; // 11
constexpr float bottomY = 0.2f * visibleHeight;          // 120

class ScreenLogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        pool.clear();
        kite::FontAtlasCache::purgeCachedData();
        kite::FontFreeType::shutdownFreeType();
    }

    // As start-up configures it.
    static LogHolder startUpLog()
    {
        LogHolder log(new ScreenLog());
        log->setLevelMask(31);
        log->setLifetime(15.0f);
        return log;
    }

    static kite::Label* labelOf(const screenLogMessage* line) { return line ? line->label : nullptr; }
    // Where the line above this one starts.
    static float topOf(const screenLogMessage* line)
    {
        return line->label->getPositionY() + line->label->getContentSize().height;
    }

    VisibleArea area{800.0f, visibleHeight};
    kite::AutoreleasePool pool;
};

TEST_F(ScreenLogTest, AddsOnlyLevelsInTheMask)
{
    LogHolder log = startUpLog();
    for (int level : {1, 2, 4, 8, 16})
        EXPECT_NE(log->log(static_cast<ScreenLogLevel>(level), "level %d", level), nullptr) << level;
    EXPECT_EQ(log->log(static_cast<ScreenLogLevel>(32), "level %d", 32), nullptr);
    EXPECT_EQ(log->log(ScreenLogLevel::accessPointRecord, nullptr), nullptr);
    EXPECT_EQ(log->lineCount(), 5u);

    LogHolder fresh(new ScreenLog()); // the mask starts at 0: nothing is added
    EXPECT_EQ(fresh->log(ScreenLogLevel::error, "x"), nullptr);
    EXPECT_FLOAT_EQ(fresh->getLifetimeMs(), 5000.0f);
}

// A line's lifetime runs from its first frame, however late that comes
// (a loaded machine took over 8 s to draw the window first): a line logged
// at launch is still there for its whole lifetime once the window draws.
TEST_F(ScreenLogTest, LinesExpireTheirLifetimeAfterTheirFirstFrameWithTheirLabels)
{
    LogHolder log = startUpLog();
    log->log(ScreenLogLevel::error, "old");
    const int64_t firstFrame = monotonicMillis() + 20000;
    log->updateAt(firstFrame);
    EXPECT_EQ(log->lineCount(), 1u) << "the line was not on screen before its first frame";
    EXPECT_EQ(log->getChildrenCount(), 1);
    log->updateAt(firstFrame + 15000);
    EXPECT_EQ(log->lineCount(), 1u);
    log->updateAt(firstFrame + 15001);
    EXPECT_EQ(log->lineCount(), 0u);
    EXPECT_EQ(log->getChildrenCount(), 0);
}

// A line kept until a tap outlives its lifetime; the tap drops it and only
// the kept lines, and a line kept after it was dropped is left alone.
TEST_F(ScreenLogTest, AKeptLineStaysUntilATap)
{
    LogHolder log = startUpLog();
    screenLogMessage* kept = log->log(ScreenLogLevel::error, "kept");
    log->keepUntilTap(kept);
    log->log(ScreenLogLevel::warning, "passing");
    const int64_t firstFrame = monotonicMillis();
    log->updateAt(firstFrame);
    log->updateAt(firstFrame + 3'600'000);
    EXPECT_EQ(log->lineTexts(), (std::list<std::string>{"kept"}));
    log->log(ScreenLogLevel::warning, "new");
    log->updateAt(firstFrame + 3'600'000);
    log->dropKeptLines();
    EXPECT_EQ(log->lineTexts(), (std::list<std::string>{"new"}));
    EXPECT_EQ(log->getChildrenCount(), 1);
    log->keepUntilTap(kept);
    EXPECT_EQ(log->lineCount(), 1u);
}

// A line withdrawn (what it said no longer holds) goes at the next update,
// kept until a tap or not, drawn or not yet; the others stay, and a line
// withdrawn after it went is left alone.
TEST_F(ScreenLogTest, AWithdrawnLineGoesAtTheNextUpdate)
{
    LogHolder log = startUpLog();
    screenLogMessage* kept = log->log(ScreenLogLevel::error, "kept");
    log->keepUntilTap(kept);
    log->log(ScreenLogLevel::warning, "other");
    const int64_t firstFrame = monotonicMillis();
    log->updateAt(firstFrame);
    screenLogMessage* undrawn = log->log(ScreenLogLevel::error, "not drawn yet");
    log->withdrawMessage(kept);
    log->withdrawMessage(undrawn);
    EXPECT_EQ(log->lineCount(), 3u) << "the update drops it, on the main thread";
    log->updateAt(firstFrame + 1);
    EXPECT_EQ(log->lineTexts(), (std::list<std::string>{"other"}));
    EXPECT_EQ(log->getChildrenCount(), 1) << "its label went with it";
    log->withdrawMessage(kept);
    log->updateAt(firstFrame + 2);
    EXPECT_EQ(log->lineCount(), 1u);
}

TEST_F(ScreenLogTest, KeepsTheNewest101Lines)
{
    LogHolder log = startUpLog();
    for (int i = 0; i < 150; ++i)
        log->log(ScreenLogLevel::error, "line %d", i);
    // One frame of the scheduler runs the log's update.
    kite::Director::getInstance()->getScheduler()->update(0.016f);
    const auto texts = log->lineTexts();
    ASSERT_EQ(texts.size(), 101u);
    EXPECT_EQ(texts.front(), "line 49");
    EXPECT_EQ(texts.back(), "line 149");
    EXPECT_EQ(log->getChildrenCount(), 101);

    // A released log is off the scheduler.
    log.reset();
    kite::Director::getInstance()->getScheduler()->update(0.016f);
}

TEST_F(ScreenLogTest, NewLinesTakeTheBottomPlaceAndOlderOnesClimb)
{
    LogHolder log = startUpLog();
    screenLogMessage* first = log->log(ScreenLogLevel::error, "first");
    log->update(0.016f);
    kite::Label* label = labelOf(first);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), log.get());
    EXPECT_EQ(label->getString(), "first");
    EXPECT_EQ(label->getPosition(), kite::Vec2(2.0f, bottomY));
    EXPECT_EQ(label->getAnchorPoint(), kite::Vec2(0.0f, 0.0f));
    EXPECT_EQ(label->getLabelType(), kite::Label::LabelType::STRING_TEXTURE);
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), lineStep);
    EXPECT_FALSE(first->dirty);

    screenLogMessage* second = log->log(ScreenLogLevel::accessPointRecord, "second");
    log->update(0.016f);
    ASSERT_NE(labelOf(second), nullptr);
    EXPECT_EQ(labelOf(second)->getColor(), kite::Color3B(32, 255, 32));
    EXPECT_EQ(labelOf(second)->getPosition(), kite::Vec2(2.0f, bottomY));
    EXPECT_EQ(labelOf(first)->getPosition(), kite::Vec2(2.0f, topOf(second)));

    // Lines made in the same frame stack as if they came one frame apart.
    screenLogMessage* third = log->log(ScreenLogLevel::warning, "third");
    screenLogMessage* fourth = log->log(ScreenLogLevel::warning, "fourth");
    log->update(0.016f);
    EXPECT_EQ(labelOf(fourth)->getPosition(), kite::Vec2(2.0f, bottomY));
    EXPECT_EQ(labelOf(third)->getPosition(), kite::Vec2(2.0f, topOf(fourth)));
    EXPECT_EQ(labelOf(second)->getPosition(), kite::Vec2(2.0f, topOf(third)));
    EXPECT_EQ(labelOf(first)->getPosition(), kite::Vec2(2.0f, topOf(second)));

    // A line that goes lets the ones before it down.
    log->withdrawMessage(third);
    log->update(0.016f);
    EXPECT_EQ(labelOf(second)->getPosition(), kite::Vec2(2.0f, topOf(fourth)));
}

TEST_F(ScreenLogTest, LevelsHaveTheirColours)
{
    const struct {
        int level;
        kite::Color3B color;
    } cases[] = {
        {1, {255, 32, 32}},    {2, {255, 32, 32}},    {4, {255, 127, 32}}, {8, {32, 255, 32}},
        {16, {255, 255, 255}}, {32, {255, 255, 255}}, {64, {255, 32, 32}}, {12, {255, 32, 32}},
    };
    LogHolder log = startUpLog();
    log->setLevelMask(127);
    std::vector<screenLogMessage*> lines;
    for (const auto& c : cases)
        lines.push_back(log->log(static_cast<ScreenLogLevel>(c.level), "level %d", c.level));
    log->update(0.016f);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_NE(labelOf(lines[i]), nullptr) << cases[i].level;
        EXPECT_EQ(labelOf(lines[i])->getColor(), cases[i].color) << cases[i].level;
    }
}

TEST_F(ScreenLogTest, AChangedLineGetsANewLabelInPlaceAndLivesAnew)
{
    LogHolder log = startUpLog();
    screenLogMessage* line = log->log(ScreenLogLevel::warning, "first");
    log->log(ScreenLogLevel::warning, "after");
    log->update(0.016f);
    kite::Label* old = labelOf(line);
    ASSERT_NE(old, nullptr);
    old->retain();
    const kite::Vec2 place = old->getPosition();

    line->timestamp -= 14000;
    EXPECT_TRUE(log->updateMessage(line, "second %s", "text")) << "the line is still held";
    EXPECT_TRUE(line->dirty);
    log->updateAt(monotonicMillis() + 10000);
    EXPECT_EQ(log->lineTexts(), (std::list<std::string>{"second text", "after"}));
    ASSERT_NE(labelOf(line), nullptr);
    EXPECT_NE(labelOf(line), old);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(labelOf(line)->getString(), "second text");
    EXPECT_EQ(labelOf(line)->getPosition(), place);
    EXPECT_EQ(log->getChildrenCount(), 2);
    old->release();

    // A line already dropped is left alone, and the caller learns it.
    log->clear();
    EXPECT_EQ(log->getChildrenCount(), 0);
    EXPECT_FALSE(log->updateMessage(line, "gone"));
    EXPECT_EQ(log->lineCount(), 0u);
}

TEST_F(ScreenLogTest, ALineWhoseLabelCannotBeMadeStaysAndIsRetried)
{
    kite::test::TempFolder folder;
    const std::string font = folder.write("log.ttf", ""); // there, but no font in it
    LogHolder log = startUpLog();
    log->setFontFile(font);
    screenLogMessage* older = log->log(ScreenLogLevel::error, "older");
    log->update(0.016f);
    screenLogMessage* line = log->log(ScreenLogLevel::error, "waiting");
    log->update(0.016f);
    EXPECT_EQ(log->lineCount(), 2u);
    EXPECT_EQ(labelOf(line), nullptr);
    EXPECT_TRUE(line->dirty);
    EXPECT_EQ(log->getChildrenCount(), 0);

    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font,
                               std::filesystem::copy_options::overwrite_existing);
    log->update(0.016f);
    ASSERT_NE(labelOf(line), nullptr);
    EXPECT_EQ(labelOf(line)->getLabelType(), kite::Label::LabelType::TTF);
    EXPECT_EQ(labelOf(line)->getTTFConfig().fontFilePath, font);
    EXPECT_EQ(labelOf(line)->getPosition(), kite::Vec2(2.0f, bottomY));
    EXPECT_EQ(labelOf(older)->getPosition(), kite::Vec2(2.0f, topOf(line)));

    // A font file that is not there names a system font instead.
    log->setFontFile("Menlo");
    screenLogMessage* system = log->log(ScreenLogLevel::error, "system");
    log->update(0.016f);
    ASSERT_NE(labelOf(system), nullptr);
    EXPECT_EQ(labelOf(system)->getSystemFontName(), "Menlo");
}

TEST_F(ScreenLogTest, AttachingMovesTheLayerIntoTheScene)
{
    LogHolder log = startUpLog();
    kite::Scene* first = kite::Scene::create();
    kite::Scene* second = kite::Scene::create();
    log->attachToScene(first);
    EXPECT_EQ(log->getParent(), first);
    EXPECT_EQ(log->getLocalZOrder(), ScreenLog::sceneZOrder);
    log->attachToScene(second);
    EXPECT_EQ(log->getParent(), second);
    EXPECT_EQ(first->getChildrenCount(), 1) << "only the default camera is left";
    EXPECT_EQ(second->getChildrenCount(), 2);
    log->removeFromParentAndCleanup(false);
    // Still scheduled: no cleanup ran on the way.
    log->log(ScreenLogLevel::error, "after");
    kite::Director::getInstance()->getScheduler()->update(0.016f);
    EXPECT_EQ(log->getChildrenCount(), 1);
}

TEST_F(ScreenLogTest, CutsLongTexts)
{
    LogHolder log = startUpLog();
    const std::string longText(10000, 'x');
    screenLogMessage* line = log->log(ScreenLogLevel::error, "%s", longText.c_str());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text.size(), 8190u);
}

// A line longer than the window is wide (a path in a launch notice) wraps
// at the window's edge in place of being cut there, and the lines before it
// climb by the rows it takes. Measured with a font file, which lays out
// without a drawing device.
TEST_F(ScreenLogTest, ALongLineWrapsToTheWindowsWidthAndTakesItsRows)
{
    LogHolder log = startUpLog();
    log->setFontFile(kite::test::kSansFont);
    screenLogMessage* first = log->log(ScreenLogLevel::error, "first");
    std::string words;
    while (words.size() < 600)
        words += "/a/folder/name ";
    screenLogMessage* wrapped = log->log(ScreenLogLevel::error, "%s", words.c_str());
    screenLogMessage* last = log->log(ScreenLogLevel::error, "last");
    log->update(0.016f);
    ASSERT_NE(labelOf(wrapped), nullptr);
    EXPECT_LE(labelOf(wrapped)->getContentSize().width, 800.0f - 4.0f);
    EXPECT_GT(wrapped->rows, 2);
    EXPECT_EQ(labelOf(last)->getPosition(), kite::Vec2(2.0f, bottomY));
    EXPECT_EQ(labelOf(wrapped)->getPosition(), kite::Vec2(2.0f, topOf(last)));
    EXPECT_EQ(labelOf(first)->getPosition(), kite::Vec2(2.0f, topOf(wrapped)));
    EXPECT_GT(topOf(wrapped) - topOf(last), static_cast<float>(wrapped->rows) * lineStep)
        << "each row is taller than the font size";

    // Cut short in place, it gives its rows back.
    log->updateMessage(wrapped, "short");
    log->update(0.016f);
    EXPECT_EQ(wrapped->rows, 1);
    EXPECT_EQ(labelOf(first)->getPosition(), kite::Vec2(2.0f, topOf(wrapped)));
}

// The launch's lines about a resource folder that is not there, as they
// come (some wrapping to several rows), drawn with a font file and with the
// system font that stands in when the fonts are missing: each lies above
// the next, none over another, all inside the window; a line that would
// reach above the window is hidden until the lines below it go.
TEST_F(ScreenLogTest, LinesLieOneAboveAnotherInsideTheWindow)
{
    std::string files;
    for (int i = 0; i < 40; ++i)
        files += (files.empty() ? "" : ", ") + std::string("desktop/sd/SegmentedControlMiddleUnselected.png");
    const std::vector<std::string> texts = {
        "Missing resources: demo packet files not found in /tmp/copy/bin/res/ (14 of 14 missing, the first "
        "packets/Sondu/Sondu_discover.bin)",
        "Missing resources: localisation files not found in /tmp/copy/bin/res/ (2 of 2 missing, the first "
        "localization/en.json)",
        "Damaged resources: images missing or not decodable in /tmp/copy/bin/res/: " + files,
        "short",
    };
    // The system font's labels are drawn to measure them.
    const kite::test::InstalledTestDevice gpu;
    for (const std::string& font : {kite::test::kSansFont, std::string()}) {
        LogHolder log = startUpLog();
        log->setFontFile(font);
        std::vector<screenLogMessage*> lines;
        for (const std::string& text : texts)
            lines.push_back(log->log(ScreenLogLevel::error, "%s", text.c_str()));
        log->update(0.016f);
        for (size_t i = 0; i < lines.size(); ++i) {
            const kite::Label* label = labelOf(lines[i]);
            ASSERT_NE(label, nullptr) << font;
            EXPECT_TRUE(label->isVisible()) << font << " line " << i;
            EXPECT_GT(label->getContentSize().height, 0.0f) << font;
            EXPECT_GE(label->getPositionX(), 0.0f);
            EXPECT_LE(label->getPositionX() + label->getContentSize().width, 800.0f) << font << " line " << i;
            EXPECT_LE(topOf(lines[i]), visibleHeight) << font << " line " << i;
            if (i + 1 < lines.size()) {
                EXPECT_GE(label->getPositionY(), topOf(lines[i + 1])) << font << " line " << i << " over the next";
            }
        }
        EXPECT_GT(topOf(lines[0]) - bottomY, 4.0f * 12.0f) << "the image list takes several rows";

        // Lines enough to pass the top: the oldest are hidden, none is drawn
        // past the window.
        for (int i = 0; i < 60; ++i)
            log->log(ScreenLogLevel::warning, "line %d", i);
        log->update(0.016f);
        EXPECT_FALSE(labelOf(lines[0])->isVisible()) << font;
        for (kite::Node* child : log->getChildren()) {
            if (child->isVisible()) {
                EXPECT_LE(child->getPositionY() + child->getContentSize().height, visibleHeight) << font;
            }
        }
        log->clear();
    }
}

// A list of a hundred files in the system font at twice the density: drawn
// on one row first, it would ask for a texture far wider than a device
// takes, and the line would not show. It is wrapped before it is drawn, so
// no texture it asks for is wider than the window.
TEST_F(ScreenLogTest, ALongLineIsWrappedBeforeItIsFirstDrawn)
{
    const kite::test::InstalledTestDevice gpu;
    kite::Director* director = kite::Director::getInstance();
    director->setContentScaleFactor(2.0f);
    std::string files;
    for (int i = 0; i < 100; ++i)
        files += "desktop/sd/SegmentedControlMiddleUnselected.png, ";
    LogHolder log = startUpLog();
    log->setFontFile("");
    screenLogMessage* line = log->log(ScreenLogLevel::error, "%s", files.c_str());
    log->update(0.016f);
    director->setContentScaleFactor(1.0f);
    ASSERT_NE(labelOf(line), nullptr);
    EXPECT_GT(line->rows, 10);
    // A texture's pixels arrive as "updateData width height level".
    int widest = 0;
    for (const std::string& call : gpu.device->calls.only({"updateData"})) {
        std::istringstream words(call);
        std::string name;
        int width = 0;
        int height = 0;
        int level = -1;
        if (words >> name >> width >> height >> level)
            widest = std::max(widest, width);
    }
    EXPECT_GT(widest, 0) << "the line was drawn";
    EXPECT_LE(widest, 2 * 800) << "a texture wider than the window";
    log->clear();
}

} // namespace
