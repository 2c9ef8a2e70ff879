/*
 * Turns sprite sheets into registered frames. A sheet is read into a dictionary, its texture is
 * loaded by path or given by the caller, and makeFrame builds each entry of "frames" according to
 * the format number in the metadata; insertFrame then registers the result. Loading skips names
 * that are already registered and marks the sheet whole at the end, while reloading replaces the
 * frames. When loading, format 3 may add a polygon and an anchor point, and a nine-patch name adds
 * cap insets to the texture.
 */
#include "2d/NinePatchImageParser.h"
#include "2d/PolygonInfo.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "base/GeometryParse.h"
#include "console/Log.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/Vertex.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace kite {

namespace {

using backend::PixelFormat;

// The pixel formats a sheet's metadata may name, matched exactly.
const std::unordered_map<std::string, PixelFormat>& pixelFormatsByName()
{
    // Built on the first call and shared afterwards. Some formats are listed under two names, such
    // as "A8" and "ALPHA".
    static const std::unordered_map<std::string, PixelFormat> formats = {
        {"RGBA8888", PixelFormat::RGBA8888}, {"RGBA4444", PixelFormat::RGBA4444},
        {"RGB5A1", PixelFormat::RGB5A1},     {"RGBA5551", PixelFormat::RGB5A1},
        {"RGB565", PixelFormat::RGB565},     {"A8", PixelFormat::A8},
        {"ALPHA", PixelFormat::A8},          {"I8", PixelFormat::I8},
        {"AI88", PixelFormat::AI88},         {"ALPHA_INTENSITY", PixelFormat::AI88},
        {"RGB888", PixelFormat::RGB888},
    };
    return formats;
}

// The "metadata" dictionary, or null when there is none or it is no
// dictionary.
ValueMap* metadataOf(ValueMap& dictionary)
{
    // Uses find rather than [], so that asking does not add an entry. The returned pointer leads
    // into the dictionary and is good only as long as that entry lives.
    const auto found = dictionary.find("metadata");
    return found != dictionary.end() && found->second.getKind() == Value::Kind::MAP ? &found->second.getMap() : nullptr;
}

// The texture a sheet names beside itself, else the sheet's name ending
// ".png".
std::string texturePathOf(ValueMap& dictionary, const std::string& sheet)
{
    if (ValueMap* metadata = metadataOf(dictionary)) {
        const std::string textureFile = (*metadata)["textureFileName"].toString();
        if (!textureFile.empty()) {
            return FileUtils::getInstance()->fullPathFromRelativeFile(textureFile, sheet);
        }
    }
    // Only the file name's own dot ends it: a folder such as "run.1/" keeps its name.
    const size_t slash = sheet.find_last_of('/');
    const size_t dot = sheet.find_last_of('.');
    // "ui/hero.plist" gives "ui/hero.png". In "ui/run.1/hero" the last dot, at 6, lies before the
    // last slash, at 8, so nothing is cut and the result is "ui/run.1/hero.png".
    const bool ownDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (ownDot ? sheet.substr(0, dot) : sheet) + ".png";
}

ValueMap readSheet(const std::string& sheet)
{
    FileUtils* files = FileUtils::getInstance();
    return files->getValueMapFromFile(files->fullPathForFilename(sheet));
}

// A sheet without metadata counts as format 0, whose entries hold plain numbers.
int formatOf(ValueMap& dictionary)
{
    ValueMap* metadata = metadataOf(dictionary);
    return metadata ? (*metadata)["format"].toInt() : 0;
}

// One frame from its dictionary in the sheet's format; null for an unknown
// format. Format 3 writes its aliases first.
SpriteFrame* makeFrame(int format, ValueMap& entry, const std::string& name, Texture2D* texture, ValueMap& aliases)
{
    // In every format the values go to the createWithTexture overload that takes pixels.
    switch (format) {
    case 0: {
        const Rect rect(entry["x"].toFloat(), entry["y"].toFloat(), entry["width"].toFloat(),
                        entry["height"].toFloat());
        const Vec2 offset(entry["offsetX"].toFloat(), entry["offsetY"].toFloat());
        // The original size is read as whole numbers and loses its sign: -64 counts as 64.
        const Size untrimmed(static_cast<float>(std::abs(entry["originalWidth"].toInt())),
                             static_cast<float>(std::abs(entry["originalHeight"].toInt())));
        return SpriteFrame::createWithTexture(texture, rect, false, offset, untrimmed);
    }
    case 1:
    case 2: {
        // Format 1 is never rotated, even if an entry has a "rotated" key.
        const bool rotated = format == 2 && entry["rotated"].toBool();
        return SpriteFrame::createWithTexture(texture, parseRect(entry["frame"].toString()), rotated,
                                              parseVec2(entry["offset"].toString()),
                                              parseSize(entry["sourceSize"].toString()));
    }
    case 3: {
        const Size spriteSize = parseSize(entry["spriteSize"].toString());
        const Rect textureRect = parseRect(entry["textureRect"].toString());
        Value& aliasList = entry["aliases"];
        // An entry without aliases fails this check, as the lookup above then yields a value that
        // is no list.
        if (aliasList.getKind() == Value::Kind::VECTOR) {
            for (const Value& alias : aliasList.getVector()) {
                aliases[alias.toString()] = Value(name);
            }
        }
        // The rect takes its position from "textureRect" but its size from "spriteSize"; the size
        // within "textureRect" is not used.
        return SpriteFrame::createWithTexture(
            texture, Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height),
            entry["textureRotated"].toBool(), parseVec2(entry["spriteOffset"].toString()),
            parseSize(entry["spriteSourceSize"].toString()));
    }
    default:
        return nullptr;
    }
}

