/*
 * Checks which animations the cache accepts from property lists, how it holds them under their
 * names, and how a sprite picks a frame from them. Each loading test builds a dictionary in
 * memory, writes it to a temporary folder and has the cache read it back, so the file format is
 * part of what is tested. Frames are found by name in the shared SpriteFrameCache, which the
 * fixture fills first with "a", "b" and "c". Both caches are singletons that the base fixture
 * destroys after each test, so nothing carries over to the next.
 */
#include "AnimationStage.h"

#include "../../support/TempFolder.h"
#include "../../support/ValueMaps.h"

#include "2d/Sprite.h"
#include "platform/FileUtils.h"

namespace kite::test {

namespace {

// Wraps the values as an array, so list({}) is an array without elements, which differs from a
// missing key.
Value list(std::initializer_list<Value> values) { return Value(ValueVector(values)); }

// Registers the frames "a", "b" and "c" over columns 0, 1 and 2 before any file is loaded, because
// an animation's frames are looked up during the load. The cache pointer goes stale when a test
// destroys the instance and must then be fetched again.
class AnimationCacheTest : public AnimationStage {
protected:
    AnimationCacheTest()
    {
        cache = AnimationCache::getInstance();
        for (const char* name : {"a", "b", "c"}) {
            SpriteFrameCache::getInstance()->addSpriteFrame(column(name[0] - 'a'), name);
        }
    }

    // Writes the dictionary as the property list at relative and loads it.
    void load(const std::string& relative, const ValueMap& file)
    {
        const std::string path = folder / relative;
        // Creates subfolders such as anims, which writing the file needs; for a file directly in
        // the folder this has nothing to do.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // A failed assertion leaves just this helper, not the calling test, which then fails at
        // its own checks.
        ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(file, path));
        cache->addAnimationsWithFile(path);
    }

    // Reverses the naming from the constructor: a rectangle starting at x = 16 is column 2, hence
    // "c". It fits only frames made by column(), as the name comes from the position and not from
    // the cache.
    static std::vector<std::string> frameNames(const Animation* animation)
    {
        std::vector<std::string> names;
        for (AnimationFrame* frame : animation->getFrames()) {
            names.push_back(std::string(1, static_cast<char>('a' + frame->getSpriteFrame()->getRect().origin.x / 8)));
        }
        return names;
    }

    TempFolder folder;
    AnimationCache* cache = nullptr;
};

TEST_F(AnimationCacheTest, TheFirstFormatKeepsTheFoundFramesOfOneUnit)
{
    // Without "properties" the file is read as the first format, where frames are plain names and
    // one delay applies to each. The unknown name is left out, so walk keeps two frames of one
    // unit, 2 in total.
    load("anims/walk.plist",
         ValueMap{
             {"animations", mapValue({{"walk", mapValue({{"frames", list({Value("a"), Value("missing"), Value("c")})},
                                                         {"delay", Value(0.25)}})},
                                      {"ghost", mapValue({{"frames", list({Value("missing")})}, {"delay", Value(1)}})},
                                      {"none", mapValue({{"frames", list({})}, {"delay", Value(1)}})},
                                      {"bare", mapValue({})}})}});
    const Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(frameNames(walk), (std::vector<std::string>{"a", "c"}));
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.25f);
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 2.0f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_TRUE(walk->getFrames().at(0)->getUserInfo().empty());
    // None of these ends up with a frame: ghost names just an unknown one, none has an empty list
    // and bare has no list. They are skipped without a log line, as the last check shows.
    for (const char* skipped : {"ghost", "none", "bare"}) {
        EXPECT_EQ(cache->getAnimation(skipped), nullptr) << skipped;
    }
    EXPECT_TRUE(animationLog().empty());
}

