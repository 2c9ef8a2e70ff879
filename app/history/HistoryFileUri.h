#pragma once

#include "history/HistoryFileAccess.h"

#include <string>

// The SQLite URI naming path (made absolute), every character outside the
// unreserved set and '/' percent-escaped so that '?', '#' and '%' in a name
// stay part of it; a replay URI asks for a read-only, immutable open.
std::string historyFileUri(const std::string& path, HistoryFileAccess access);
