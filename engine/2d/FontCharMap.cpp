/*
 * Turns an image holding a grid of equal cells into a font whose atlas is complete from the start.
 * The creators that take a path or a property list load the image through the director's texture
 * cache and end in the texture overload, which does the checking for all of them. createFontAtlas
 * then walks the grid once, gives each whole cell a definition and hands the image over as page 0.
 */
#include "2d/FontCharMap.h"

#include "2d/FontAtlas.h"
#include "base/Director.h"
#include "base/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <new>

namespace kite {

namespace {

int intOr0(const ValueMap& map, const std::string& key)
{
    // A missing key reads as 0: as a cell size it makes the creator return null, as firstChar it
    // starts the grid at code 0.
    const auto found = map.find(key);
    return found == map.end() ? 0 : found->second.toInt();
}

Texture2D* loadCharMapImage(const std::string& path)
{
    TextureCache* textures = Director::getInstance()->getTextureCache();
    return textures ? textures->addImage(path) : nullptr;
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    const auto name = dict.find("textureFilename");
    // The image name is taken relative to the property list's own folder.
    const std::string folder = fullPath.substr(0, fullPath.rfind('/'));
    const std::string image = folder + "/" + (name == dict.end() ? std::string() : name->second.toString());
    return create(loadCharMapImage(image), intOr0(dict, "itemWidth"), intOr0(dict, "itemHeight"),
                  intOr0(dict, "firstChar"));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return create(loadCharMapImage(charMapFile), itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // A cell without area would divide the image by zero.
    if (!texture || itemWidth <= 0 || itemHeight <= 0) {
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font) {
        font->autorelease();
    }
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight)
{}

int* FontCharMap::getHorizontalKerningForTextUTF32(const std::u32string&, int&) const
{
    return nullptr;
}

FontAtlas* FontCharMap::createFontAtlas()
{
    auto* atlas = new FontAtlas(*this);
    const Size& pixels = _texture->getContentSizeInPixels();
    // Truncation leaves out a partial cell at the right or bottom: 70 pixels at 16 per cell give 4
    // columns.
    const auto rows = static_cast<int>(pixels.height / static_cast<float>(_itemHeight));
    const auto columns = static_cast<int>(pixels.width / static_cast<float>(_itemWidth));
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const float scale = Director::getInstance()->getContentScaleFactor();
    FontLetterDefinition letter;
    // Boxes are in points but the advance stays in pixels: at scale 2 a 16-pixel cell gets width 8
    // and xAdvance 16.
    letter.width = _itemWidth / scale;
    letter.height = _itemHeight / scale;
    letter.validDefinition = true;
    letter.xAdvance = _itemWidth;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            letter.U = _itemWidth * column / scale;
            letter.V = _itemHeight * row / scale;
            // Codes run on from row to row: with 4 columns and first code 32, row 1, column 2 is
            // 32 + 4 + 2 = 38.
            atlas->addLetterDefinition(static_cast<char32_t>(_mapStartChar + row * columns + column), letter);
        }
    }
    // The atlas retains the image here, while the font holds only a plain pointer.
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace kite