TEST_F(AnimationCacheTest, TheSecondFormatReadsRecordsWithTheirDefaults)
{
    const Value record = mapValue(
        {{"spriteframe", Value("b")}, {"delayUnits", Value(2)}, {"notification", mapValue({{"step", Value("left")}})}});
    // In the second format each frame is a record with its own units and notification. Here run
    // leaves out the loops, and still leaves out the delay per unit and the restore flag, so that
    // the defaults show.
    load("run.plist",
         ValueMap{{"properties", mapValue({{"format", Value(2)}})},
                  {"animations",
                   mapValue({{"run", mapValue({{"frames", list({record,
                                                                mapValue({{"spriteframe", Value("a")},
                                                                          {"notification", Value("text")}}),
                                                                mapValue({{"spriteframe", Value("missing")}})})},
                                               {"delayPerUnit", Value(0.5)},
                                               {"restoreOriginalFrame", Value(true)}})},
                             {"still", mapValue({{"frames", list({mapValue({{"spriteframe", Value("a")}})})},
                                                 {"loops", Value(0)}})},
                             {"lost", mapValue({{"frames", list({mapValue({{"spriteframe", Value("missing")}})})}})},
                             {"empty", mapValue({{"frames", list({})}})}})}});
    const Animation* run = cache->getAnimation("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(frameNames(run), (std::vector<std::string>{"b", "a"}));
    EXPECT_FLOAT_EQ(run->getFrames().at(0)->getDelayUnits(), 2.0f);
    EXPECT_EQ(run->getFrames().at(0)->getUserInfo().at("step").toString(), "left");
    // A record without "delayUnits" gets 0 units, not the single unit that the first format gives
    // each frame.
    EXPECT_FLOAT_EQ(run->getFrames().at(1)->getDelayUnits(), 0.0f);
    EXPECT_TRUE(run->getFrames().at(1)->getUserInfo().empty()) << "a notification that is no dictionary";
    EXPECT_FLOAT_EQ(run->getDelayPerUnit(), 0.5f);
    EXPECT_EQ(run->getLoops(), 1u);
    EXPECT_TRUE(run->getRestoreOriginalFrame());

    ASSERT_NE(cache->getAnimation("still"), nullptr);
    // An explicit 0 must survive as 0, although a missing entry becomes 1 as for run above.
    EXPECT_EQ(cache->getAnimation("still")->getLoops(), 0u);
    EXPECT_FALSE(cache->getAnimation("still")->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(cache->getAnimation("still")->getDelayPerUnit(), 0.0f);
    // Differs from ghost in the first format: a list whose names are all unknown still stores an
    // animation here, whereas an empty list stores none.
    ASSERT_NE(cache->getAnimation("lost"), nullptr) << "kept without frames";
    EXPECT_TRUE(cache->getAnimation("lost")->getFrames().empty());
    EXPECT_EQ(cache->getAnimation("empty"), nullptr);
}

TEST_F(AnimationCacheTest, UnknownFormatsEmptyPathsAndMissingFilesLoadNothing)
{
    const Value animations = mapValue({{"x", mapValue({{"frames", list({Value("a")})}, {"delay", Value(1)}})}});
    load("three.plist", ValueMap{{"properties", mapValue({{"format", Value(3)}})}, {"animations", animations}});
    // Must be checked before the next load, which stores the same dictionary under the same name
    // "x".
    EXPECT_EQ(cache->getAnimation("x"), nullptr);
    load("unnamed.plist", ValueMap{{"properties", mapValue({})}, {"animations", animations}});
    EXPECT_NE(cache->getAnimation("x"), nullptr) << "properties without a format are of the first";
    load("other.plist", ValueMap{{"something", Value(1)}});

    // Drops whatever the loads above have logged, so the comparison covers the two calls below
    // alone.
    animationLog().clear();
    cache->addAnimationsWithFile("");
    const std::string missing = folder / "missing.plist";
    cache->addAnimationsWithFile(missing);
    EXPECT_EQ(animationLog(), (std::vector<std::string>{
                                  "addAnimationsWithFile error:file name is empty!",
                                  "AnimationCache::addAnimationsWithFile error:" + missing + " not exist!",
                              }));
}

TEST_F(AnimationCacheTest, StoringUnderAUsedNameReleasesTheOldAnimation)
{
    Animation* first = animationOfUnits({1});
    Animation* second = animationOfUnits({1});
    // Keeps first alive for the counts below. It now has two references, the pool's and this one,
    // and the cache adds a third.
    first->retain();
    cache->addAnimation(first, "walk");
    cache->addAnimation(first, "walk"); // the stored one again keeps it
    EXPECT_EQ(first->getReferenceCount(), 3u);
    // Replacing gives up the cache's reference to the old animation, so the count falls from 3 to
    // 2.
    cache->addAnimation(second, "walk");
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(cache->getAnimation("walk"), second);

    // An empty name and an unknown one are both ignored and leave the stored animation in place.
    cache->removeAnimation("");
    cache->removeAnimation("other");
    EXPECT_EQ(cache->getAnimation("walk"), second);
    cache->removeAnimation("walk");
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);

    cache->addAnimation(first, "walk");
    // Destroying the cache releases what it holds, which takes first from 3 references back to 2.
    // The member still points to the destroyed instance until the next line but one replaces it.
    AnimationCache::destroyInstance();
    EXPECT_EQ(first->getReferenceCount(), 2u);
    cache = AnimationCache::getInstance();
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);
    first->release();
}

