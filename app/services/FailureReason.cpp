/*
 * Turns an errno value into words for the screen. failureReason makes the shared choice between
 * disk-full advice, the caller's fallback and the system's words; the other messages settle their
 * own cases first, then return or wrap its result. The error comes in as an argument, so a later
 * change of errno does no harm.
 */
#include "services/FailureReason.h"

#include "services/Localization.h"

#include <cerrno>
#include <cstring>

namespace {

// The reasons file operations meet most, in the person's language; any
// other is said in the system's own words.
struct ReasonWords {
    int error;
    const char* key;
};
constexpr ReasonWords kReasonWords[] = {
    {EACCES, "SYSTEM_REASON_EACCES"},
    {EPERM, "SYSTEM_REASON_EPERM"},
    {EROFS, "SYSTEM_REASON_EROFS"},
    {ENOENT, "SYSTEM_REASON_ENOENT"},
    {ENOTDIR, "SYSTEM_REASON_ENOTDIR"},
    {EIO, "SYSTEM_REASON_EIO"},
    {ENAMETOOLONG, "SYSTEM_REASON_ENAMETOOLONG"},
};

std::string systemWords(int error)
{
    // For a listed error, strerror's text still stands in when the localisation file lacks the
    // key.
    for (const ReasonWords& words : kReasonWords) {
        if (words.error == error)
            return localizeOr(words.key, std::strerror(error));
    }
    return std::strerror(error);
}

} // namespace

std::string failureReason(int error, const std::string& withoutReason)
{
    if (error == ENOSPC || error == EDQUOT)
        return localize("SYSTEM_REASON_DISK_FULL_MSG");
    if (error == 0)
        return withoutReason;
    return LOCALIZE_FORMAT("SYSTEM_REASON_MSG", "%s", systemWords(error).c_str());
}

std::string renameFailureMessage(int error)
{
    if (error == EEXIST)
        return localize("DATALOG_RENAME_ERROR_ALERT_MSG");
    return failureReason(error, localize("DATALOG_RENAME_NO_REASON_ALERT_MSG"));
}

std::string screenshotFailureMessage(const std::string& folder, int error)
{
    // Formatted before it is passed on, so a percent sign in the folder name is plain argument
    // text below, not a conversion.
    const std::string notSaved =
        LOCALIZE_FORMAT_OR("SETTINGS_SCREENSHOT_FAILED_MSG", "The screenshot could not be saved in %s", folder.c_str());
    if (error == 0)
        return notSaved;
    return LOCALIZE_FORMAT("SETTINGS_SCREENSHOT_FAILED_REASON_MSG", "%s%s", notSaved.c_str(),
                           failureReason(error, {}).c_str());
}

std::string reportFailureMessage(int error)
{
    if (error == 0)
        return localize("SITE_EVALUATION_FAIL_NO_REASON_ALERT_MSG");
    // Zero has returned above, so the empty withoutReason is never used.
    return LOCALIZE_FORMAT("SITE_EVALUATION_FAIL_ALERT_MSG", "%s", failureReason(error, {}).c_str());
}

std::string emailFailureMessage(int error)
{
    if (error == 0)
        return localize("EMAIL_FAIL_ALERT_MSG");
    return LOCALIZE_FORMAT("EMAIL_FAIL_COPY_ALERT_MSG", "%s", failureReason(error, {}).c_str());
}