// Meant for format 3 entries, with a frame that is already initialised: an init unsets the anchor
// point, so one set earlier would be lost.
void addPolygonAndAnchor(ValueMap& entry, const std::string& name, const Size& textureSize, SpriteFrame* frame)
{
    if (entry.count("vertices") != 0) {
        std::vector<int> vertices;
        std::vector<int> verticesUV;
        std::vector<int> indices;
        SpriteFrameCache::parseIntegerList(entry["vertices"].toString(), vertices);
        SpriteFrameCache::parseIntegerList(entry["verticesUV"].toString(), verticesUV);
        SpriteFrameCache::parseIntegerList(entry["triangles"].toString(), indices);
        PolygonInfo info;
        if (SpriteFrameCache::initializePolygonInfo(textureSize, parseSize(entry["spriteSourceSize"].toString()),
                                                    vertices, verticesUV, indices, info)) {
            // The frame takes a deep copy, so the local info may end with this block.
            frame->setPolygonInfo(info);
        } else {
            log("SpriteFrameCache: the polygon of %s names a vertex it does not have; the frame keeps its quad",
                name.c_str());
        }
    }
    if (entry.count("anchor") != 0) {
        frame->setAnchorPoint(parseVec2(entry["anchor"].toString()));
    }
}

} // namespace

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(sheet);
    if (fullPath.empty()) {
        return;
    }
    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    // The path is worked out from the sheet name as the caller wrote it, not from the full path.
    // reloadTexture does the same, so the same name and content lead it to the same texture.
    const std::string texturePath = texturePathOf(dictionary, sheet);
    addSpriteFramesWithDictionary(dictionary, texturePath, sheet);
}

