/*
 * Saves value maps and vectors as property lists: the value becomes a plist object, then text,
 * then a file.
 */
#include "platform/FileUtils.h"

#include "appkit/FileManager.h"
#include "appkit/PropertyList.h"
#include "platform/PropertyListValues.h"

namespace kite {

namespace {

bool writeValueAsPropertyList(const Value& root, const std::string& fullPath)
{
    const auto object = plistFromValue(root);
    // A value that can't be converted ends here, before the target file is touched.
    if (!object) {
        return false;
    }
    const std::string text = appkit::serializePropertyList(*object);
    return appkit::writeFileAtomically(fullPath, text.data(), text.size());
}

} // namespace

bool FileUtils::writeValueMapToFile(const ValueMap& dictionary, const std::string& fullPath) const
{
    // Compacting erases entries in place, so it works on a copy and leaves the caller's map whole.
    ValueMap compacted = dictionary;
    compactValueMap(compacted);
    return writeValueAsPropertyList(Value(std::move(compacted)), fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& array, const std::string& fullPath) const
{
    return writeValueAsPropertyList(Value(array), fullPath);
}

} // namespace kite
