#pragma once

#include <string>

// The words of a failed file operation, in the person's language, from the
// system's reason (an errno value, 0 when the system gave none). A guess at
// the cause is said only where the system named that cause.

// The reason alone: the advice to free space for a full disk or quota,
// withoutReason for 0, else the system's own words ("The system says: …").
std::string failureReason(int error, const std::string& withoutReason);

// Manage Files' rename alert: the name taken only for EEXIST.
std::string renameFailureMessage(int error);

// The screen-log line of a screenshot not written in folder.
std::string screenshotFailureMessage(const std::string& folder, int error);

// The site report's alert when its PDF could not be written (0: the
// report could not be composed).
std::string reportFailureMessage(int error);

// The e-mail alert: no mail account only when no mail program took the
// message (0), else why the copy handed to it could not be made.
std::string emailFailureMessage(int error);
