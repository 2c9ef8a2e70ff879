#include "history/HistoryFileRemoval.h"

#include <cstdio>

void removeHistoryFile(const std::string& path)
{
    std::remove(path.c_str());
    for (const char* suffix : sqliteCompanionSuffixes) {
        std::remove((path + suffix).c_str());
    }
}
