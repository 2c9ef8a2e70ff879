/*
 * Tests the synchronous side of TextureCache with real image files in a temporary folder. The
 * folder is also the only search path, so a file can be asked for by its short name or by its full
 * path, and both must lead to the same entry. Tests write files, load them through the cache, and
 * then compare texture pointers, reference counts and the texture count in the cache's
 * description.
 */
#include "TextureCacheStage.h"

#include "../../support/KeptSearchPaths.h"

#include "platform/FileUtils.h"

#include <optional>

namespace kite::test {

namespace {

// Resolves relative names in the test's folder for the test's length.
class TextureCacheTest : public TextureCacheStage {
protected:
    void SetUp() override
    {
        TextureCacheStage::SetUp();
        // Must exist before the search paths are replaced, since it is what brings the earlier
        // ones back when it is reset in TearDown.
        kept.emplace();
        FileUtils::getInstance()->setSearchPaths({folder.path() + "/"});
    }
    void TearDown() override
    {
        kept.reset();
        TextureCacheStage::TearDown();
    }

    std::optional<test::KeptSearchPaths> kept;
};

TEST_F(TextureCacheTest, AFileIsLoadedOnceAndFoundByEitherName)
{
    const std::string path = writePNG("once.png");
    Texture2D* texture = cache->addImage("once.png");
    ASSERT_NE(texture, nullptr);
    installed.device->calls.clear();
    EXPECT_EQ(cache->addImage("once.png"), texture);
    EXPECT_EQ(cache->addImage(path), texture);
    // Neither repeated request may reach the device, so the file is not uploaded a second time
    // under its other name.
    EXPECT_TRUE(installed.device->calls.lines.empty());
    EXPECT_EQ(cache->getTextureForKey("once.png"), texture);
    EXPECT_EQ(cache->getTextureForKey(path), texture);
    // The key is the full path, even though the texture was first asked for by its short name.
    EXPECT_EQ(cache->getKeyForTexture(texture), path);

    EXPECT_EQ(cache->addImage("absent.png"), nullptr);
    folder.write("broken.png", "not an image");
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    // Neither the absent file nor the undecodable one leaves an entry behind, so the count is
    // still 1.
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, RemovalsByKeyTextureAndUse)
{
    Texture2D* kept = cache->addImage(writePNG("kept.png"));
    Texture2D* orphan = cache->addImage(writePNG("orphan.png"));
    Texture2D* third = cache->addImage(writePNG("third.png"));
    ASSERT_TRUE(kept && orphan && third);
    kept->retain(); // as a sprite would
    // An orphan is a texture whose only reference is the cache's. The retain above gives one
    // texture a count of 2, which spares it.
    cache->removeOrphanTextures();
    EXPECT_EQ(cache->getTextureForKey("kept.png"), kept);
    EXPECT_EQ(cache->getTextureForKey("orphan.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("third.png"), nullptr);

    // A null texture is accepted and changes nothing.
    cache->removeTexture(nullptr);
    cache->removeTexture(kept);
    EXPECT_EQ(cache->getTextureForKey("kept.png"), nullptr);
    // Removal gives up only the cache's reference. The texture lives on through the one taken by
    // the test, until the release further down.
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    auto* image = new Image;
    ASSERT_TRUE(image->initWithImageFile(folder / "kept.png"));
    // The second call finds the key taken and returns the existing texture without making another
    // from the image.
    EXPECT_EQ(cache->addImage(image, "by key"), cache->addImage(image, "by key"));
    image->release();
    cache->removeTextureForKey("by key");
    EXPECT_EQ(cache->getTextureForKey("by key"), nullptr);
    kept->release();

    // The cache is empty by now, so a texture is loaded again to give removeAllTextures something
    // to remove.
    cache->addImage("kept.png");
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, EtcImagesTakeTheirAlphaCompanionWhenItExists)
{
    writeETC("with.pkm");
    // The companion's name is the image's full name with the suffix added after the extension.
    writeETC("with.pkm@alpha");
    writeETC("without.pkm");
    EXPECT_TRUE(cache->addImage("with.pkm")->hasAlphaTexture());
    EXPECT_FALSE(cache->addImage("without.pkm")->hasAlphaTexture());

    TextureCache::setAlphaFileSuffix("");
    // A new name is needed here, because the files loaded above are cached and would be answered
    // without another look for a companion.
    writeETC("off.pkm");
    writeETC("off.pkm@alpha");
    EXPECT_FALSE(cache->addImage("off.pkm")->hasAlphaTexture());
    // The suffix is shared by all caches, so it has to be put back for the tests that follow.
    TextureCache::setAlphaFileSuffix("@alpha");
    EXPECT_EQ(TextureCache::getAlphaFileSuffix(), "@alpha");
}

TEST_F(TextureCacheTest, NinePatchFilesGetTextureWideInsets)
{
    std::vector<uint8_t> rgba(5 * 5 * 4, 0);
    // Sets the alpha of three border pixels: columns 1 and 2 of the top row, and row 1 of the left
    // column. The top marks give x = 1 and width 2, the left mark gives y = 1 and height 1.
    for (int index : {1 * 4 + 3, 2 * 4 + 3, 5 * 4 * 1 + 3}) {
        rgba[static_cast<size_t>(index)] = 255;
    }
    writePNG("button.9.png", 5, 5, rgba);
    writePNG(".9.png", 5, 5, rgba);
    Texture2D* button = cache->addImage("button.9.png");
    ASSERT_TRUE(button->hasNinePatchInfo());
    EXPECT_EQ(button->getSpriteFrameCapInsets(nullptr), Rect(1, 1, 2, 1));
    // The pixels are the same, but nothing stands before the .9.png ending, so the file counts as
    // a plain image.
    EXPECT_FALSE(cache->addImage(".9.png")->hasNinePatchInfo());
}

TEST_F(TextureCacheTest, DebugInfoCountsMemory)
{
    // 256 × 256 pixels of 4 bytes are 262144 bytes, which is 256 KB or 0.25 MB.
    cache->addImage(writePNG("big.png", 256, 256, std::vector<uint8_t>(256 * 256 * 4, 255)));
    const std::string info = cache->dumpDebugInfo();
    // A count of 1 means that the cache alone holds the texture. The address after 0x differs from
    // run to run and is left out of the comparison.
    EXPECT_NE(info.find("\"" + folder / "big.png" + "\" rc=1 id=0x"), std::string::npos) << info;
    EXPECT_NE(info.find(" 256 x 256 @ 32 bpp => 256 KB\n"), std::string::npos) << info;
    EXPECT_NE(info.find("TextureCache dumpDebugInfo: 1 textures, for 256 KB (0.25 MB)\n"), std::string::npos) << info;
}

TEST_F(TextureCacheTest, ReloadAndRenameKeepTheTextureObject)
{
    const std::string path = writePNG("sheet.png");
    Texture2D* texture = cache->addImage("sheet.png");
    // Replaces the file on disk while its texture stays cached; the new width of 4 shows up only
    // after the reload.
    writePNG("sheet.png", 4, 1, std::vector<uint8_t>(16, 9));
    EXPECT_TRUE(cache->reloadTexture("sheet.png"));
    EXPECT_EQ(cache->getTextureForKey(path), texture);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_FALSE(cache->reloadTexture("absent.png"));
    // Reloading a file that is not cached yet loads it, which also sets up the name clash at the
    // end of the test.
    EXPECT_TRUE(cache->reloadTexture(writePNG("fresh.png")));

    const std::string renamed = writePNG("renamed.png", 3, 3, std::vector<uint8_t>(36, 1));
    // Renaming also reads the file of the new name into the same texture object, hence the width
    // of 3 below.
    cache->renameTexture("sheet.png", "renamed.png");
    EXPECT_EQ(cache->getTextureForKey(path), nullptr);
    EXPECT_EQ(cache->getTextureForKey(renamed), texture);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    // Onto itself, and onto a name already cached.
    cache->renameTexture("renamed.png", "renamed.png");
    EXPECT_EQ(cache->getTextureForKey(renamed), texture);
    cache->renameTexture("renamed.png", "fresh.png");
    EXPECT_EQ(cache->getTextureForKey("fresh.png"), texture);
    // Renaming onto a cached name replaces that entry, so of the two textures only the renamed one
    // is left.
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

} // namespace

} // namespace kite::test
