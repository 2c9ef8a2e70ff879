#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// What became of the live history file a previous session left behind
// without closing it (killed, a power cut, a fault).
struct CrashedHistory {
    enum class Outcome {
        NothingToKeep, // no regular file, or a database read through that holds no recorded event
        Kept,          // moved into the capture folder
        Failed,        // it holds events but could not be moved; it is still in place
        Unchangeable,  // its folder takes no change (read-only): not opened, still in place
        Unreadable,    // it could not be read through (locked, damaged): still in place
    };
    Outcome outcome = Outcome::NothingToKeep;
    std::string capturePath;    // Kept: where the file went
    int64_t recordedEvents = 0; // sweeps, power traces and access-point lists in it
    int64_t lastEventMs = 0;
    std::string reason; // Failed, Unchangeable, Unreadable: why
};

// How long the launch waits for another program's lock on the file before it
// gives up reading it: long enough for a reader's query, short enough not to
// hold the window back for long.
inline constexpr std::chrono::milliseconds crashedHistoryBusyTimeout{5000};

// Keeps the recording of a session that ended without closing its live
// history: when the file at livePath (a regular file, never followed
// through a link) holds recorded events, its log is
// checkpointed into it and it is moved, with any log files left beside it,
// into captureFolder (which ends with "/") as a capture named by the local
// time of its last event ("2026-12-15_13-05-22.db", "_2" and so on added
// when that name is taken), where it opens like any capture. Only a file
// read through and found to hold no recorded event is left to be replaced:
// one that cannot be read (another program holds a lock on it past
// busyTimeout, or it is damaged) is Unreadable and stays where it is.
CrashedHistory keepCrashedHistory(const std::string& livePath, const std::string& captureFolder,
                                  std::chrono::milliseconds busyTimeout = crashedHistoryBusyTimeout);

// The name keepCrashedHistory gives a capture whose last event is at ms.
std::string crashedHistoryCaptureName(int64_t lastEventMs);
