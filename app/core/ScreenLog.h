#pragma once

#include <cstdarg>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class ScreenLog;

// One line of the on-screen log.
class screenLogMessage {
public:
    screenLogMessage(ScreenLog* owner, int level, std::string text, int64_t timestamp);
    virtual ~screenLogMessage() = default;

    // Replaces the text under the owner's lock; the line is drawn anew.
    void setText(const std::string& text);

    ScreenLog* const owner;
    const int level;
    std::string text;
    int64_t timestamp; // ms since the epoch: logged or last changed
    bool dirty = true; // the text changed since the line was last drawn
};

// Short-lived log lines that any thread may add. The per-frame update on
// the main thread drops each line once its lifetime has passed and keeps
// at most the newest 101. The log registers that update with the
// director's scheduler, so it runs every frame; make and destroy the log on
// the main thread.
class ScreenLog {
public:
    static constexpr size_t formatBufferSize = 8192;
    static constexpr size_t maxLines = 101;
    static constexpr int updatePriority = 10000;

    ScreenLog();
    virtual ~ScreenLog();
    ScreenLog(const ScreenLog&) = delete;
    ScreenLog& operator=(const ScreenLog&) = delete;

    void setFontFile(const std::string& path);
    const std::string& getFontFile() const { return fontFile; }
    void setLevelMask(int mask);
    int getLevelMask() const;
    // Lifetime of a line in seconds.
    void setLifetime(float seconds);
    float getLifetimeMs() const;

    // Adds a line when format is not null and level shares a bit with the
    // mask; the text is cut to 8190 characters. The line stays owned by the
    // log and lives until the update drops it: callers may use the pointer
    // only with updateMessage, which checks that the line still exists.
    screenLogMessage* log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Replaces a line's text and restarts its lifetime, when the line is
    // still held.
    void updateMessage(screenLogMessage* message, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void clear();

    // The per-frame update: drops expired lines and those beyond the cap.
    virtual void update(float dt);
    // The same at a given time (ms since the epoch).
    void updateAt(int64_t nowMs);

    // The held lines, oldest first: count and a copy of their texts.
    size_t lineCount() const;
    std::list<std::string> lineTexts() const;

private:
    friend class screenLogMessage;

    // Formats into the shared buffer; callers hold the lock.
    std::string formatLocked(const char* format, va_list args);

    std::string fontFile;
    int levelMask = 0;
    float lifetimeMs = 5000.0f;
    std::list<std::unique_ptr<screenLogMessage>> messages;
    mutable std::recursive_mutex mutex;
    char formatBuffer[formatBufferSize] = {};
};
