#pragma once

#include "base/LanguageCodes.h"

#include <string>

namespace kite {

// What the engine asks of the program that runs it, and the platform
// queries the program may make.
class ApplicationProtocol {
public:
    enum class Platform : int { WINDOWS = 0, LINUX = 1, MAC = 2 };

    virtual ~ApplicationProtocol();

    // The program launches here; false ends the run loop at once.
    virtual bool applicationDidFinishLaunching() = 0;
    // The window was minimised, or restored.
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    virtual void setAnimationInterval(float interval) = 0;
    // Called before any window exists, to set the view's context attributes.
    virtual void initContextAttributes() {}

    virtual Language getCurrentLanguage() = 0;
    // Two letters of the first preferred language, in a shared buffer that
    // every call overwrites.
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
    virtual bool sendEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                           const char* attachment, size_t attachmentSize, const std::string& mimeType,
                           const std::string& fileName) = 0;
    virtual std::string getOSVersion() = 0;
    virtual std::string getCountryCode() = 0;
};

} // namespace kite
