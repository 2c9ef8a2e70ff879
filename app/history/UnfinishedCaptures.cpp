/*
 * Creates, recognises and clears away the temporary files that captures are saved under. claim
 * builds a name from the prefix, a unique part and the suffix, and isUnfinishedName takes a name
 * apart by the same three constants, so a change to one of them changes both sides together.
 * removeLeftovers deletes the regular files whose names pass that test, so names made under older
 * constants would stay behind.
 */
#include "history/UnfinishedCaptures.h"

#include "history/HistoryFileRemoval.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace unfinishedCaptures {
namespace {

constexpr std::string_view prefix = ".capture-";
constexpr std::string_view suffix = ".unfinished";
constexpr size_t uniquePartLength = 6; // the XXXXXX mkstemps fills in

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

std::string claim(const std::string& folder)
{
    std::string pattern = folder + std::string(prefix) + std::string(uniquePartLength, 'X') + std::string(suffix);
    // mkstemps replaces the X's in place and needs the suffix length to find them. It also creates
    // the file, so closing the descriptor leaves an empty file that holds the name.
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    return pattern;
}

bool isUnfinishedName(const std::string& name)
{
    std::string_view rest(name);
    if (rest.substr(0, prefix.size()) != prefix) {
        return false;
    }
    rest.remove_prefix(prefix.size());
    const auto endsAt = [&rest](const std::string& end) {
        // The exact size keeps longer names out: after the prefix, "Ab12Cd.unfinished" has 17
        // characters, 6 + 11.
        return rest.size() == uniquePartLength + end.size() && endsWith(rest, end);
    };
    if (endsAt(std::string(suffix))) {
        return true;
    }
    for (const char* companion : sqliteCompanionSuffixes) {
        if (endsAt(std::string(suffix) + companion)) {
            return true;
        }
    }
    return false;
}

int removeLeftovers(const std::string& folder)
{
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (!directory) {
        return 0;
    }
    // Names are gathered first and removed after closedir, so the folder does not change while
    // readdir walks it.
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_type == DT_REG && isUnfinishedName(entry->d_name)) {
            leftovers.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    int removed = 0;
    for (const std::string& name : leftovers) {
        removed += std::remove((folder + name).c_str()) == 0 ? 1 : 0;
    }
    return removed;
}

} // namespace unfinishedCaptures
