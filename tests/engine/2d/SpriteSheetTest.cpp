/*
 * Writes small pictures and sprite sheets to a temporary folder, loads them through the sprite
 * frame cache and checks the frames that come out. The helpers build a sheet as a value map, save
 * it, and return the full path, which then serves as the key for the sheet or texture. The tests
 * cover the keys of formats 0 to 3, polygon meshes, pixel formats, the search for a sheet's
 * texture, reloading and nine-patch insets. The cache, the log forwarder and the default pixel
 * format are global, so the fixture sets them up and puts them back around each test.
 */
#include "../../support/TempFolder.h"
#include "../../support/ValueMaps.h"
#include "DrawingStage.h"

#include "2d/PolygonInfo.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "console/Log.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/Vertex.h"

#include <gtest/gtest.h>

namespace kite::test {

namespace {

// Gives each test a fresh folder and collects the log lines written while it runs. Cleanup sits in
// the destructor, so it also happens after a test that stopped at a failed ASSERT.
class SpriteSheetTest : public DrawingStage {
protected:
    SpriteSheetTest()
    {
        cache = SpriteFrameCache::getInstance();
        // The list is static and outlives the fixture, so lines from an earlier test have to go
        // first.
        logLines().clear();
        setLogForwarder([](const char* line) { logLines().emplace_back(line); });
    }
    ~SpriteSheetTest() override
    {
        // The forwarder is removed before anything is torn down, so the teardown adds no lines to
        // the list.
        setLogForwarder(nullptr);
        SpriteFrameCache::destroyInstance();
        Texture2D::setDefaultAlphaPixelFormat(savedFormat);
        // Autoreleased objects left by the test go last, after the cache has been destroyed.
        stage.pool.clear();
    }

    static std::vector<std::string>& logLines()
    {
        // The forwarder lambda captures nothing, so it can reach the list only through static
        // storage.
        static std::vector<std::string> lines;
        return lines;
    }

    // A 64 x 64 opaque PNG at relative.
    std::string writeTexture(const std::string& relative) const
    {
        const std::string path = folder / relative;
        // The relative path may name a folder, as in sheets/atlas.png, which has to exist before
        // the file is saved.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::vector<unsigned char> pixels(64 * 64 * 4, 200);
        auto* image = new Image;
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 64, 8, false));
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        return path;
    }
    // Saves the sheet at relative, creating its folder if needed, and returns the full path to
    // hand to the cache.
    std::string writeSheet(const std::string& relative, const ValueMap& sheet) const
    {
        const std::string path = folder / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(FileUtils::getInstance()->writeValueMapToFile(sheet, path));
        return path;
    }
    // Wraps the frames in a sheet of the given format. The metadata is taken by value, so adding
    // the format does not touch the caller's map, and a "format" already in it is overwritten.
    static ValueMap sheetOf(int format, const Value& frames, ValueMap metadata = {})
    {
        metadata["format"] = Value(format);
        return ValueMap{{"frames", frames}, {"metadata", Value(metadata)}};
    }
    // Gives null for a name that is not registered, which the tests use to check that a sheet was
    // refused.
    SpriteFrame* frame(const std::string& name) const { return cache->getSpriteFrameByName(name); }

    TempFolder folder;
    SpriteFrameCache* cache = nullptr;
    // Member initializers run before the constructor's body, so this holds the format from before
    // the test.
    const backend::PixelFormat savedFormat = Texture2D::getDefaultAlphaPixelFormat();
};

