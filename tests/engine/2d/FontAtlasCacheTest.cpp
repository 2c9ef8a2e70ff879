/*
 * Checks how font atlases are keyed, shared, released and purged by the static FontAtlasCache. The
 * cache owns one reference to an atlas it lists, and a holder adds its own with retain and gives
 * it back through releaseFontAtlas. The tests follow the reference count and the number of entries
 * through these calls. Purging also sends events through the director's dispatcher, so tests that
 * switch the dispatcher on or off put its former state back.
 */
#include "FontTestSupport.h"

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/TTFConfig.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"

#include <string>
#include <vector>

using namespace kite;
using kite::test::sansFont;

namespace {

using FontAtlasCacheTest = test::FontTest;

// The other fields keep their defaults, so two configs made with equal arguments describe the same
// request.
TTFConfig configOf(float size, bool distanceField = false, int outline = 0)
{
    TTFConfig config;
    config.fontFilePath = sansFont;
    config.fontSize = size;
    config.distanceFieldEnabled = distanceField;
    config.outlineSize = outline;
    return config;
}

TEST_F(FontAtlasCacheTest, KeysNameTheRequest)
{
    // The key is the size with two decimals, the outline and the path. The df prefix appears only
    // for a distance field without an outline, since an outline rules the field out.
    EXPECT_EQ(FontAtlasCache::keyForTTF(configOf(12)), "12.00 0 " + sansFont);
    EXPECT_EQ(FontAtlasCache::keyForTTF(configOf(12, true, 1)), "12.00 1 " + sansFont);
    EXPECT_EQ(FontAtlasCache::keyForTTF(configOf(12, true)), "df 12.00 0 " + sansFont);
    EXPECT_EQ(FontAtlasCache::keyForFNT("fonts/a.fnt", Vec2(1.5f, -2.0f)), "1.50 -2.00 fonts/a.fnt");
    EXPECT_EQ(FontAtlasCache::keyForCharMap("digits.png", 16, 32, 48), "16 32 48 digits.png");
}

TEST_F(FontAtlasCacheTest, EqualRequestsShareOneAtlas)
{
    const TTFConfig config = configOf(12);
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&config), first);
    EXPECT_TRUE(FontAtlasCache::contains("12.00 0 " + sansFont));

    // The distance field is dropped with an outline: a plain outlined atlas.
    const TTFConfig outlined = configOf(12, true, 1);
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(&outlined);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(static_cast<FontFreeType*>(second->getFont())->isDistanceFieldEnabled());

    // A font that cannot be opened yields null and leaves no entry behind, so the size stays at
    // the two atlases made above.
    TTFConfig missing = configOf(12);
    missing.fontFilePath = "/nonexistent.ttf";
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&missing), nullptr);
    EXPECT_EQ(FontAtlasCache::size(), 2u);
}

TEST_F(FontAtlasCacheTest, ReleasingKeepsTheEntryUntilOnlyTheCacheHoldsIt)
{
    const TTFConfig config = configOf(14);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    // The two retains stand for two holders; with the cache's own reference the count is 3.
    atlas->retain();
    atlas->retain();
    EXPECT_EQ(atlas->getReferenceCount(), 3u);
    // Each release takes one reference, 3 to 2 to 1, and the entry survives because the cache's
    // own reference is still there.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::contains(FontAtlasCache::keyForTTF(config)));
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));

    // Releasing the last reference drops the entry; the atlas is gone.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(FontAtlasCache::size(), 0u);
}

TEST_F(FontAtlasCacheTest, AHolderThatMissedThePurgeStillGivesItsAtlasBack)
{
    // As when the director ends: its listeners are gone before the purge,
    // and a label freed later still holds the atlas it had.
    const TTFConfig config = configOf(15);
    FontAtlas* held = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(held, nullptr);
    held->retain();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    // With the dispatcher off, the purge event reaches no listener, so nobody gives the atlas back
    // and the test's reference outlives the entry.
    dispatcher->setEnabled(false);
    FontAtlasCache::purgeCachedData();
    dispatcher->setEnabled(wasEnabled);
    EXPECT_EQ(FontAtlasCache::size(), 0u);
    ASSERT_EQ(held->getReferenceCount(), 1u);

    // An extra reference for the next call to take: releasing an atlas the cache no longer lists
    // must still succeed and lower the count by exactly one, here from 2 to 1.
    held->retain();
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(held));
    EXPECT_EQ(held->getReferenceCount(), 1u);
    held->release();
}

TEST_F(FontAtlasCacheTest, PurgeTellsHoldersPurgeThenResetAndCachesTheirFreshAtlases)
{
    const TTFConfig config = configOf(16);
    FontAtlas* held = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(held, nullptr);
    held->retain();
    held->prepareLetterDefinitions(U"Held");
    const TTFConfig otherConfig = configOf(18);
    ASSERT_NE(FontAtlasCache::getFontAtlasTTF(&otherConfig), nullptr);

    // Two listeners behave as labels do: on the purge they give the atlas
    // back, on the reset they fetch a fresh one.
    std::vector<std::string> heard;
    // Both listeners capture this variable by reference: the first releases what it points to, the
    // second replaces it with the fresh atlas.
    FontAtlas* current = held;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    auto* onPurge = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* event) {
        heard.push_back("purge");
        EXPECT_EQ(event->getUserData(), current);
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(current));
    });
    auto* onReset = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* event) {
        heard.push_back("reset");
        // Checked before the replacement below, because the reset event still carries the old
        // atlas.
        EXPECT_EQ(event->getUserData(), current);
        current = FontAtlasCache::getFontAtlasTTF(&config);
        // Fetching does not add a reference for the caller, so the holder takes its own.
        current->retain();
    });
    dispatcher->addEventListenerWithPriority(onPurge, 1);
    dispatcher->addEventListenerWithPriority(onReset, 1);

    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(heard, (std::vector<std::string>{"purge", "reset"}));
    ASSERT_NE(current, nullptr);
    // Only the addresses are compared; held was given back during the purge and must not be
    // dereferenced any more.
    EXPECT_NE(current, held);
    // Only the fresh atlas is cached; the unheld one went with the purge.
    EXPECT_EQ(FontAtlasCache::size(), 1u);
    // One reference belongs to the cache and one to the retain in the reset listener.
    EXPECT_EQ(current->getReferenceCount(), 2u);

    // The listeners refer to locals of this test, so they have to go before the fixture purges
    // again.
    dispatcher->removeEventListener(onPurge);
    dispatcher->removeEventListener(onReset);
    dispatcher->setEnabled(wasEnabled);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(current));
    EXPECT_EQ(FontAtlasCache::size(), 1u);
    // The fixture's purge and shutdown leave nothing for the leak checker.
}

TEST_F(FontAtlasCacheTest, UnloadDropsEveryAtlasOfTheFile)
{
    // Two sizes of one file have different keys and so make two entries.
    const TTFConfig small = configOf(10);
    const TTFConfig large = configOf(30);
    FontAtlasCache::getFontAtlasTTF(&small);
    FontAtlasCache::getFontAtlasTTF(&large);
    ASSERT_EQ(FontAtlasCache::size(), 2u);
    FontAtlasCache::unloadFontAtlasTTF("no-such-font");
    EXPECT_EQ(FontAtlasCache::size(), 2u);
    // The file name alone selects the atlases, whatever their size, and both entries go in one
    // call.
    FontAtlasCache::unloadFontAtlasTTF("DejaVuSans.ttf");
    EXPECT_EQ(FontAtlasCache::size(), 0u);
}

} // namespace
