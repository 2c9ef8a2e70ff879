/*
 * Stores frames by name and tracks which sheet each came from. The name-to-frame map, each name's
 * sheet and each sheet's set of names are changed together by insertFrame and eraseFrame;
 * erasePlistIndex alone drops the sheet links and leaves the frames. A further map records whether
 * a sheet was read in whole, and erasing one of its frames turns that false. Aliases live apart
 * and are consulted only when no frame has the name. Bulk removals collect names first and erase
 * afterwards, since erasing while iterating would invalidate the iterator.
 */
#include "2d/SpriteFrameCache.h"

#include "2d/SpriteFrame.h"
#include "base/RefHolding.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"

#include <new>

namespace kite {

namespace {
SpriteFrameCache* spriteFrameCache = nullptr;
}

// Stand in for a sheet name where there is no sheet file, so that these frames are indexed like
// the others. All frames added by the same route share one name.
const char* const SpriteFrameCache::kSheetForAddedFrames = "by#addSpriteFrame()";
const char* const SpriteFrameCache::kSheetForFileContent = "by#addSpriteFramesWithFileContent()";

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!spriteFrameCache) {
        // A failed allocation gives null instead of throwing, so getInstance can return null and
        // tries again on the next call.
        spriteFrameCache = new (std::nothrow) SpriteFrameCache;
        if (spriteFrameCache) {
            spriteFrameCache->init();
        }
    }
    return spriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    releaseAndClear(spriteFrameCache);
}

// The reserves and load factors only tune the containers. Calling this again drops the registered
// frames but keeps the aliases, which clearFrames does not touch.
bool SpriteFrameCache::init()
{
    _spriteFramesAliases.reserve(20);
    _spriteFrames.reserve(20);
    _framesBySheet.max_load_factor(1.0f);
    _sheetByFrame.max_load_factor(1.0f);
    _sheetComplete.max_load_factor(1.0f);
    clearFrames();
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name)
{
    if (frame) {
        insertFrame(kSheetForAddedFrames, name, frame);
    }
}

// Replaces an earlier alias of that name. The target is not checked, so an alias may be added
// before its frame.
void SpriteFrameCache::addAlias(const std::string& alias, const std::string& frameName)
{
    _spriteFramesAliases[alias] = Value(frameName);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    if (SpriteFrame* frame = _spriteFrames.at(name)) {
        return frame;
    }
    // Aliases resolve one step only: with "a" standing for "b" and "b" for "c", asking for "a"
    // looks for a frame named "b" and never reaches "c".
    const auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) {
        return nullptr;
    }
    const std::string target = alias->second.toString();
    return target.empty() ? nullptr : _spriteFrames.at(target);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& sheet) const
{
    return isPlistUsed(sheet) && isPlistFull(sheet);
}