TEST_F(SpriteSheetTest, EachFormatReadsItsOwnKeys)
{
    writeTexture("sheets/atlas.png");
    // Format 0 spells its geometry out as single numbers. The original width of -50 is deliberate:
    // the frame reports 50, so the sign is dropped.
    const ValueMap format0 = sheetOf(0, mapValue({{"f0.png", mapValue({{"x", Value(1)},
                                                                       {"y", Value(2)},
                                                                       {"width", Value(10)},
                                                                       {"height", Value(12)},
                                                                       {"offsetX", Value(3)},
                                                                       {"offsetY", Value(-4)},
                                                                       {"originalWidth", Value(-50)},
                                                                       {"originalHeight", Value(40)}})}}));
    // Formats 1 and 2 share this entry, so a difference between their frames can come only from
    // the format.
    const Value rotatedEntry = mapValue({{"frame", Value("{{4,6},{8,10}}")},
                                         {"offset", Value("{1,2}")},
                                         {"sourceSize", Value("{9,11}")},
                                         {"rotated", Value(true)}});
    // In format 3 the size and the position come from different keys: spriteSize gives {30,20} and
    // textureRect gives {2,4}, while the {100,100} in textureRect must have no effect.
    const ValueMap format3 =
        sheetOf(3, mapValue({{"hero_01.png", mapValue({{"spriteSize", Value("{30,20}")},
                                                       {"spriteOffset", Value("{5,6}")},
                                                       {"spriteSourceSize", Value("{32,24}")},
                                                       {"textureRect", Value("{{2,4},{100,100}}")},
                                                       {"textureRotated", Value(true)},
                                                       {"aliases", Value(ValueVector{Value("hero"), Value("player")})},
                                                       {"anchor", Value("{0.25,0.75}")}})}}));
    // The lambda adds textureFileName to a copy, since format0 is const. The bare name atlas.png
    // has to resolve to sheets/atlas.png.
    cache->addSpriteFramesWithFile(writeSheet("sheets/f0.plist", [&] {
        ValueMap sheet = format0;
        sheet["metadata"].getMap()["textureFileName"] = Value("atlas.png");
        return sheet;
    }()));
    // This overload is given the texture's path, so the sheet needs no textureFileName.
    cache->addSpriteFramesWithFile(writeSheet("sheets/f1.plist", sheetOf(1, mapValue({{"f1.png", rotatedEntry}}))),
                                   folder / "sheets/atlas.png");
    // The sheets above loaded this picture by path. The next two are handed the texture object
    // itself.
    Texture2D* texture = Director::getInstance()->getTextureCache()->getTextureForKey(folder / "sheets/atlas.png");
    ASSERT_NE(texture, nullptr);
    cache->addSpriteFramesWithFile(writeSheet("sheets/f2.plist", sheetOf(2, mapValue({{"f2.png", rotatedEntry}}))),
                                   texture);
    cache->addSpriteFramesWithFile(writeSheet("sheets/f3.plist", format3), texture);

    ASSERT_NE(frame("f0.png"), nullptr);
    EXPECT_EQ(frame("f0.png")->getRectInPixels(), Rect(1, 2, 10, 12));
    EXPECT_EQ(frame("f0.png")->getOffsetInPixels(), Vec2(3, -4));
    EXPECT_EQ(frame("f0.png")->getUntrimmedSizeInPixels(), Size(50, 40));
    EXPECT_EQ(frame("f0.png")->getTexture(), texture) << "textureFileName is read beside the sheet";

    ASSERT_NE(frame("f1.png"), nullptr);
    EXPECT_FALSE(frame("f1.png")->isRotated()) << "format 1 ignores rotated";
    EXPECT_EQ(frame("f1.png")->getRectInPixels(), Rect(4, 6, 8, 10));
    EXPECT_EQ(frame("f1.png")->getUntrimmedSizeInPixels(), Size(9, 11));
    ASSERT_NE(frame("f2.png"), nullptr);
    EXPECT_TRUE(frame("f2.png")->isRotated());

    SpriteFrame* hero = frame("hero_01.png");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getRectInPixels(), Rect(2, 4, 30, 20)) << "only the origin of textureRect counts";
    EXPECT_TRUE(hero->isRotated());
    EXPECT_EQ(hero->getOffsetInPixels(), Vec2(5, 6));
    EXPECT_EQ(hero->getUntrimmedSizeInPixels(), Size(32, 24));
    EXPECT_EQ(hero->getAnchorPoint(), Vec2(0.25f, 0.75f));
    // An alias leads to the same frame object, not to a copy of it.
    EXPECT_EQ(frame("player"), hero);
    EXPECT_EQ(frame("hero"), hero);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(folder / "sheets/f3.plist"));
}

