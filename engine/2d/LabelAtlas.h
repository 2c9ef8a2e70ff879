#pragma once

#include "2d/AtlasNode.h"
#include "2d/LabelProtocol.h"

#include <string>

namespace kite {

// A fixed-width text of cells from a character-map image: one quad per
// byte, the cell chosen by the byte's value from a first character on. It
// needs no font machinery (the frame statistics use it).
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // An empty label without a texture atlas: one of the initWithString
    // forms must succeed before it is given a text.
    static LabelAtlas* create();
    // Null when the image cannot be loaded or a cell has no area.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                              int startCharMap);
    // From a property list with "textureFilename", "itemWidth",
    // "itemHeight" and "firstChar".
    static LabelAtlas* create(const std::string& text, const std::string& fntFile);

    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    bool initWithString(const std::string& text, const std::string& fntFile);

    // "<LabelAtlas | Tag = %d, Label = '%s'>".
    std::string getDescription() const override;
    void updateColor() override;
    void updateAtlasValues() override;
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }
    int getMapStartChar() const { return _mapStartChar; }

protected:
    friend class Node;

    LabelAtlas() = default;
    ~LabelAtlas() override = default;

private:
    // A new label that init sets up, autoreleased; null when init fails.
    template <typename Init>
    static LabelAtlas* createInitialised(Init init);

    std::string _string;
    int _mapStartChar = 0;
};

} // namespace kite
