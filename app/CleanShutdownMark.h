#pragma once

#include <string>

// The mark a normal exit leaves in the live history's folder once the
// history is closed, and that every launch takes away: a launch that does not
// find it knows the previous session ended without closing its history
// (killed, a power cut, a fault) and may keep what that session recorded.
class CleanShutdownMark {
public:
    static constexpr const char* fileName = "clean-shutdown";

    // folder ends with "/".
    explicit CleanShutdownMark(const std::string& folder) : path_(folder + fileName) {}

    // Removes the mark; true when the previous session left it, whether or
    // not it could be removed. removalFailure says why a mark that is there
    // could not be removed (a read-only folder), empty otherwise: the mark
    // then stays, and would take this session's end for a clean one.
    bool takeAtLaunch(std::string& removalFailure) const;
    // Leaves the mark for the next launch; false when it cannot be written.
    bool leaveAtExit() const;

private:
    std::string path_;
};