// Vertices in the sheet count y downwards from the top of the sprite, while the mesh counts it
// upwards. With a source height of 10, the point (10, 0) becomes (10, 10) and (10, 10) becomes
// (10, 0).
TEST_F(SpriteSheetTest, AFormatThreePolygonBecomesTheFramesMesh)
{
    writeTexture("poly.png");
    const Value entry = mapValue({{"spriteSize", Value("{10,10}")},
                                  {"spriteSourceSize", Value("{10,10}")},
                                  {"textureRect", Value("{{4,4},{10,10}}")},
                                  {"vertices", Value("0 0 10 0 10 10")},
                                  {"verticesUV", Value("4 4 14 4 14 14")},
                                  {"triangles", Value("0 1 2")}});
    // Three vertices allow indices 0 to 2, so the 3 makes the whole mesh invalid.
    const Value broken = mapValue({{"spriteSize", Value("{10,10}")},
                                   {"spriteSourceSize", Value("{10,10}")},
                                   {"vertices", Value("0 0 10 0 10 10")},
                                   {"verticesUV", Value("4 4 14 4 14 14")},
                                   {"triangles", Value("0 1 3")}});
    // The metadata size is the divisor for verticesUV: 4 / 64 is 0.0625 and 14 / 64 is 0.21875. No
    // texture is named, so poly.plist takes poly.png beside it.
    cache->addSpriteFramesWithFile(
        writeSheet("poly.plist", sheetOf(3, mapValue({{"p.png", entry}, {"broken.png", broken}}),
                                         ValueMap{{"size", Value("{64,64}")}})));
    SpriteFrame* poly = frame("p.png");
    ASSERT_NE(poly, nullptr);
    ASSERT_TRUE(poly->hasPolygonInfo());
    const PolygonInfo& info = poly->getPolygonInfo();
    ASSERT_EQ(info.getVertCount(), 3u);
    EXPECT_EQ(info.getTrianglesCount(), 1u);
    const Vec3 positions[] = {{0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    const Tex2F coordinates[] = {{0.0625f, 0.0625f}, {0.21875f, 0.0625f}, {0.21875f, 0.21875f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.triangles.verts[i].vertices, positions[i]) << i;
        EXPECT_FLOAT_EQ(info.triangles.verts[i].texCoords.u, coordinates[i].u) << i;
        EXPECT_FLOAT_EQ(info.triangles.verts[i].texCoords.v, coordinates[i].v) << i;
    }
    EXPECT_EQ(info.getRect(), Rect(0, 0, 10, 10));

    ASSERT_NE(frame("broken.png"), nullptr) << "the frame stays, without the mesh";
    EXPECT_FALSE(frame("broken.png")->hasPolygonInfo()) << "index 3 of three vertices is refused";
    // Only the refused mesh is logged, and the line has to name its frame so that the entry can be
    // found in the sheet.
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("broken.png"), std::string::npos);
}

TEST_F(SpriteSheetTest, IntegerListsKeepASlotPerSpace)
{
    // The list gets one slot more than the text has spaces, and slots without a number stay 0. "1
    // 2" has two spaces and so three slots, but its numbers fill the first two. In "-4 x 5"
    // reading stops at the x, so the 5 is lost as well.
    const struct {
        const char* text;
        std::vector<int> list;
    } cases[] = {
        {"1 2 3", {1, 2, 3}}, {"1 2 ", {1, 2, 0}}, {"", {0}}, {"1  2", {1, 2, 0}}, {"-4 x 5", {-4, 0, 0}},
    };
    for (const auto& c : cases) {
        // Five nines go in, so leftovers from a longer list would show in the result.
        std::vector<int> list{9, 9, 9, 9, 9};
        SpriteFrameCache::parseIntegerList(c.text, list);
        EXPECT_EQ(list, c.list) << '"' << c.text << '"';
    }
}

TEST_F(SpriteSheetTest, ASheetsPixelFormatLoadsItsTextureSoAndRestoresTheDefault)
{
    // Each sheet gets a picture of its own, so neither load can pick up a texture already made in
    // the other's format.
    writeTexture("fmt.png");
    writeTexture("lower.png");
    const Value entry = mapValue({{"frame", Value("{{0,0},{8,8}}")}});
    cache->addSpriteFramesWithFile(
        writeSheet("fmt.plist", sheetOf(1, mapValue({{"a", entry}}), ValueMap{{"pixelFormat", Value("A8")}})));
    // The lower-case name is not recognised, so this texture is loaded in the default format.
    cache->addSpriteFramesWithFile(
        writeSheet("lower.plist", sheetOf(1, mapValue({{"b", entry}}), ValueMap{{"pixelFormat", Value("a8")}})));
    ASSERT_NE(frame("a"), nullptr);
    ASSERT_NE(frame("b"), nullptr);
    EXPECT_EQ(frame("a")->getTexture()->getPixelFormat(), backend::PixelFormat::A8);
    EXPECT_EQ(frame("b")->getTexture()->getPixelFormat(), backend::PixelFormat::RGBA8888) << "names match exactly";
    // The format applies only while the sheet's texture is loaded; otherwise later textures would
    // be created as A8 too.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), savedFormat);
}

TEST_F(SpriteSheetTest, LoadingSkipsRegisteredNamesAndNeedsATexture)
{
    writeTexture("sheet.png");
    writeTexture("other.png");
    const Value entry = mapValue({{"frame", Value("{{0,0},{8,8}}")}});
    const std::string other = writeSheet("other.plist", sheetOf(1, mapValue({{"shared", entry}})));
    // This sheet registers "shared" first, which makes the entry of that name in the next sheet a
    // duplicate. A duplicate is skipped alone, and "own" beside it still loads.
    cache->addSpriteFramesWithFile(other);
    SpriteFrame* shared = frame("shared");
    ASSERT_NE(shared, nullptr);

    // No textureFileName and no "." in the name: the texture is sheet.png.
    const std::string sheet = folder / "sheet";
    EXPECT_TRUE(FileUtils::getInstance()->writeValueMapToFile(sheetOf(1, mapValue({{"shared", entry}, {"own", entry}})),
                                                              sheet));
    cache->addSpriteFramesWithFile(sheet);
    ASSERT_NE(frame("own"), nullptr);
    EXPECT_EQ(frame("shared"), shared) << "the registered frame stays with the other sheet";
    EXPECT_EQ(frame("own")->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey(sheet + ".png"));

    // A dot in a folder's name is not the sheet's ending: run.1/plain takes run.1/plain.png.
    writeTexture("run.1/plain.png");
    const std::string dotted = writeSheet("run.1/plain", sheetOf(1, mapValue({{"dotted", entry}})));
    cache->addSpriteFramesWithFile(dotted);
    ASSERT_NE(frame("dotted"), nullptr);
    EXPECT_EQ(frame("dotted")->getTexture(),
              Director::getInstance()->getTextureCache()->getTextureForKey(dotted + ".png"));

    cache->addSpriteFramesWithFile(writeSheet("lost.plist", sheetOf(1, mapValue({{"lost", entry}}))));
    EXPECT_EQ(frame("lost"), nullptr) << "no lost.png: nothing registered";
    // A sheet that does not exist is passed over without a crash.
    cache->addSpriteFramesWithFile(folder / "absent.plist");
    // A valid texture is supplied here, so the unknown format 7 is the only reason left for
    // refusing the sheet.
    cache->addSpriteFramesWithFile(writeSheet("odd.plist", sheetOf(7, mapValue({{"odd", entry}}))),
                                   shared->getTexture());
    EXPECT_EQ(frame("odd"), nullptr);
    // None of the cases above writes a log line, so a caller learns of a refused sheet only by
    // looking for its frames.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SpriteSheetTest, ReloadingNeedsALoadedSheetAndRegistersFreshFrames)
{
    writeTexture("reload.png");
    const std::string sheet =
        writeSheet("reload.plist", sheetOf(1, mapValue({{"r", mapValue({{"frame", Value("{{0,0},{8,8}}")}})}})));
    // Reloading works only on a sheet that has been loaded before; it does not stand in for the
    // first load.
    EXPECT_FALSE(cache->reloadTexture(sheet)) << "never loaded";
    cache->addSpriteFramesWithFile(sheet);
    SpriteFrame* old = frame("r");
    ASSERT_NE(old, nullptr);
    // Without this reference the reload could free the old frame, and a new one at the same
    // address would make the comparison below meaningless.
    old->retain();
    EXPECT_TRUE(cache->reloadTexture(sheet));
    ASSERT_NE(frame("r"), nullptr);
    EXPECT_NE(frame("r"), old) << "a fresh frame; holders of the old one keep it";
    EXPECT_EQ(frame("r")->getRectInPixels(), Rect(0, 0, 8, 8));
    // After the reload the sheet still counts as in use.
    EXPECT_TRUE(cache->isPlistUsed(sheet));
    old->release();
}

TEST_F(SpriteSheetTest, NinePatchPicturesGiveTheirTextureCapInsets)
{
    // The marks in the one-pixel border describe the part that stretches. The top row is marked at
    // columns 1 and 2, giving x = 1 and width 2; the left column is marked at row 1, giving y = 1
    // and height 1.
    const std::vector<std::string> rows = {".##..", "#....", ".....", ".....", "....."};
    std::vector<unsigned char> rgba;
    for (const std::string& row : rows) {
        for (const char pixel : row) {
            const unsigned char alpha = pixel == '#' ? 255 : 0;
            // All four channels take the same value, so an unmarked pixel is fully transparent and
            // a marked one opaque white.
            rgba.insert(rgba.end(), {alpha, alpha, alpha, alpha});
        }
    }
    auto* image = new Image;
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 5, 5, 8, false));
    ASSERT_TRUE(image->saveToFile(folder / "panels.png", false));
    image->release();
    // Both frames cover the same whole picture, so only the ending .9.png in the name can explain
    // why one has insets and the other an empty rect.
    const Value whole = mapValue({{"frame", Value("{{0,0},{5,5}}")}});
    cache->addSpriteFramesWithFile(
        writeSheet("panels.plist", sheetOf(1, mapValue({{"panel.9.png", whole}, {"plain.png", whole}}))));
    ASSERT_NE(frame("panel.9.png"), nullptr);
    ASSERT_NE(frame("plain.png"), nullptr);
    Texture2D* texture = frame("panel.9.png")->getTexture();
    EXPECT_EQ(texture->getSpriteFrameCapInsets(frame("panel.9.png")), Rect(1, 1, 2, 1));
    EXPECT_EQ(texture->getSpriteFrameCapInsets(frame("plain.png")), Rect());
}

} // namespace

} // namespace kite::test
