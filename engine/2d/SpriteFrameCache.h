#pragma once

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

#include "base/Size.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class PolygonInfo;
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

    // Sprite sheets: a property list whose "frames" dictionary describes
    // pictures of one texture in one of four formats. Loading registers only
    // the entries whose names are not registered yet. The sheet name is the
    // file name as the caller wrote it; the texture comes from the sheet's
    // "textureFileName" beside it, else from the sheet name ending ".png".
    void addSpriteFramesWithFile(const std::string& sheet);
    void addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& sheet, Texture2D* texture);
    void addSpriteFramesWithFileContent(const std::string& content, Texture2D* texture);
    // Loads the texture (with the sheet's pixel format, when it names one of
    // the known ones); registers nothing when it cannot be loaded.
    void addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath, const std::string& sheet);
    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& sheet);
    // Reloads a loaded sheet's texture and registers fresh frames for it;
    // false for a sheet that has no frames here.
    bool reloadTexture(const std::string& sheet);
    void reloadSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& sheet);

    // Integers separated by spaces; one slot per space plus one, so that a
    // trailing space leaves a final 0.
    static void parseIntegerList(const std::string& text, std::vector<int>& list);
    // A frame's mesh from a sheet: vertices in pixels of the untrimmed
    // picture counted from its top, coordinates in texture pixels. False,
    // and the info left alone, when an index names no vertex.
    static bool initializePolygonInfo(const Size& textureSize, const Size& untrimmedSize,
                                      const std::vector<int>& vertices, const std::vector<int>& verticesUV,
                                      const std::vector<int>& indices, PolygonInfo& info);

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
