/*
 * Reads a bitmap-font description, in its text or binary form, into dictionaries of characters and
 * kerning pairs plus a few font-wide values. The first three bytes choose the reader: text is
 * taken line by line and dispatched on how each line starts, binary is walked block by block. Both
 * readers fill the same members and return a newly allocated set of the character codes they met,
 * which the configuration then owns. A missing or damaged part leaves its fields at their earlier
 * values instead of failing the load.
 */
#include "2d/FontFNTConfiguration.h"

#include "base/StringUtils.h"
#include "platform/FileUtils.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace kite {

namespace {

// Reads the keys of a line one after another, each searched after the
// one before; the first missing key ends the reading.
class KeyReader {
public:
    explicit KeyReader(const char* line) : _at(line) {}

    template <typename T>
    bool read(const char* key, const char* format, T* value)
    {
        // Once a key is missing the position is null, and later reads fail here too. On success
        // the position rests on the value, so keys must be asked for in the order the line has
        // them: after "id=" in "char id=65 x=12 y=7" it points at "65 x=12 y=7", where "x=" is
        // found next.
        if (!_at) {
            return false;
        }
        _at = std::strstr(_at, key);
        if (!_at) {
            return false;
        }
        _at += std::strlen(key);
        return std::sscanf(_at, format, value) == 1;
    }

private:
    const char* _at;
};

bool startsWith(const char* line, const char* prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

uint16_t u16(const unsigned char* p)
{
    // Low byte first: 0x2C 0x01 gives 44 + 256 = 300.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t u32(const unsigned char* p)
{
    // Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

enum BinaryBlock : unsigned char { INFO = 1, COMMON = 2, PAGES = 3, CHARS = 4, KERNING_PAIRS = 5 };
// Bytes per record in the binary blocks. A kerning record is two 4-byte codes and a 2-byte amount,
// hence 10 below.
constexpr size_t kCharRecord = 20;
constexpr size_t kKerningRecord = 10;

} // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (!configuration) {
        return nullptr;
    }
    if (!configuration->initWithFNTfile(fntFile)) {
        delete configuration;
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration::~BMFontConfiguration()
{
    purgeFontDefDictionary();
    purgeKerningDictionary();
    atlasName.clear();
    delete _characterSet;
}

bool BMFontConfiguration::initWithFNTfile(const std::string& fntFile)
{
    _characterSet = parseConfigFile(fntFile);
    return _characterSet != nullptr;
}

std::string BMFontConfiguration::getDescription() const
{
    return StringUtils::format("<BMFontConfiguration = %08zX | Glphys:%d Kernings:%d | Image = %s>",
                               reinterpret_cast<size_t>(this), static_cast<int>(fontDefDictionary.size()),
                               static_cast<int>(kerningDictionary.size()), atlasName.c_str());
}

// Returns null for contents that are empty or begin with a zero byte. Other contents give a set
// even if no character was found in them, and FontFNT::createFontAtlas is where an empty set is
// turned down.
std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& controlFile)
{
    const std::string contents = FileUtils::getInstance()->getStringFromFile(controlFile);
    if (contents.empty()) {
        return nullptr;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(contents.data());
    if (contents.size() >= 3 && contents.compare(0, 3, "BMF") == 0) {
        return parseBinaryConfigFile(bytes, contents.size(), controlFile);
    }
    if (contents[0] == '\0') {
        return nullptr;
    }
    auto* characters = new std::set<unsigned int>();
    size_t start = 0;
    for (size_t end = contents.find('\n'); end != std::string::npos; end = contents.find('\n', start)) {
        char line[512];
        // A line is cut to 511 characters to leave room for the terminator; the search for the
        // next line still starts after the real line end.
        const size_t length = std::min(end - start, sizeof line - 1);
        std::memcpy(line, contents.data() + start, length);
        line[length] = '\0';
        start = end + 1;
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, controlFile);
        } else if (startsWith(line, "chars c")) {
            // "chars count" also begins with "char", so it has to be caught before the test for
            // character lines.
            continue;
        } else if (startsWith(line, "char")) {
            if (std::strstr(line, "id=")) {
                characters->insert(parseCharacterDefinition(line));
            }
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return characters;
}

std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data, size_t size,
                                                                   const std::string& controlFile)
{
    auto* characters = new std::set<unsigned int>();
    // The first block follows the three signature bytes and one version byte. Each block has a
    // 5-byte header: its type, then its length without the header.
    size_t at = 4;
    while (at + 5 <= size) {
        const unsigned char type = data[at];
        const size_t blockSize = u32(data + at + 1);
        at += 5;
        // Written as a subtraction so that a huge length cannot wrap; at is no larger than size
        // here because the loop checked for the header. With 100 bytes and at = 60, a length of 50
        // exceeds the 40 left and reading stops, keeping the blocks already read.
        if (blockSize > size - at) {
            break;
        }
        const unsigned char* block = data + at;
        switch (type) {
        case INFO:
            if (blockSize >= 11) {
                fontSize = u16(block);
                // The four paddings are stored in the order top, right, bottom, left, one byte
                // each; the last sits at index 10, so the block needs 11 bytes.
                padding.top = block[7];
                padding.right = block[8];
                padding.bottom = block[9];
                padding.left = block[10];
            }
            break;
        case COMMON:
            if (blockSize >= 2) {
                commonHeight = u16(block);
            }
            break;
        case PAGES: {
            const auto* text = reinterpret_cast<const char*>(block);
            // The name ends at the first zero byte or, lacking one, at the end of the block. Any
            // further page names in the block are not read.
            const std::string name(text, strnlen(text, blockSize));
            atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, controlFile);
            break;
        }
        case CHARS:
            // A trailing partial record is skipped: a 45-byte block yields the records at 0 and
            // 20, as the one at 40 would need 60 bytes.
            for (size_t r = 0; r + kCharRecord <= blockSize; r += kCharRecord) {
                const unsigned char* record = block + r;
                BMFontDef& def = fontDefDictionary[u32(record)];
                def.charID = u32(record);
                def.rect = Rect(u16(record + 4), u16(record + 6), u16(record + 8), u16(record + 10));
                // Offsets and advance are signed, so 0xFFFE means -2; the rectangle fields above
                // are unsigned.
                def.xOffset = static_cast<int16_t>(u16(record + 12));
                def.yOffset = static_cast<int16_t>(u16(record + 14));
                def.xAdvance = static_cast<int16_t>(u16(record + 16));
                characters->insert(def.charID);
            }
            break;
        case KERNING_PAIRS:
            for (size_t r = 0; r + kKerningRecord <= blockSize; r += kKerningRecord) {
                const unsigned char* record = block + r;
                kerningDictionary[kerningKey(u32(record), u32(record + 4))] = static_cast<int16_t>(u16(record + 8));
            }
            break;
        default:
            break;
        }
        at += blockSize;
    }
    return characters;
}

void BMFontConfiguration::parseInfoArguments(const char* line)
{
    if (const char* size = std::strstr(line, "size=")) {
        std::sscanf(size + 5, "%d", &fontSize);
    }
    if (const char* pad = std::strstr(line, "padding=")) {
        // The text lists the padding as top, right, bottom, left, which differs from the member
        // order of BMFontPadding.
        std::sscanf(pad + 8, "%d,%d,%d,%d", &padding.top, &padding.right, &padding.bottom, &padding.left);
    }
}

void BMFontConfiguration::parseCommonArguments(const char* line)
{
    if (const char* height = std::strstr(line, "lineHeight=")) {
        std::sscanf(height + 11, "%d", &commonHeight);
    }
}

void BMFontConfiguration::parseImageFileName(const char* line, const std::string& fntFile)
{
    int pageId = 0;
    std::sscanf(line, "page id=%d", &pageId);
    const char* open = std::strchr(line, '"');
    if (!open) {
        return;
    }
    const char* close = std::strchr(open + 1, '"');
    // Without a closing quote the name runs to the end of the line, and it is capped at 254
    // characters. The path is then resolved relative to the description file.
    const size_t length = std::min<size_t>(close ? close - open - 1 : std::strlen(open + 1), 254);
    atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(std::string(open + 1, length), fntFile);
}

// A repeated code overwrites the earlier entry. The reads are chained, so the first missing key or
// unreadable number ends them and the remaining fields keep what they had, which is 0 for a new
// entry.
unsigned int BMFontConfiguration::parseCharacterDefinition(const char* line)
{
    KeyReader keys(line);
    unsigned int code = 0;
    keys.read("id=", "%u", &code);
    BMFontDef& def = fontDefDictionary[code];
    def.charID = code;
    (void)(keys.read("x=", "%f", &def.rect.origin.x) && keys.read("y=", "%f", &def.rect.origin.y) &&
           keys.read("width=", "%f", &def.rect.size.width) && keys.read("height=", "%f", &def.rect.size.height) &&
           keys.read("xoffset=", "%hd", &def.xOffset) && keys.read("yoffset=", "%hd", &def.yOffset) &&
           keys.read("xadvance=", "%hd", &def.xAdvance));
    return code;
}

void BMFontConfiguration::parseKerningEntry(const char* line)
{
    KeyReader keys(line);
    int first = 0;
    int second = 0;
    int amount = 0;
    // A pair is stored only when all three numbers are read. "first=65 second=86 amount=-2" puts
    // -2 under 65 * 2^32 + 86, the key FontFNT looks up for that pair.
    if (keys.read("first=", "%d", &first) && keys.read("second=", "%d", &second) &&
        keys.read("amount=", "%d", &amount)) {
        kerningDictionary[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
    }
}

} // namespace kite