void SpriteFrameCache::removeSpriteFrames()
{
    _spriteFramesAliases.clear();
    clearFrames();
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    std::vector<std::string> unused;
    for (const auto& [name, frame] : _spriteFrames) {
        // A count of 1 means that the registry's own reference is the last one.
        if (frame->getReferenceCount() == 1) {
            unused.push_back(name);
            if (Texture2D* texture = frame->getTexture()) {
                // The texture keeps cap insets by frame, so they are removed while the frame still
                // exists.
                texture->removeSpriteFrameCapInsets(frame);
            }
        }
    }
    if (!unused.empty()) {
        eraseFrames(unused);
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    // Aliases are tried first: if a name is both an alias and a frame, the first call removes the
    // alias and a second one the frame.
    if (_spriteFramesAliases.erase(name) != 0) {
        return;
    }
    eraseFrame(name);
}

// Reads the sheet again to learn its names, so a file that yields nothing removes nothing. Frames
// the sheet gave earlier but no longer lists stay registered and only lose their link to it.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& sheet)
{
    FileUtils* files = FileUtils::getInstance();
    ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(sheet));
    if (dictionary.empty()) {
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    erasePlistIndex(sheet);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& content)
{
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(content.data(), static_cast<int>(content.size()));
    if (!dictionary.empty()) {
        removeSpriteFramesFromDictionary(dictionary);
    }
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary)
{
    // The lookup adds an empty value when the key is missing, which the kind check then turns
    // away.
    Value& frames = dictionary["frames"];
    if (frames.getKind() != Value::Kind::MAP) {
        return;
    }
    std::vector<std::string> names;
    for (const auto& entry : frames.getMap()) {
        if (_spriteFrames.at(entry.first)) {
            names.push_back(entry.first);
        }
    }
    eraseFrames(names);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture)
{
    std::vector<std::string> names;
    for (const auto& [name, frame] : _spriteFrames) {
        // A frame that has only a file name matches too, if the texture cache returns this texture
        // for it.
        if (frame->getTexture() == texture) {
            names.push_back(name);
        }
    }
    eraseFrames(names);
}

void SpriteFrameCache::insertFrame(const std::string& sheet, const std::string& name, SpriteFrame* frame)
{
    _spriteFrames.insert(name, frame);
    // An existing entry is left as it is, so the old sheet can still be read from it. If "hero"
    // came from one sheet and now comes from another, it leaves the first sheet's set before the
    // entry is overwritten.
    auto [entry, added] = _sheetByFrame.try_emplace(name, sheet);
    if (!added && entry->second != sheet) {
        // The name now comes from this sheet only.
        forgetName(entry->second, name);
        entry->second = sheet;
    }
    _framesBySheet[sheet].insert(name);
}

void SpriteFrameCache::forgetName(const std::string& sheet, const std::string& name)
{
    if (const auto names = _framesBySheet.find(sheet); names != _framesBySheet.end()) {
        names->second.erase(name);
        if (names->second.empty()) {
            _framesBySheet.erase(names);
        }
    }
}

// The result tells whether the name had a sheet entry, not whether a frame existed: after
// erasePlistIndex a frame is still erased here, but the result is false.
bool SpriteFrameCache::eraseFrame(const std::string& name)
{
    _spriteFrames.erase(name);
    const auto sheetEntry = _sheetByFrame.find(name);
    if (sheetEntry == _sheetByFrame.end()) {
        return false;
    }
    // A copy, because erasing the entry destroys the string it holds.
    const std::string sheet = sheetEntry->second;
    _sheetByFrame.erase(sheetEntry);
    _sheetComplete[sheet] = false;
    forgetName(sheet, name);
    return true;
}

bool SpriteFrameCache::eraseFrames(const std::vector<std::string>& names)
{
    bool erased = false;
    for (const std::string& name : names) {
        // eraseFrame stands first so that || cannot skip it once a name has been erased.
        erased = eraseFrame(name) || erased;
    }
    return erased;
}

bool SpriteFrameCache::erasePlistIndex(const std::string& sheet)
{
    const auto names = _framesBySheet.find(sheet);
    if (names == _framesBySheet.end()) {
        return false;
    }
    // The names are reachable only through the sheet's set, so their entries go before the set
    // does.
    for (const std::string& name : names->second) {
        _sheetByFrame.erase(name);
    }
    _framesBySheet.erase(names);
    _sheetComplete.erase(sheet);
    return true;
}

void SpriteFrameCache::clearFrames()
{
    _framesBySheet.clear();
    _sheetByFrame.clear();
    _spriteFrames.clear();
    _sheetComplete.clear();
}

bool SpriteFrameCache::isPlistUsed(const std::string& sheet) const
{
    const auto names = _framesBySheet.find(sheet);
    return names != _framesBySheet.end() && !names->second.empty();
}

bool SpriteFrameCache::isPlistFull(const std::string& sheet) const
{
    const auto full = _sheetComplete.find(sheet);
    return full != _sheetComplete.end() && full->second;
}

void SpriteFrameCache::markPlistFull(const std::string& sheet, bool full)
{
    _sheetComplete[sheet] = full;
}

} // namespace kite
