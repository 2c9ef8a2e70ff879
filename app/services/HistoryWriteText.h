#pragma once

#include "history/HistoryDatabase.h"

#include <string>

// The on-screen line of the live history's write status, in the person's
// language: that recording fails and why (SQLite's reason in that language
// where it is one of the disk's, else SQLite's own words), or that it works
// again.
std::string historyWriteStatusLine(const HistoryWriteStatus& status);