// The given texture name is used even if the sheet's metadata names another one.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFileName)
{
    ValueMap dictionary = readSheet(sheet);
    addSpriteFramesWithDictionary(dictionary, textureFileName, sheet);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet, Texture2D* texture)
{
    ValueMap dictionary = readSheet(sheet);
    addSpriteFramesWithDictionary(dictionary, texture, sheet);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& content, Texture2D* texture)
{
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(content.data(), static_cast<int>(content.size()));
    addSpriteFramesWithDictionary(dictionary, texture, kSheetForFileContent);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath,
                                                     const std::string& sheet)
{
    std::string formatName;
    if (ValueMap* metadata = metadataOf(dictionary); metadata && metadata->count("pixelFormat") != 0) {
        formatName = (*metadata)["pixelFormat"].toString();
    }
    TextureCache* textures = Director::getInstance()->getTextureCache();
    Texture2D* texture = nullptr;
    const auto& formats = pixelFormatsByName();
    // A missing or unknown format name finds no match, and the texture is then loaded with the
    // default format in force.
    if (const auto format = formats.find(formatName); format != formats.end()) {
        // The default format is a static setting shared by all texture loads, so it is changed for
        // this one load only and then put back.
        const PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(format->second);
        texture = textures->addImage(texturePath);
        Texture2D::setDefaultAlphaPixelFormat(saved);
    } else {
        texture = textures->addImage(texturePath);
    }
    if (texture) {
        addSpriteFramesWithDictionary(dictionary, texture, sheet);
    }
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture, const std::string& sheet)
{
    Value& framesEntry = dictionary["frames"];
    if (framesEntry.getKind() != Value::Kind::MAP) {
        return;
    }
    ValueMap* metadata = metadataOf(dictionary);
    const int format = metadata ? (*metadata)["format"].toInt() : 0;
    // Only format 3 uses this size, and that format can come only from metadata, so the empty
    // default never reaches a polygon.
    const Size textureSize = metadata ? parseSize((*metadata)["size"].toString()) : Size();
    // The key under which the cache holds the texture serves below as the path of its picture
    // file.
    const std::string texturePath = Director::getInstance()->getTextureCache()->getKeyForTexture(texture);
    // Decoded once, on the first nine-patch picture of the sheet.
    std::unique_ptr<Image, void (*)(Image*)> ninePatchImage(nullptr, [](Image* image) { image->release(); });

    for (auto& [name, value] : framesEntry.getMap()) {
        // Registered frames stay untouched, so loading a sheet again only fills gaps: if it lists
        // a, b and c and b was removed, only b is made. The aliases of a skipped entry are not
        // written again either.
        if (value.getKind() != Value::Kind::MAP || _spriteFrames.at(name)) {
            continue;
        }
        ValueMap& entry = value.getMap();
        SpriteFrame* frame = makeFrame(format, entry, name, texture, _spriteFramesAliases);
        if (!frame) {
            continue;
        }
        if (format == 3) {
            addPolygonAndAnchor(entry, name, textureSize, frame);
        }
        if (NinePatchImageParser::isNinePatchImage(name)) {
            if (!ninePatchImage) {
                // The holder's deleter calls release instead of delete, giving up the reference
                // this new image starts with.
                ninePatchImage.reset(new Image);
                ninePatchImage->initWithImageFile(texturePath);
            }
            NinePatchImageParser parser;
            // The image is the whole sheet picture, so the parser needs the frame's pixel rect and
            // rotation to find the one picture in it.
            parser.setSpriteFrameInfo(ninePatchImage.get(), frame->getRectInPixels(), frame->isRotated());
            texture->setSpriteFrameCapInsets(frame, parser.parseCapInset());
        }
        insertFrame(sheet, name, frame);
    }
    // Set even when entries were skipped. isSpriteFramesWithFileLoaded also asks for at least one
    // frame indexed under this sheet, so the mark alone does not make it true.
    markPlistFull(sheet, true);
}

// A result of true says only that the sheet had frames here, not that its texture could be
// reloaded.
bool SpriteFrameCache::reloadTexture(const std::string& sheet)
{
    if (!isPlistUsed(sheet)) {
        return false;
    }
    // Drops the old links before the sheet is read again; insertFrame makes new ones for the names
    // it still lists.
    erasePlistIndex(sheet);
    ValueMap dictionary = readSheet(sheet);
    const std::string texturePath = texturePathOf(dictionary, sheet);
    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (textures->reloadTexture(texturePath)) {
        if (Texture2D* texture = textures->getTextureForKey(texturePath)) {
            reloadSpriteFramesWithDictionary(dictionary, texture, sheet);
        }
    }
    return true;
}

