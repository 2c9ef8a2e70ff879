/*
 * Keeps animations by name and fills itself from property-list descriptions. A file is read into a
 * dictionary, the sprite sheets named in its properties are loaded, and then the parser for its
 * format looks up the sprite frames by name, builds the animations and stores them. The sheets
 * have to come first because frame names are resolved through the sprite-frame cache while
 * parsing. Entries that are missing or of the wrong kind are skipped or replaced by defaults, so
 * one bad entry does not stop the rest from loading.
 */
#include "2d/AnimationCache.h"

#include "2d/Animation.h"
#include "2d/SpriteFrameCache.h"
#include "base/RefHolding.h"
#include "base/Utils.h"
#include "console/Log.h"
#include "platform/FileUtils.h"

#include <new>

namespace kite {

namespace {

AnimationCache* animationCache = nullptr;

// The entry under key when it has the kind; null otherwise, so that a
// missing entry and one of another type read alike.
const Value* entryOfKind(const ValueMap& map, const std::string& key, Value::Kind kind)
{
    const auto found = map.find(key);
    return found != map.end() && found->second.getKind() == kind ? &found->second : nullptr;
}

const ValueMap* mapAt(const ValueMap& map, const std::string& key)
{
    const Value* entry = entryOfKind(map, key, Value::Kind::MAP);
    return entry ? &entry->getMap() : nullptr;
}

const ValueVector& vectorAt(const ValueMap& map, const std::string& key)
{
    // The function returns a reference, so the empty list for a missing entry has to outlive the
    // call.
    static const ValueVector none;
    const Value* entry = entryOfKind(map, key, Value::Kind::VECTOR);
    return entry ? entry->getVector() : none;
}

// The entry under key converted by read, or fallback when there is none.
template <typename T, typename Read>
T valueAt(const ValueMap& map, const std::string& key, T fallback, Read read)
{
    // Only a missing key gives the fallback. An entry of whatever kind is handed to read, unlike
    // in entryOfKind, where the kind must match.
    const auto found = map.find(key);
    return found == map.end() ? fallback : read(found->second);
}

float floatAt(const ValueMap& map, const std::string& key)
{
    return valueAt(map, key, 0.0f, [](const Value& v) { return v.toFloat(); });
}

void loadSpriteSheets(const ValueMap& properties, const std::string& path)
{
    for (const Value& name : vectorAt(properties, "spritesheets")) {
        const std::string sheet = name.toString();
        // The sheet name comes from the description itself. One that fails the path check is
        // logged and skipped, and the sheets after it are still loaded.
        if (!utils::isPathBelowItsBase(sheet)) {
            log("AnimationCache::addAnimationsWithDictionary error: sprite sheet %s is not below %s", sheet.c_str(),
                path.c_str());
            continue;
        }
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            FileUtils::getInstance()->fullPathFromRelativeFile(sheet, path));
    }
}

SpriteFrame* spriteFrameNamed(const std::string& name)
{
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

} // namespace

AnimationCache* AnimationCache::getInstance()
{
    // A failed allocation leaves the pointer null, so callers can get null and the next call tries
    // again.
    if (!animationCache) {
        animationCache = new (std::nothrow) AnimationCache;
    }
    return animationCache;
}

void AnimationCache::destroyInstance()
{
    releaseAndClear(animationCache);
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) const
{
    return _animations.at(name);
}

void AnimationCache::addAnimationsWithFile(const std::string& path)
{
    if (path.empty()) {
        log("%s error:file name is empty!", "addAnimationsWithFile");
        return;
    }
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(path);
    // This case is only logged. The call below then finds no animations entry in the empty
    // dictionary and returns without storing anything.
    if (dictionary.empty()) {
        log("AnimationCache::addAnimationsWithFile error:%s not exist!", path.c_str());
    }
    addAnimationsWithDictionary(dictionary, path);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& path)
{
    const ValueMap* animations = mapAt(dictionary, "animations");
    if (!animations) {
        return;
    }
    // Files without properties, or whose properties name no format, are
    // of the first format.
    int format = 1;
    if (const ValueMap* properties = mapAt(dictionary, "properties")) {
        format = valueAt(*properties, "format", 1, [](const Value& v) { return v.toInt(); });
        loadSpriteSheets(*properties, path);
    }
    // With any other format number no animation is stored, although the sheets have already been
    // loaded by then.
    if (format == 1) {
        parseVersion1(*animations);
    } else if (format == 2) {
        parseVersion2(*animations);
    }
}

// In this format a frame is just a name and lasts one unit, so delay is the seconds per frame:
// three frames with a delay of 0.2 play for 0.6 seconds, once. Names without a sprite frame are
// left out.
void AnimationCache::parseVersion1(const ValueMap& animations)
{
    for (const auto& [name, entry] : animations) {
        if (entry.getKind() != Value::Kind::MAP) {
            continue;
        }
        const ValueMap& description = entry.getMap();
        Vector<AnimationFrame*> frames;
        for (const Value& frameName : vectorAt(description, "frames")) {
            if (SpriteFrame* spriteFrame = spriteFrameNamed(frameName.toString())) {
                frames.pushBack(AnimationFrame::create(spriteFrame, 1, ValueMap()));
            }
        }
        // Nothing is stored when no name was found, so an animation added earlier under the same
        // name stays.
        if (frames.empty()) {
            continue;
        }
        addAnimation(Animation::create(frames, floatAt(description, "delay"), 1), name);
    }
}

// In this format each frame is a map with its own length in units and an optional notification,
// and the animation carries its loop count and restore flag. A record that is no map, or whose
// sprite frame is not found, is left out while the others are kept.
void AnimationCache::parseVersion2(const ValueMap& animations)
{
    for (const auto& [name, entry] : animations) {
        if (entry.getKind() != Value::Kind::MAP) {
            continue;
        }
        const ValueMap& description = entry.getMap();
        const ValueVector& records = vectorAt(description, "frames");
        if (records.empty()) {
            continue;
        }
        Vector<AnimationFrame*> frames;
        for (const Value& record : records) {
            if (record.getKind() != Value::Kind::MAP) {
                continue;
            }
            const ValueMap& fields = record.getMap();
            const std::string frameName =
                valueAt(fields, "spriteframe", std::string(), [](const Value& v) { return v.toString(); });
            SpriteFrame* spriteFrame = spriteFrameNamed(frameName);
            if (!spriteFrame) {
                continue;
            }
            const ValueMap* notification = mapAt(fields, "notification");
            // A frame of 2 delayUnits at a delayPerUnit of 0.1 is shown for 0.2 seconds; a frame
            // without delayUnits gets 0 and adds no time. The notification map becomes the frame's
            // user info, and without one the info is empty.
            frames.pushBack(AnimationFrame::create(spriteFrame, floatAt(fields, "delayUnits"),
                                                   notification ? *notification : ValueMap()));
        }
        // A description without loops plays once. The fallback is written 1u so that its type
        // agrees with what toUnsigned is used for.
        const auto loops = valueAt(description, "loops", 1u, [](const Value& v) { return v.toUnsigned(); });
        Animation* animation = Animation::create(frames, floatAt(description, "delayPerUnit"), loops);
        if (!animation) {
            continue;
        }
        animation->setRestoreOriginalFrame(
            valueAt(description, "restoreOriginalFrame", false, [](const Value& v) { return v.toBool(); }));
        addAnimation(animation, name);
    }
}

} // namespace kite
