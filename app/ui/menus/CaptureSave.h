#pragma once

#include <cstdint>
#include <string>

class AppState;
class HistoryDatabase;
struct HistoryWorkControl;

// Saving a range of the history as a new capture file under a typed name.
namespace capture_save {

// The typed name without leading and trailing tabs, line feeds, carriage
// returns and spaces, and without the tabs and line breaks inside it.
std::string trimmedName(const std::string& typed);

// The capture's file name: the name as it is when it ends in ".db" (any
// case), else with ".db" appended. saveRange makes a leading dot "_", as
// for every name a person types.
std::string captureFileName(const std::string& name);

// nothingRecorded: the range holds no sweep, power trace or network list
// (an instrument that streamed nothing), so no capture is made: a replay
// could only say it is empty.
enum class Result { noHistory, emptyName, invalidName, nameTooLong, fileExists, failed, nothingRecorded, saved };

struct Outcome {
    Result result;
    // The capture's file name and its path in the folder (set from the
    // file-exists check on).
    std::string fileName;
    std::string path;
    // The system's reason (errno) for a failed save, 0 when none was given.
    int error = 0;
};

// The save alert's message for a failed save: the free disk space only for
// a full disk or quota, else the system's own reason.
std::string failureMessage(int error);

// What a save from the history menu hands to the export: the history the
// views show (the replayed capture in replay mode, else the live history)
// and the ends of the range: the window's for Save Capture, the marked
// range's for Save Selection. The save's benchmark takes its arguments
// from here too, so that it measures the road the program takes.
struct SaveRequest {
    HistoryDatabase* source = nullptr;
    bool sourceIsCapture = false;
    int64_t fromMs = -1;
    int64_t toMs = -1;
};
enum class SavedRange { window, selection };
SaveRequest saveRequest(const AppState& state, SavedRange range);

// Whether source holds anything to save: false for a session that records
// no history, which hears so before it is asked for a name.
bool hasHistory(const HistoryDatabase* source);

// Writes the events of [fromMs, toMs] of source into a new file of folder
// (which ends with '/'); noHistory, before the name is looked at, when source
// is not open (a session that records no history). A name longer than a file
// name may be is refused before anything is tried. The export writes the
// capture under a temporary name and gives it the name only when complete,
// never over an existing file; a failed or killed save leaves nothing under
// the name.
Outcome saveRange(HistoryDatabase* source, const std::string& folder, const std::string& typed, int64_t fromMs,
                  int64_t toMs);

// saveRange in two steps, for a save that runs off the main thread: the
// checks of the source and the name, quick (saved: the export may run),
// then the export itself, which sets the outcome's result and may be
// cancelled through control.
Outcome checkSave(HistoryDatabase* source, const std::string& folder, const std::string& typed);
void exportSave(HistoryDatabase& source, Outcome& outcome, int64_t fromMs, int64_t toMs, HistoryWorkControl* control);

} // namespace capture_save
