#pragma once

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class SpriteFrame;
class Texture2D;

// The process-wide registry of named sprite frames. It keeps which sheet
// each frame came from, so that a sheet's frames can be removed together
// and a sheet known to be loaded whole, and it resolves the alias names
// sheets declare. Created on first use; the director's reset destroys it.
// Main thread only.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    bool init();

    // Registers the frame under the name, replacing a frame of that name;
    // null is ignored.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // By frame name, then by alias; null when neither names a frame.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // The sheet has frames here and was read in whole, none removed since.
    bool isSpriteFramesWithFileLoaded(const std::string& sheet) const;

    void removeSpriteFrames();
    // Every frame that only the cache holds.
    void removeUnusedSpriteFrames();
    // A frame name removes the frame; an alias name removes only the alias.
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& sheet);
    void removeSpriteFramesFromFileContent(const std::string& content);
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    // Alias name → name of the frame it stands for.
    void addAlias(const std::string& alias, const std::string& frameName);

    // The registry; sheets name the file they were loaded by, as written.
    void insertFrame(const std::string& sheet, const std::string& name, SpriteFrame* frame);
    // Each removes the frames' own index entries and marks their sheets no
    // longer whole.
    bool eraseFrame(const std::string& name);
    bool eraseFrames(const std::vector<std::string>& names);
    // Forgets which frames the sheet gave; the frames stay.
    bool erasePlistIndex(const std::string& sheet);
    void clearFrames();
    bool isPlistUsed(const std::string& sheet) const;
    bool isPlistFull(const std::string& sheet) const;
    void markPlistFull(const std::string& sheet, bool full);

    static const char* const kSheetForAddedFrames;
    static const char* const kSheetForFileContent;

protected:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() override = default;

private:
    // Drops the name from the sheet's set, and the set once it is empty.
    void forgetName(const std::string& sheet, const std::string& name);

    ValueMap _spriteFramesAliases;
    Map<std::string, SpriteFrame*> _spriteFrames;
    std::unordered_map<std::string, std::set<std::string>> _framesBySheet;
    std::unordered_map<std::string, std::string> _sheetByFrame;
    std::unordered_map<std::string, bool> _sheetComplete;
};

} // namespace kite
