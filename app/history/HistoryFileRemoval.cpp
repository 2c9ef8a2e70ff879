/*
 * Deletes a database with its companion files, or looks for those companions, by adding each
 * suffix to the path.
 */
#include "history/HistoryFileRemoval.h"

#include <sys/stat.h>

#include <cstdio>

void removeHistoryFile(const std::string& path)
{
    // Results are ignored, so a missing file stops nothing.
    std::remove(path.c_str());
    for (const char* suffix : sqliteCompanionSuffixes) {
        std::remove((path + suffix).c_str());
    }
}

bool historyCompanionsExist(const std::string& path)
{
    struct stat status {};
    for (const char* suffix : sqliteCompanionSuffixes) {
        if (::lstat((path + suffix).c_str(), &status) == 0) {
            return true;
        }
    }
    return false;
}
