/*
 * Keeps the pointer to the one application object and answers the program's platform queries. The
 * queries forward to appkit and adapt its answers: language codes are cut to two characters, and a
 * missing country becomes "--". The interval and script path set here are only stored; the run
 * loop reads the interval after each frame. Keep to one object at a time, since construction
 * overwrites the shared pointer and destruction clears it.
 */
#include "platform/Application.h"

#include "appkit/Bundle.h"
#include "appkit/Locale.h"
#include "appkit/SystemInfo.h"
#include "appkit/Workspace.h"
#include "base/AutoreleasePool.h"

#include <algorithm>
#include <cstdio>

namespace kite {

namespace {

Application* applicationInstance = nullptr;
char languageCodeBuffer[3] = {};

} // namespace

// Base destructors run last, so ~Application has already cleared the instance: whatever the pools
// release here sees a null getInstance().
ApplicationProtocol::~ApplicationProtocol()
{
    // Everything still parked in a pool goes before the process ends.
    AutoreleasePoolStack::destroyInstance();
}

Application::Application()
{
    applicationInstance = this;
}

Application::~Application()
{
    applicationInstance = nullptr;
}

Application* Application::getInstance()
{
    return applicationInstance;
}

void Application::setAnimationInterval(float interval)
{
    // Intervals under a millisecond become 0 (0.0005 s gives 0.5, then 0), and the pacer then does
    // not sleep at all.
    _animationInterval = static_cast<int64_t>(interval * 1000.0f);
}

Language Application::getCurrentLanguage()
{
    const std::string code = appkit::localeLanguageCode(appkit::preferredLocaleIdentifier());
    return utils::languageTypeFromCode(code.c_str());
}

const char* Application::getCurrentLanguageCode()
{
    const std::string code = appkit::localeLanguageCode(appkit::preferredLocaleIdentifier());
    // The buffer has room for two characters and the terminator: "eng" becomes "en", and an empty
    // code gives an empty string.
    const size_t length = std::min<size_t>(code.size(), 2);
    std::copy_n(code.begin(), length, languageCodeBuffer);
    languageCodeBuffer[length] = '\0';
    languageCodeBuffer[2] = '\0';
    return languageCodeBuffer;
}

std::string Application::getVersion()
{
    return appkit::bundleShortVersion();
}

bool Application::openURL(const std::string& url)
{
    return appkit::openURL(url);
}

// The unnamed parameter is the MIME type; it is not passed on, so the mail gets only the
// attachment's bytes and name.
bool Application::sendEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                            const char* attachment, size_t size, const std::string&, const std::string& attachmentName)
{
    return appkit::composeEmail(recipient, subject, body, attachment, size, attachmentName);
}

void Application::removeMailCopiesLeftBehind()
{
    appkit::removeMailCopiesLeftBehind();
}

std::string Application::getOSVersion()
{
    const appkit::OperatingSystemVersion version = appkit::operatingSystemVersion();
    char text[96];
    // Three 64-bit numbers of up to 20 characters, two dots and the terminator need 63 bytes, so
    // the text is not cut.
    const int length = std::snprintf(text, sizeof text, "%ld.%ld.%ld", version.major, version.minor, version.patch);
    return length > 0 ? std::string(text) : std::string("--");
}

std::string Application::getCountryCode()
{
    const std::string country = appkit::localeCountryCode(appkit::preferredLocaleIdentifier());
    return country.empty() ? std::string("--") : country;
}

void Application::setStartupScriptFilename(const std::string& path)
{
    _startupScriptFilename = path;
    std::replace(_startupScriptFilename.begin(), _startupScriptFilename.end(), '\\', '/');
}

} // namespace kite
