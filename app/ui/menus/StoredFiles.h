#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The stored-file pickers' common ground: the regular files of the data
// folder, an extension test and the shortening of long names for a wheel row.

// The names of the folder's regular files in the order the listing gives
// them; empty (errno set) when the folder cannot be opened.
std::vector<std::string> listRegularFiles(const std::string& folder);

// True when the part of name after its last '.', in lower case, is exactly
// extension (given in lower case); false for a name without a '.'.
bool hasExtension(const std::string& name, std::string_view extension);

// A file name cut before its extension: the extension is the part from the
// last '.' on, empty when the name has no '.' past its first character.
struct FileNameParts {
    std::string stem;
    std::string extension;
};
FileNameParts splitExtension(const std::string& name);

// The name as a row title: whole while it has at most limit UTF-8
// characters, else its first head characters, "..." and its last tail.
std::string shortenedTitle(const std::string& name, size_t limit, size_t head, size_t tail);

// "[Unknown]" past the list, else the shortened name.
std::string storedFileTitle(const std::vector<std::string>& names, int row, size_t limit, size_t head, size_t tail);
