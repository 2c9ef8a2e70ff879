/*
 * Tests the asynchronous side of TextureCache, where a loader thread prepares the image and the
 * scheduler's updates deliver it. A callback for a file that has to be loaded therefore runs only
 * while the test runs frames, which runFramesUntil does until a condition holds or a minute has
 * passed. Requests that can be answered at once, for cached or missing files, call back before
 * addImageAsync returns. The lambdas refer to local variables, so a test must collect or cancel
 * its callbacks before those go out of scope.
 */
#include "TextureCacheStage.h"

#include <optional>

namespace kite::test {

namespace {

using TextureCacheThreads = TextureCacheStage;

TEST_F(TextureCacheThreads, TwoRequestsForOneNewFileShareTheCachedTexture)
{
    const std::string path = writePNG("twice.png");
    std::vector<Texture2D*> received;
    cache->addImageAsync(path, [&](Texture2D* texture) { received.push_back(texture); });
    cache->addImageAsync(path, [&](Texture2D* texture) { received.push_back(texture); });
    // No frame has run yet, so nothing may have been delivered, however quickly the loader
    // finished.
    EXPECT_TRUE(received.empty());

    ASSERT_TRUE(runFramesUntil([&] { return received.size() == 2; }));
    ASSERT_NE(received[0], nullptr);
    // The second request was made before the first had a texture to share, yet both must end up
    // with one object and one cache entry.
    EXPECT_EQ(received[1], received[0]);
    EXPECT_EQ(cache->getTextureForKey(path), received[0]);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    EXPECT_EQ(received[0]->getPixelsWide(), 2);

    // Cached now: answered before the call returns.
    Texture2D* again = nullptr;
    cache->addImageAsync(path, [&](Texture2D* texture) { again = texture; });
    EXPECT_EQ(again, received[0]);
}

TEST_F(TextureCacheThreads, MissingAndUndecodableFilesAnswerNull)
{
    // The optional tells a callback that has not run from one that ran with a null texture.
    std::optional<Texture2D*> received;
    cache->addImageAsync(folder / "missing.png", [&](Texture2D* texture) { received = texture; });
    // No frame is run before this check: a missing file is answered within the call itself.
    EXPECT_EQ(received, std::optional<Texture2D*>(nullptr));

    folder.write("broken.png", "not an image");
    received.reset();
    cache->addImageAsync(folder / "broken.png", [&](Texture2D* texture) { received = texture; });
    // This file exists, so the failure shows only on decoding and the answer has to come through a
    // frame.
    ASSERT_TRUE(runFramesUntil([&] { return received.has_value(); }));
    EXPECT_EQ(*received, nullptr);
    EXPECT_EQ(cache->getTextureForKey(folder / "broken.png"), nullptr);
}

TEST_F(TextureCacheThreads, CancelledCallbacksNeverRunButTheTextureIsCached)
{
    const std::string first = writePNG("first.png");
    const std::string second = writePNG("second.png");
    const std::string third = writePNG("third.png");
    std::vector<std::string> calls;
    cache->addImageAsync(
        first, [&](Texture2D*) { calls.push_back("first"); }, "key");
    cache->addImageAsync(second, [&](Texture2D*) { calls.push_back("second"); });
    cache->addImageAsync(
        third, [&](Texture2D*) { calls.push_back("third"); }, "key");
    // Takes back the first and third callbacks, which share the key. The second was given no such
    // key and still runs.
    cache->cancelCallbacksForKey("key");

    // Waits on the cache and not on a callback, since the callback for this file never comes. It
    // is the last file requested, and the earlier two are expected to be done by then.
    ASSERT_TRUE(runFramesUntil([&] { return cache->getTextureForKey(third) != nullptr; }));
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    EXPECT_NE(cache->getTextureForKey(first), nullptr);

    const std::string fourth = writePNG("fourth.png");
    cache->addImageAsync(fourth, [&](Texture2D*) { calls.push_back("fourth"); });
    cache->cancelAllCallbacks();
    ASSERT_TRUE(runFramesUntil([&] { return cache->getTextureForKey(fourth) != nullptr; }));
    // Still only the call for the second file, so the cancelled fourth one never ran although its
    // texture was cached.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TextureCacheThreads, AsynchronousEtcImagesTakeTheirAlphaCompanion)
{
    const std::string path = writeETC("glyphs.pkm");
    writeETC("glyphs.pkm@alpha");
    Texture2D* received = nullptr;
    cache->addImageAsync(path, [&](Texture2D* texture) { received = texture; });
    ASSERT_TRUE(runFramesUntil([&] { return received != nullptr; }));
    EXPECT_TRUE(received->hasAlphaTexture());
}

TEST_F(TextureCacheThreads, ShutdownJoinsTheLoaderAndDropsUncollectedRequests)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(writePNG("many" + std::to_string(i) + ".png"));
    }
    int calls = 0;
    for (const std::string& path : paths) {
        cache->addImageAsync(path, [&](Texture2D*) { ++calls; });
    }
    // No frame runs between the requests and the stop, so whatever the loader has finished is
    // never delivered.
    cache->waitForQuit();
    cache->waitForQuit(); // a second stop finds the thread joined
    // The scheduler must forget the cache before it is released, or a later update could call into
    // a destroyed object.
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(cache);
    cache->release();
    // TearDown stops and releases whatever cache points to, so it needs a live object here.
    cache = new TextureCache;
    EXPECT_EQ(calls, 0);
}

} // namespace

} // namespace kite::test
