#pragma once

#include <string>

// What became of a history file moved to another name to be kept there.
enum class HistoryFileMove {
    // Under its new name with every event; a new, reset file is open at its
    // old path.
    moved,
    // Under its new name with every event, but no new file could be made at
    // its old path: the handle is closed (lastOpenError says why).
    movedWithoutNewFile,
    // Nothing moved (errno says why): the file is open as it was, or closed
    // when it could not be opened again (logged).
    refused,
};

// Why the file at path cannot take the name destination by a rename, as an
// errno value, 0 when it can: the destination's folder is missing or takes
// no new file, the name is taken (EEXIST, a dangling link included) or the
// folder is on another file system (EXDEV). Looked at before the file is
// closed, so that a move refused costs nothing.
int historyMoveRefusal(const std::string& path, const std::string& destination);
