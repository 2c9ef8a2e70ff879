/*
 * Lists a folder's files and turns their names into picker titles. The name helpers work on the
 * string alone; storedFileTitle checks the row and leaves the cutting to shortenedTitle.
 */
#include "ui/menus/StoredFiles.h"

#include "records/Utf8.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>

std::vector<std::string> listRegularFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (!directory) {
        return names;
    }
    while (const dirent* entry = readdir(directory)) {
        // Leaves out directories, including "." and "..", and symbolic links.
        if (entry->d_type == DT_REG) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    return names;
}

bool hasExtension(const std::string& name, std::string_view extension)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot - 1 != extension.size()) {
        return false;
    }
    // The lengths are already equal, so the comparison stays inside name. The cast is needed
    // because tolower is undefined for negative char values.
    return std::equal(
        extension.begin(), extension.end(), name.begin() + static_cast<std::ptrdiff_t>(dot) + 1,
        [](char wanted, char given) { return wanted == std::tolower(static_cast<unsigned char>(given)); });
}

FileNameParts splitExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // A name such as ".profile" is all stem, its dot being the first character.
    if (dot == std::string::npos || dot == 0) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

std::string shortenedTitle(const std::string& name, size_t limit, size_t head, size_t tail)
{
    const size_t length = utf8Length(name);
    if (length <= limit) {
        return name;
    }
    // The min keeps the unsigned start from wrapping: 30 characters with a tail of 8 start at 22,
    // a tail longer than the name at 0.
    return utf8Substring(name, 0, head) + "..." + utf8Substring(name, length - std::min(tail, length), tail);
}

std::string storedFileTitle(const std::vector<std::string>& names, int row, size_t limit, size_t head, size_t tail)
{
    if (row < 0 || static_cast<size_t>(row) >= names.size()) {
        return "[Unknown]";
    }
    return shortenedTitle(names[static_cast<size_t>(row)], limit, head, tail);
}
