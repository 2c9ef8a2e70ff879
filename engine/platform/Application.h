#pragma once

#include "platform/ApplicationPacing.h"
#include "platform/ApplicationProtocol.h"

#include <cstdint>
#include <string>

namespace kite {

// The platform application: a process-wide singleton whose object is the
// program's own delegate, derived from this class. run() owns the main
// thread: it launches the program and paces the director's frames at the
// animation interval until the window closes.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    // The delegate, null before it is constructed or after it is destroyed.
    static Application* getInstance();

    // 0 after the window closed, 1 when the launch failed.
    int run();
    // How long run() may wait for a window event while the director draws
    // nothing (a minimised window): what a close request waits at most.
    static constexpr double undrawnWaitSeconds = 0.25;
    // Asks run() to end as a closed window does, after the frame under way;
    // the run that ends takes the request back. Safe from any thread and
    // from a signal handler.
    static void requestClose();
    static bool isCloseRequested();

    // The status the process ends with when its display went away (the X
    // server ended or the connection to it broke).
    static constexpr int displayLostExitStatus = 4;
    // What runs, once, when the display goes away: on the thread whose
    // windowing call found it, which never returns there. The windowing
    // library would end the process with exit(), running the static
    // destructors under threads still at work; instead the handler stops
    // what must stop (it must not draw or touch the window), and the
    // process then ends at once with displayLostExitStatus, no destructor
    // run. displayName names the display that went.
    using DisplayLostHandler = void (*)(const char* displayName);
    static void setDisplayLostHandler(DisplayLostHandler handler);
    static DisplayLostHandler displayLostHandler();

    // Stored in whole milliseconds, truncated: 1/60 s is 16 ms.
    void setAnimationInterval(float interval) override;
    int64_t getAnimationIntervalMilliseconds() const { return _animationInterval; }

    Language getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override { return Platform::MAC; }
    std::string getVersion() override;
    bool openURL(const std::string& url) override;
    // Through the desktop's mail program (xdg-email); false when none
    // answers, and callers show their own failure.
    bool sendEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                   const char* attachment, size_t attachmentSize, const std::string& mimeType,
                   const std::string& fileName) override;
    // Removes the copies an earlier session made for the mail program
    // (they hold survey data and the mail program has read them by now).
    static void removeMailCopiesLeftBehind();
    std::string getOSVersion() override;
    std::string getCountryCode() override;

    // Backslashes become "/".
    void setStartupScriptFilename(const std::string& path);
    const std::string& getStartupScriptFilename() const { return _startupScriptFilename; }

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

protected:
    // The run loop's clock and sleep; tests pace with their own.
    void setFramePacer(const FramePacer& pacer) { _pacer = pacer; }

private:
    int64_t _animationInterval = 16;
    std::string _startupScriptFilename;
    FramePacer _pacer;
};

} // namespace kite
