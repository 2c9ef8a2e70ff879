#pragma once

#include "base/Rect.h"
#include "base/Ref.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace kite {

// One character of a bitmap-font description.
struct BMFontDef {
    uint32_t charID = 0;
    Rect rect;            // on the page image, pixels
    int16_t xOffset = 0;  // from the pen, pixels
    int16_t yOffset = 0;  // of the glyph's top below the line top, pixels
    int16_t xAdvance = 0; // pixels
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The contents of a bitmap-font description (.fnt, text or binary): the
// characters on the page image, the kerning pairs and the line height.
class BMFontConfiguration : public Ref {
public:
    // Null when the file gives no characters.
    static BMFontConfiguration* create(const std::string& fntFile);
    ~BMFontConfiguration() override;

    bool initWithFNTfile(const std::string& fntFile);
    // "<BMFontConfiguration = address | Glphys:n Kernings:n | Image = name>"
    std::string getDescription() const;
    std::set<unsigned int>* getCharacterSet() const { return _characterSet; }

    void purgeFontDefDictionary() { fontDefDictionary.clear(); }
    void purgeKerningDictionary() { kerningDictionary.clear(); }

    // Key of a kerning pair: first * 2^32 + second.
    static uint64_t kerningKey(uint32_t first, uint32_t second) { return uint64_t(first) << 32 | second; }

    std::unordered_map<uint32_t, BMFontDef> fontDefDictionary;
    std::unordered_map<uint64_t, int> kerningDictionary;
    int commonHeight = 0;  // line height, pixels
    BMFontPadding padding; // kept, not used for layout
    std::string atlasName; // full path of the page image
    int fontSize = 0;      // the size the description was made for

private:
    std::set<unsigned int>* parseConfigFile(const std::string& controlFile);
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* data, size_t size,
                                                  const std::string& controlFile);
    void parseInfoArguments(const char* line);
    void parseCommonArguments(const char* line);
    void parseImageFileName(const char* line, const std::string& fntFile);
    unsigned int parseCharacterDefinition(const char* line);
    void parseKerningEntry(const char* line);

    std::set<unsigned int>* _characterSet = nullptr;
};

} // namespace kite
