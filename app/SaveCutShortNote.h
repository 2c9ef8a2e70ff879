#pragma once

#include <cstddef>
#include <optional>
#include <string>

// A save of a capture that the program's end cut short, said again at the
// next start: a note in the live history's folder naming the capture. It is
// left before the end waits for the save and taken away once the save is
// done, so that a save that never finished is said even when the program is
// killed during the wait.
class SaveCutShortNote {
public:
    static constexpr const char* fileName = "capture-save-cut-short";
    // The longest note read back: a capture's name and a line end.
    static constexpr size_t maxBytes = 1024;

    // folder ends with "/". With the folder's open descriptor the note is
    // left and taken in that folder only, wherever it has gone since;
    // without one, at the path.
    explicit SaveCutShortNote(const std::string& folder, int folderDescriptor = -1);

    // Leaves the note for captureName (a capture file's name); false when
    // it cannot be written. Whatever stands at its name is removed first and
    // never written through.
    bool leave(const std::string& captureName) const;
    // Takes the note away: the save it spoke of is done.
    void remove() const;
    // At a launch: the capture's name the note held, the note removed; none
    // when there was no note. A note that does not hold one capture name
    // (written by something else, damaged) is removed all the same, and
    // gives none.
    std::optional<std::string> takeAtLaunch() const;

private:
    int folder_;
    std::string name_;
};