// Registers new frame objects instead of updating the old ones. Code that retained an old frame
// keeps that object, and only later lookups by name get the new one.
void SpriteFrameCache::reloadSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture,
                                                        const std::string& sheet)
{
    Value& framesEntry = dictionary["frames"];
    if (framesEntry.getKind() != Value::Kind::MAP) {
        return;
    }
    const int format = formatOf(dictionary);
    for (auto& [name, value] : framesEntry.getMap()) {
        if (value.getKind() != Value::Kind::MAP) {
            continue;
        }
        // Runs before the new frame is made, so an entry in an unknown format leaves its name
        // unregistered.
        eraseFrame(name);
        if (SpriteFrame* frame = makeFrame(format, value.getMap(), name, texture, _spriteFramesAliases)) {
            insertFrame(sheet, name, frame);
        }
    }
}

void SpriteFrameCache::parseIntegerList(const std::string& text, std::vector<int>& list)
{
    size_t slots = 1;
    for (const char c : text) {
        slots += c == ' ' ? 1 : 0;
    }
    // Slots that receive no number stay 0: "10 20 " has two spaces, hence three slots, and gives
    // 10, 20, 0. An empty text gives a single 0.
    list.assign(slots, 0);
    const char* cursor = text.c_str();
    for (size_t i = 0; i < slots && *cursor != '\0'; ++i) {
        char* end = nullptr;
        const long value = std::strtol(cursor, &end, 10);
        // No number could be read, so parsing ends here: "7 x 9" gives 7, 0, 0. strtol skips
        // leading spaces itself, so a double space does not stop it.
        if (end == cursor) {
            break;
        }
        list[i] = static_cast<int>(value);
        cursor = end;
    }
}

bool SpriteFrameCache::initializePolygonInfo(const Size& textureSize, const Size& untrimmedSize,
                                             const std::vector<int>& vertices, const std::vector<int>& verticesUV,
                                             const std::vector<int>& indices, PolygonInfo& info)
{
    // Two numbers make a vertex and an odd one at the end is dropped. The extra 0 from a trailing
    // space thus adds no vertex: five numbers still make two.
    const size_t vertexCount = vertices.size() / 2;
    // All indices are checked before anything is allocated, so a refusal has nothing to free.
    for (const int index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= vertexCount) {
            return false;
        }
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    auto* points = new V3F_C4B_T2F[vertexCount];
    for (size_t i = 0; i < vertexCount; ++i) {
        // The coordinate list may be shorter than the vertex list; missing values count as 0.
        const auto uvAt = [&verticesUV](size_t k) {
            return k < verticesUV.size() ? static_cast<float>(verticesUV[k]) : 0.0f;
        };
        // Turns pixels counted from the top into points counted from the bottom. With a scale of 2
        // and an untrimmed height of 100, the vertex (30, 20) lands at x = 30 / 2 = 15 and y =
        // (100 - 20) / 2 = 40.
        points[i].vertices = Vec3(static_cast<float>(vertices[2 * i]) / scale,
                                  (untrimmedSize.height - static_cast<float>(vertices[2 * i + 1])) / scale, 0.0f);
        points[i].colors = Color4B(255, 255, 255, 255);
        // Brings texture pixels into the range 0 to 1: (128, 64) in a 512 by 256 texture gives
        // (0.25, 0.25). Both sides of textureSize must therefore be nonzero.
        points[i].texCoords = Tex2F{uvAt(2 * i) / textureSize.width, uvAt(2 * i + 1) / textureSize.height};
    }
    auto* indexArray = new unsigned short[indices.size()];
    for (size_t i = 0; i < indices.size(); ++i) {
        indexArray[i] = static_cast<unsigned short>(indices[i]);
    }
    // Any arrays the info already owns must go before their pointers are overwritten, or they
    // would leak.
    info.releaseVertsAndIndices();
    info.triangles = TrianglesCommand::Triangles{points, indexArray, static_cast<unsigned int>(vertexCount),
                                                 static_cast<unsigned int>(indices.size())};
    // Hands the two new arrays over to the info, which has to free them from now on.
    info.isVertsOwner = true;
    info.rect = Rect(0, 0, untrimmedSize.width, untrimmedSize.height);
    return true;
}

} // namespace kite
