#include "history/HistoryFileRemoval.h"

#include <cstdio>

void removeHistoryFile(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::remove((path + suffix).c_str());
    }
}