TEST_F(AnimationCacheTest, ASpriteShowsAFrameOfACachedAnimationByName)
{
    load("walk.plist",
         ValueMap{{"animations",
                   mapValue({{"walk", mapValue({{"frames", list({Value("a"), Value("b")})}, {"delay", Value(1)}})}})}});
    // Starts on column 2, which walk does not contain, so the change to its second frame is
    // visible.
    Sprite* sprite = Sprite::createWithSpriteFrame(column(2));
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_EQ(sprite->getSpriteFrame(), cache->getAnimation("walk")->getFrames().at(1)->getSpriteFrame());
    SpriteFrame* shown = sprite->getSpriteFrame();
    // Walk has two frames, so index 2 is one past the end and -1 lies before the start. Neither
    // these nor the names without an animation may change the frame shown.
    for (const auto& [name, index] :
         std::vector<std::pair<std::string, ssize_t>>{{"", 0}, {"missing", 0}, {"walk", 2}, {"walk", -1}}) {
        sprite->setDisplayFrameWithAnimationName(name, index);
        EXPECT_EQ(sprite->getSpriteFrame(), shown) << "'" << name << "' at " << index;
    }
}

TEST_F(AnimationCacheTest, SpriteSheetsLoadFromBesideTheFileAndNeverFromAbove)
{
    std::vector<unsigned char> pixels(16 * 16 * 4, 255);
    auto* image = new Image;
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, false));
    // The upper sheet gets a real image too, so its absence later can only come from where it lies
    // and not from a file that failed to load.
    for (const char* png : {"anims/hero.png", "up.png"}) {
        std::filesystem::create_directories(std::filesystem::path(folder / png).parent_path());
        ASSERT_TRUE(image->saveToFile(folder / png, false));
    }
    image->release();
    // The sheet names no image itself; the picture saved beside each property list shares its base
    // name.
    const auto sheetWith = [](const char* frame) {
        return ValueMap{{"frames", mapValue({{frame, mapValue({{"frame", Value("{{0,0},{8,8}}")}})}})},
                        {"metadata", mapValue({{"format", Value(1)}})}};
    };
    ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(sheetWith("hero_1"), folder / "anims/hero.plist"));
    ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(sheetWith("up_1"), folder / "up.plist"));

    // The file lies in anims, so "hero.plist" is found next to it. The other two entries both lead
    // to the sheet one folder up, once by a relative path and once by a full one, and both must be
    // refused.
    load("anims/walk.plist",
         ValueMap{{"properties", mapValue({{"format", Value(1)},
                                           {"spritesheets", list({Value("hero.plist"), Value("../up.plist"),
                                                                  Value(folder / "up.plist")})}})},
                  {"animations", mapValue({{"walk", mapValue({{"frames", list({Value("hero_1"), Value("up_1")})},
                                                              {"delay", Value(0.5)}})}})}});
    const Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    // The name "up_1" is unknown because its sheet was refused, so it is dropped like any missing
    // frame and walk keeps one.
    ASSERT_EQ(walk->getFrames().size(), 1) << "only the sheet beside the file was loaded";
    EXPECT_EQ(walk->getFrames().at(0)->getSpriteFrame(),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_1"));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("up_1"), nullptr);
    // One line for each refused sheet, in the order they are listed.
    ASSERT_EQ(animationLog().size(), 2u);
    EXPECT_NE(animationLog()[0].find("../up.plist is not below"), std::string::npos) << animationLog()[0];
}

} // namespace

} // namespace kite::test
