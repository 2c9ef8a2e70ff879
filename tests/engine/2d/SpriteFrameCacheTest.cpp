/*
 * Checks the sprite frame cache: frames by name, aliases, and an index per sheet that records
 * which frames belong to it and whether it is fully loaded. Many checks depend on reference
 * counts. A new frame is held by the autorelease pool as well as the cache, so a test clears the
 * pool before asking for unused frames to be removed. Sheets are made up in memory, and a real
 * plist is written only for removal by file.
 */
#include "../../support/TempFolder.h"
#include "../base/DirectorStage.h"
#include "../renderer/TestDevice.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "renderer/Texture2D.h"

#include <gtest/gtest.h>

namespace kite::test {

namespace {

class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache = SpriteFrameCache::getInstance();
        texture = new Texture2D;
    }
    void TearDown() override
    {
        // The order matters: the cache lets go of its frames, the pool then drops its references,
        // and the texture those frames use is released last.
        SpriteFrameCache::destroyInstance();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        texture->release();
    }

    SpriteFrame* frame(Texture2D* of = nullptr)
    {
        return SpriteFrame::createWithTexture(of ? of : texture, Rect(0, 0, 1, 1));
    }
    // Registers whole sheets of the named frames.
    void loadSheet(const std::string& sheet, const std::vector<std::string>& names, Texture2D* of = nullptr)
    {
        for (const std::string& name : names) {
            cache->insertFrame(sheet, name, frame(of));
        }
        // Inserting frames does not by itself make a sheet count as loaded. This mark does, and
        // removing one of its frames takes it away again.
        cache->markPlistFull(sheet, true);
    }

    // Declared before the guard, so the test device is still installed while the guard is being
    // destroyed.
    InstalledTestDevice installed;
    DirectorGuard guard;
    SpriteFrameCache* cache = nullptr;
    Texture2D* texture = nullptr;
};

TEST_F(SpriteFrameCacheTest, AddingUnderANameReplacesAndRemovingForgetsIt)
{
    SpriteFrame* first = frame();
    first->retain();
    cache->addSpriteFrame(first, "a");
    cache->addSpriteFrame(first, "a"); // the same frame again keeps it
    // One reference each for the pool, the test's retain and the cache. Adding the same frame
    // twice must not add a fourth.
    EXPECT_EQ(first->getReferenceCount(), 3u);
    SpriteFrame* second = frame();
    cache->addSpriteFrame(second, "a");
    EXPECT_EQ(first->getReferenceCount(), 2u); // released once (the pool holds one)
    EXPECT_EQ(cache->getSpriteFrameByName("a"), second);
    // A null frame is ignored, so the name stays unknown.
    cache->addSpriteFrame(nullptr, "b");
    EXPECT_EQ(cache->getSpriteFrameByName("b"), nullptr);

    // Frames added singly have no sheet of their own and are booked under a shared one, which
    // stops being in use when its last frame goes.
    EXPECT_TRUE(cache->isPlistUsed(SpriteFrameCache::kSheetForAddedFrames));
    cache->removeSpriteFrameByName("a");
    EXPECT_EQ(cache->getSpriteFrameByName("a"), nullptr);
    EXPECT_FALSE(cache->isPlistUsed(SpriteFrameCache::kSheetForAddedFrames));
    EXPECT_FALSE(cache->eraseFrame("a"));
    first->release();
}

TEST_F(SpriteFrameCacheTest, AnAliasFindsItsFrameAndRemovingItRemovesOnlyTheAlias)
{
    loadSheet("sheet.plist", {"a"});
    cache->addAlias("b", "a");
    // An alias to an unknown frame is accepted, and the lookup through it simply finds nothing.
    cache->addAlias("dangling", "nothing");
    EXPECT_EQ(cache->getSpriteFrameByName("b"), cache->getSpriteFrameByName("a"));
    EXPECT_EQ(cache->getSpriteFrameByName("dangling"), nullptr);

    cache->removeSpriteFrameByName("b");
    EXPECT_EQ(cache->getSpriteFrameByName("b"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("a"), nullptr);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("sheet.plist"));
    cache->removeSpriteFrameByName("");

    // Clearing the cache must drop aliases too, not just the frames they lead to.
    cache->addAlias("c", "a");
    cache->removeSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("a"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("c"), nullptr);
}

