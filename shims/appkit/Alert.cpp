/*
 * Prints alerts to standard error, turning null into an empty string for %s.
 */
#include "appkit/Alert.h"

#include <cstdio>

namespace appkit {

void showWarningAlert(const char* message, const char* title)
{
    std::fprintf(stderr, "%s: %s\n", title ? title : "", message ? message : "");
}

} // namespace appkit
