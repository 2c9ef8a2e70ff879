/*
 * Saves a time range of a history as a new capture file. saveRequest picks the source and the
 * range; checkSave turns the typed name into a path and refuses what cannot be saved; exportSave
 * then writes the file. The Outcome travels through both steps: checkSave sets saved to mean the
 * export may run, and exportSave changes it only when something goes wrong.
 */
#include "ui/menus/CaptureSave.h"

#include "history/HistoryDatabase.h"
#include "services/FailureReason.h"
#include "services/Localization.h"
#include "services/SafeFileNames.h"
#include "state/AppState.h"
#include "ui/menus/StoredFiles.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace capture_save {

namespace {

bool isLineBreakOrTab(char c) { return c == '\t' || c == '\n' || c == '\r'; }

} // namespace

std::string trimmedName(const std::string& typed)
{
    static constexpr const char* edges = "\t\n\r ";
    const size_t first = typed.find_first_not_of(edges);
    // A name of nothing but edge characters ends here; substr would throw on npos.
    if (first == std::string::npos) {
        return {};
    }
    std::string name = typed.substr(first, typed.find_last_not_of(edges) - first + 1);
    // Inner spaces stay while inner tabs and line breaks go: " my\trun 2 " becomes "myrun 2".
    std::erase_if(name, isLineBreakOrTab);
    return name;
}

std::string captureFileName(const std::string& name) { return hasExtension(name, "db") ? name : name + ".db"; }

std::string failureMessage(int error)
{
    return failureReason(error, localize("CAPTURE_MENU_SAVE_FAILED_NO_REASON_ALERT_MSG"));
}

SaveRequest saveRequest(const AppState& state, SavedRange range)
{
    const bool capture = state.captureReplayMode;
    // The request borrows this pointer: the state keeps ownership, so the history must outlive the
    // save.
    HistoryDatabase* source = capture ? state.captureHistory.get() : state.liveHistory.get();
    if (range == SavedRange::selection) {
        return {source, capture, state.selectionStart, state.selectionEnd};
    }
    return {source, capture, state.windowStart, state.windowEnd};
}

bool hasHistory(const HistoryDatabase* source) { return source && source->isOpen(); }

Outcome checkSave(HistoryDatabase* source, const std::string& folder, const std::string& typed)
{
    // Nothing to save, whatever the name.
    if (!hasHistory(source)) {
        return {Result::noHistory, {}, {}};
    }
    const std::string name = trimmedName(typed);
    if (name.empty()) {
        return {Result::emptyName, {}, {}};
    }
    // The extension is added before the checks, so the length test covers the complete file name.
    const std::string file = withoutLeadingDot(captureFileName(name));
    if (!isTypedFileName(file)) {
        return {Result::invalidName, {}, {}};
    }
    if (isFileNameTooLong(file)) {
        return {Result::nameTooLong, {}, {}};
    }
    Outcome outcome{Result::saved, file, folder + file};
    // Said before the source is looked at; the export itself never replaces
    // a file that takes the name meanwhile.
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as a taken
    // name.
    if (std::filesystem::exists(std::filesystem::symlink_status(outcome.path, error))) {
        outcome.result = Result::fileExists;
    }
    return outcome;
}

void exportSave(HistoryDatabase& source, Outcome& outcome, int64_t fromMs, int64_t toMs, HistoryWorkControl* control)
{
    if (!source.holdsRecordedEventsBetween(fromMs, toMs)) {
        outcome.result = Result::nothingRecorded;
        return;
    }
    // Cleared first, since a failure that sets no errno would otherwise report a stale reason from
    // an earlier call.
    errno = 0;
    if (!source.exportRange(outcome.path, fromMs, toMs, control)) {
        outcome.error = errno;
        outcome.result = errno == EEXIST ? Result::fileExists : Result::failed;
    }
}

Outcome saveRange(HistoryDatabase* source, const std::string& folder, const std::string& typed, int64_t fromMs,
                  int64_t toMs)
{
    Outcome outcome = checkSave(source, folder, typed);
    // The dereference below relies on this test: a null or closed source has already come back as
    // noHistory.
    if (outcome.result == Result::saved) {
        exportSave(*source, outcome, fromMs, toMs, nullptr);
    }
    return outcome;
}

} // namespace capture_save