TEST_F(SpriteFrameCacheTest, RemovalsTouchOnlyTheirOwnFramesIndexEntries)
{
    auto* other = new Texture2D;
    loadSheet("one.plist", {"one-a", "one-b"});
    loadSheet("two.plist", {"two-a", "two-b"}, other);
    cache->getSpriteFrameByName("one-a")->retain(); // shown by a sprite
    cache->getSpriteFrameByName("one-b")->retain();
    cache->getSpriteFrameByName("two-a")->retain();
    // With the pool emptied, two-b is held by the cache alone, which is what counts as unused. The
    // other three survive through the retains above.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("two-b"), nullptr);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("one.plist"));
    // Losing two-b makes the sheet incomplete, so it no longer counts as loaded, but two-a keeps
    // its index in use.
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("two.plist"));
    EXPECT_TRUE(cache->isPlistUsed("two.plist"));

    // A texture no frame uses removes nothing and keeps the indexes.
    auto* unused = new Texture2D;
    cache->removeSpriteFramesFromTexture(unused);
    unused->release();
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("one.plist"));

    // Fetched before the removal, because afterwards the cache cannot return the frame and the
    // test still has to release it.
    SpriteFrame* shown = cache->getSpriteFrameByName("two-a");
    cache->removeSpriteFramesFromTexture(other);
    EXPECT_EQ(cache->getSpriteFrameByName("two-a"), nullptr);
    EXPECT_FALSE(cache->isPlistUsed("two.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("one.plist"));
    EXPECT_EQ(shown->getReferenceCount(), 1u); // the sprite keeps it alive
    shown->release();

    // Once the sprite lets go, the frame is unused.
    SpriteFrame* oneA = cache->getSpriteFrameByName("one-a");
    // Drops the reference that stood for the sprite. The cache still holds the frame, so it stays
    // valid until the next cleanup removes it.
    oneA->release();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("one-a"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("one-b"), nullptr);
    cache->getSpriteFrameByName("one-b")->release();
    other->release();
}

TEST_F(SpriteFrameCacheTest, UnusedFramesLoseTheirCapInsets)
{
    loadSheet("nine.plist", {"button"});
    SpriteFrame* button = cache->getSpriteFrameByName("button");
    texture->setSpriteFrameCapInsets(button, Rect(1, 1, 1, 1));
    // A null frame sets the default for the whole texture. Once the button's own insets go with
    // its frame, the lookup falls back to this value.
    texture->setSpriteFrameCapInsets(nullptr, Rect(2, 2, 2, 2));
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(texture->getSpriteFrameCapInsets(button), Rect(2, 2, 2, 2));
}

TEST_F(SpriteFrameCacheTest, SheetDictionariesAndFilesRemoveTheirFrames)
{
    loadSheet("atlas.plist", {"x", "y", "z"});
    ValueMap frames;
    // Only the keys under "frames" are used, so empty maps will do. The name "absent" shows that a
    // frame the cache does not have is skipped.
    frames["x"] = Value(ValueMap());
    frames["absent"] = Value(ValueMap());
    ValueMap dictionary;
    dictionary["frames"] = Value(frames);
    cache->removeSpriteFramesFromDictionary(dictionary);
    EXPECT_EQ(cache->getSpriteFrameByName("x"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("y"), nullptr);
    ValueMap noFrames;
    cache->removeSpriteFramesFromDictionary(noFrames);
    EXPECT_TRUE(noFrames.count("frames")); // looked up with insertion

    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>"
        "<key>y</key><dict/></dict></dict></plist>\n";
    cache->removeSpriteFramesFromFileContent(plist);
    EXPECT_EQ(cache->getSpriteFrameByName("y"), nullptr);
    // x and y are gone, but z still belongs to the sheet and keeps its index in use.
    EXPECT_TRUE(cache->isPlistUsed("atlas.plist"));

    TempFolder folder;
    const std::string file =
        folder.write("atlas.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                    "<key>frames</key><dict><key>z</key><dict/></dict></dict></plist>\n");
    // The cached sheet under this path holds w, while the file lists z, so the test can tell
    // whether removal goes by the file's content or by the index.
    loadSheet(file, {"w"});
    cache->removeSpriteFramesFromFile(file);
    EXPECT_EQ(cache->getSpriteFrameByName("z"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("w"), nullptr);
    // The frames removed are those the file names, so w stays, yet the index under the file's path
    // is dropped anyway. Erasing it again therefore reports false.
    EXPECT_FALSE(cache->isPlistUsed(file));
    EXPECT_FALSE(cache->erasePlistIndex(file));
    // Every frame of the sheet gone: its index went with the last one.
    EXPECT_FALSE(cache->isPlistUsed("atlas.plist"));

    loadSheet("kept.plist", {"k"});
    // Erasing an index forgets the sheet but leaves its frames in the cache, so k is still found
    // by name.
    EXPECT_TRUE(cache->erasePlistIndex("kept.plist"));
    EXPECT_NE(cache->getSpriteFrameByName("k"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("kept.plist"));
}

} // namespace

} // namespace kite::test
