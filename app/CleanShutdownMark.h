#pragma once

#include <string>

// The mark a normal exit leaves in the live history's folder once the
// history is closed, and that every launch takes away: a launch that does not
// find it knows the previous session ended without closing its history
// (killed, a power cut, a fault) and may keep what that session recorded.
class CleanShutdownMark {
public:
    static constexpr const char* fileName = "clean-shutdown";

    // What a launch found where the mark belongs.
    struct Taken {
        enum class Outcome {
            Absent,      // the previous session did not end cleanly
            Removed,     // it ended cleanly, and the mark is gone
            Unremovable, // it ended cleanly, but the mark stays (a read-only folder): reason says why
            Obstructed,  // a folder stands at the mark's name and stays: reason says why
        };
        Outcome outcome = Outcome::Absent;
        std::string reason;

        bool endedCleanly() const { return outcome != Outcome::Absent; }
    };

    // folder ends with "/". With the folder's open descriptor the mark is
    // taken and left in that folder only, wherever it has gone since (a
    // folder removed takes no mark); without one, at the path.
    explicit CleanShutdownMark(const std::string& folder, int folderDescriptor = -1);

    const std::string& path() const { return path_; }

    // Removes the mark. One that stays would take this session's end for a
    // clean one, whatever happens to it.
    Taken takeAtLaunch() const;
    // Leaves the mark for the next launch; false when it cannot be written.
    // Whatever stands at its name (a link planted there, a file) is removed
    // first and never written through.
    bool leaveAtExit() const;

private:
    std::string path_;
    // What the calls are relative to, and the name there.
    int folder_;
    std::string name_;
};
