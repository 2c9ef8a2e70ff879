#include "services/SafeFileNames.h"

#include "platform/FileUtils.h"
#include "platform/NewFile.h"
#include "records/Utf8.h"

#include <cerrno>
#include <climits>

namespace {

// What a file name may not carry from outside text: path separators, the
// characters shells and other systems' file names reserve, and controls.
bool unsafeInFileName(unsigned char c)
{
    static constexpr std::string_view reserved = "/\\:*?\"<>|";
    return c < 0x20 || c == 0x7F || reserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// In place, so that no string is moved through a by-value parameter: at -O2
// GCC 12 then warns of a use before initialisation and an overlapping copy
// in its own inlined string code.
void replaceLeadingDot(std::string& name)
{
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
}

} // namespace

std::string safeFileNamePart(const std::string& text, size_t maxCharacters)
{
    std::string part =
        utf8Substring(displayableSsid(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0, maxCharacters);
    for (char& c : part)
        if (unsafeInFileName(static_cast<unsigned char>(c)))
            c = '_';
    replaceLeadingDot(part);
    return part;
}

std::string withoutLeadingDot(std::string name)
{
    replaceLeadingDot(name);
    return name;
}

bool isTypedFileName(const std::string& name)
{
    return kite::FileUtils::isSafeFileName(name) && name.find('\\') == std::string::npos;
}

std::optional<std::string> freeFileName(const std::string& folder, const std::string& fileName,
                                        std::string_view separator, int maxSuffix)
{
    const kite::FileUtils* files = kite::FileUtils::getInstance();
    if (!files->isFileExist(folder + fileName))
        return fileName;
    const std::string::size_type dot = fileName.rfind('.');
    const std::string stem = fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
    for (int n = 2; n <= maxSuffix; ++n) {
        std::string candidate = stem + std::string(separator) + std::to_string(n) + extension;
        if (!files->isFileExist(folder + candidate))
            return candidate;
    }
    return std::nullopt;
}

bool isFileNameTooLong(const std::string& name) { return name.size() > NAME_MAX; }

std::FILE* createFileExclusively(const std::string& path)
{
    kite::NewFile file(path);
    if (!file.stream() || !file.place())
        return nullptr;
    return file.releaseStream();
}
