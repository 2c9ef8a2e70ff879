#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// The one rule for every file name a person types or the air supplies
// (captures, data logs, screenshots, reports): the name never leaves its
// folder and never replaces a file that is there.

// Outside text as one safe part of a file name, at most maxCharacters
// characters: invalid UTF-8 and controls become U+FFFD, path separators and
// the characters shells and other systems' file names reserve become "_",
// and so does a leading dot (a hidden file).
std::string safeFileNamePart(const std::string& text, size_t maxCharacters);

// The name with a leading dot (a hidden file) made "_": the rule of
// safeFileNamePart, which names a person types follow too.
std::string withoutLeadingDot(std::string name);

// True for a whole file name a person typed that stays in its folder: no
// '/' or '\\', not "." or "..", not empty, no NUL.
bool isTypedFileName(const std::string& name);

// The file name itself when the folder holds no such file, else the first
// free "stem<separator>2.ext", "stem<separator>3.ext", ... up to maxSuffix;
// none when every one is taken. Reports use "-", logs and captures "_".
inline constexpr int maxFileNameSuffix = 999;
std::optional<std::string> freeFileName(const std::string& folder, const std::string& fileName,
                                        std::string_view separator, int maxSuffix = maxFileNameSuffix);

// True when the name is longer than a file name may be on the file systems
// the folders live on (255 bytes, whatever the characters), so that a
// person hears the name is too long before anything is tried.
bool isFileNameTooLong(const std::string& name);

// Opens a new file for writing that must not exist yet (binary), for a file
// written on over time (a data log): made under a temporary name in its
// folder and moved to its own at once, so that an existing file or a link
// in its place is refused (errno EEXIST), never truncated or followed.
// Every such file holds survey data (network names, addresses), so it is
// made readable and writable by its owner only, whatever the umask. A file
// written whole goes through kite::writeNewFile instead, which gives the
// name only when it is complete. Null on failure, errno set.
std::FILE* createFileExclusively(const std::string& path);
