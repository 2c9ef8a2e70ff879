/*
 * Shows a text as a row of equal cells cut from one image, with one quad per byte. The factories
 * allocate a label and run an initWithString form on it; the file forms load a texture and end in
 * the texture form, which sets up the atlas, stores the first character and then calls setString.
 * That order matters, because cell numbers are counted from the first character. setString makes
 * room in the atlas, stores the text and has updateAtlasValues write the quads, while updateColor
 * rewrites the colours alone.
 */
#include "2d/LabelAtlas.h"

#include "2d/QuadColor.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "base/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

#include <new>

namespace kite {

// Until init succeeds the label is owned here, so a failure deletes it directly. Afterwards the
// autorelease pool holds it, and a caller who wants to keep it must retain it or add it to a
// parent.
template <typename Init>
LabelAtlas* LabelAtlas::createInitialised(Init init)
{
    auto* label = new (std::nothrow) LabelAtlas;
    if (!label) {
        return nullptr;
    }
    if (!init(label)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

namespace {

Texture2D* loadAtlasImage(const std::string& file)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(file) : nullptr;
}

// A missing key reads as 0: without "firstChar" the byte 65 picks cell 65.
int intOf(const ValueMap& map, const char* key)
{
    const auto found = map.find(key);
    return found != map.end() ? found->second.toInt() : 0;
}

} // namespace

LabelAtlas* LabelAtlas::create()
{
    return createNode<LabelAtlas>();
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap)
{
    return createInitialised([&](LabelAtlas* label) {
        return label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& fntFile)
{
    return createInitialised([&](LabelAtlas* label) { return label->initWithString(text, fntFile); });
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                                int startCharMap)
{
    return initWithString(text, loadAtlasImage(charMapFile), itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) {
        return false;
    }
    _mapStartChar = startCharMap;
    setString(text);
    return true;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& fntFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fntFile);
    // The image name in the list is relative to the list's own folder: "fonts/digits.plist" gives
    // "fonts/".
    const std::string folder = path.substr(0, path.rfind('/')) + "/";
    const ValueMap map = files->getValueMapFromFile(path);
    const auto texture = map.find("textureFilename");
    const std::string textureFile = folder + (texture != map.end() ? texture->second.toString() : std::string());
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The list gives pixels and the label keeps whole points, so the fraction is dropped: 25 at a
    // factor of 2 becomes 12.
    const auto itemWidth = static_cast<int>(static_cast<float>(intOf(map, "itemWidth")) / scale);
    const auto itemHeight = static_cast<int>(static_cast<float>(intOf(map, "itemHeight")) / scale);
    return initWithString(text, loadAtlasImage(textureFile), itemWidth, itemHeight, intOf(map, "firstChar"));
}

std::string LabelAtlas::getDescription() const
{
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", getTag(), _string.c_str());
}

void LabelAtlas::setString(const std::string& text)
{
    const auto count = static_cast<ssize_t>(text.size());
    // Room has to be made first, as updateAtlasValues writes nothing for a text longer than the
    // atlas's capacity.
    if (_textureAtlas && count > _textureAtlas->getTotalQuads()) {
        _textureAtlas->resizeCapacity(count);
    }
    _string = text;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(count * _itemWidth), static_cast<float>(_itemHeight)));
    // The atlas's total stays at the longest text so far: going from "12345" to "12" leaves 5
    // quads there, of which 2 are to be drawn.
    _quadsToDraw = count;
}

void LabelAtlas::updateAtlasValues()
{
    // Zero cells per row would divide by zero below.
    if (_itemsPerRow == 0 || _string.empty() || !_textureAtlas) {
        return;
    }
    const auto count = static_cast<ssize_t>(_string.size());
    if (count > _textureAtlas->getCapacity()) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    // Cells are measured in points and the texture in pixels, so the cell is scaled up before the
    // division.
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float cellWidth = static_cast<float>(_itemWidth) * scale;
    const float cellHeight = static_cast<float>(_itemHeight) * scale;
    const auto textureWidth = static_cast<float>(texture->getPixelsWide());
    const auto textureHeight = static_cast<float>(texture->getPixelsHigh());
    const Color4B color = quadColor(getDisplayedColor(), getDisplayedOpacity(), false);
    const auto width = static_cast<float>(_itemWidth);
    const auto height = static_cast<float>(_itemHeight);

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t k = 0; k < count; ++k) {
        // Bytes below the first character wrap around to far cells.
        const auto cell =
            static_cast<uint8_t>(static_cast<unsigned char>(_string[static_cast<size_t>(k)]) - _mapStartChar);
        // Cells count along the rows from the top left. With a first character of 48, '5' (53) is
        // cell 5, which at 4 cells per row is column 1 of row 1.
        const float left = static_cast<float>(cell % _itemsPerRow) * cellWidth / textureWidth;
        const float top = static_cast<float>(cell / _itemsPerRow) * cellHeight / textureHeight;
        const float right = left + cellWidth / textureWidth;
        const float bottom = top + cellHeight / textureHeight;
        V3F_C4B_T2F_Quad& quad = quads[k];
        quad.tl.texCoords = Tex2F{left, top};
        quad.bl.texCoords = Tex2F{left, bottom};
        quad.tr.texCoords = Tex2F{right, top};
        quad.br.texCoords = Tex2F{right, bottom};
        const auto x = static_cast<float>(k) * width;
        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x + width, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x, height, 0.0f);
        quad.tr.vertices = Vec3(x + width, height, 0.0f);
        setQuadColor(quad, color);
    }
    // The quads were written through the plain pointer, so the atlas has to be told that they
    // changed.
    _textureAtlas->setDirty(true);
    if (count > _textureAtlas->getTotalQuads()) {
        _textureAtlas->addToTotalQuads(count - _textureAtlas->getTotalQuads());
    }
}

void LabelAtlas::updateColor()
{
    if (!_textureAtlas) {
        return;
    }
    const Color4B color = quadColor(getDisplayedColor(), getDisplayedOpacity(), _isOpacityModifyRGB);
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    // The text is stored even when updateAtlasValues returns early, so it can be longer than the
    // quads present.
    const auto count = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getTotalQuads());
    for (ssize_t k = 0; k < count; ++k) {
        setQuadColor(quads[k], color);
        _textureAtlas->updateQuad(quads[k], k);
    }
}

} // namespace kite
