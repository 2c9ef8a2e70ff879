#pragma once

#include "2d/Layer.h"
#include "records/ScreenLogLevel.h"

#include <cstdarg>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace kite {
class Label;
class Scene;
} // namespace kite

class ScreenLog;

// One line of the on-screen log.
class screenLogMessage {
public:
    screenLogMessage(ScreenLog* owner, int level, std::string text, int64_t timestamp);
    // The label is the log's child and stays with the log.
    virtual ~screenLogMessage() = default;

    // Replaces the text under the owner's lock; the line is drawn anew.
    void setText(const std::string& text);
    // Main thread, owner's lock held: makes the line's label (a first one at
    // the bottom line, a new one in the old one's place until the lines are
    // stacked again), wrapped to the visible width, and reports whether the
    // line had none before. When no
    // label can be made the line keeps what it had and stays dirty, so the
    // next update tries again.
    bool refreshLabel();

    ScreenLog* const owner;
    const int level;
    std::string text;
    // Monotonic ms: first drawn (its label made) or last changed since; 0
    // while not yet drawn, so a line logged long before the window first
    // draws still has its whole lifetime on screen.
    int64_t timestamp;
    kite::Label* label = nullptr;
    bool keptUntilTap = false; // outlives its lifetime until the next tap
    bool withdrawn = false;    // dropped by the next update, drawn or not
    int rows = 1;              // the label's rows once wrapped
    bool dirty = true;         // the text changed since the label was made
};

// A transparent layer of short-lived log lines that any thread may add.
// Its per-frame update, registered with the director's scheduler and run
// whether or not the layer is in a scene, turns new lines into labels on
// the main thread, stacks them upwards from a fifth of the visible height,
// each line on the one after it by its label's own height, wraps each to
// the visible width (a line wrapped to more rows takes their room in the
// stack), hides a line that would reach above the window until the lines
// below it have gone, colours them by level, and drops each line once its
// lifetime has passed since it was first drawn (a line kept until a tap
// stays until one) or more than 101 are held. A tap anywhere the menus do
// not take drops the kept lines and goes on to the views below. Lines are seen only once attachToScene has
// put the layer into the running scene. Make and release the log on the
// main thread.
class ScreenLog : public kite::Layer {
public:
    static constexpr size_t formatBufferSize = 8192;
    static constexpr size_t maxLines = 101;
    static constexpr int updatePriority = 10000;
    // Above the scene's views, tables and watermark, below its menu bar
    // and menus.
    static constexpr int sceneZOrder = 68;

    ScreenLog();
    ScreenLog(const ScreenLog&) = delete;
    ScreenLog& operator=(const ScreenLog&) = delete;

    // Lines are drawn with this TrueType file when it exists, else with the
    // system font of this name (empty: the default font).
    void setFontFile(const std::string& path);
    std::string getFontFile() const;
    void setLevelMask(int mask);
    int getLevelMask() const;
    // Lifetime of a line in seconds.
    void setLifetime(float seconds);
    float getLifetimeMs() const;

    // Moves the layer into the scene at sceneZOrder.
    void attachToScene(kite::Scene* scene);

    // Adds a line when format is not null and level shares a bit with the
    // mask; the text is cut to 8190 characters. The line stays owned by the
    // log and lives until the update drops it: callers may use the pointer
    // only with updateMessage, which checks that the line still exists.
    screenLogMessage* log(ScreenLogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Replaces a line's text and restarts its lifetime, when the line is
    // still held; whether it was (false for a null format, which changes
    // nothing), so that a caller whose line has run out its time logs anew.
    bool updateMessage(screenLogMessage* message, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Keeps a line past its lifetime until the next tap, when it is still
    // held: what a person must read whenever the window shows it.
    void keepUntilTap(screenLogMessage* message);
    // Drops a line at the next update, when it is still held: what it said
    // no longer holds. Any thread.
    void withdrawMessage(screenLogMessage* message);
    // What a tap does: drops the lines kept until one.
    void dropKeptLines();
    // Drops every line with its label.
    void clear();

    // The per-frame update: labels for new and changed lines, then the
    // expiry and the cap.
    void update(float dt) override;
    // The same at a given time of the monotonic clock (monotonicMillis).
    void updateAt(int64_t nowMs);

    // The held lines, oldest first: count and a copy of their texts.
    size_t lineCount() const;
    std::list<std::string> lineTexts() const;

    // The colour of a level's lines.
    static kite::Color3B colorForLevel(int level);
    // Font size and line spacing, from the director's visible height.
    static float lineHeight();
    // Where a new line's label sits: lineMargin from the window's left
    // edge, past the inset the scene keeps clear there (the waterfall's
    // time labels), at a fifth of the visible height.
    static kite::Vec2 bottomLinePosition();
    static constexpr float lineMargin = 2.0f;
    // Set by the scene as it lays its views out; lines made afterwards
    // start past it. Any thread.
    static void setLeftInset(float points);
    static float leftInset();

protected:
    ~ScreenLog() override;

private:
    friend class screenLogMessage;

    // Formats into the shared buffer; callers hold the lock.
    std::string formatLocked(const char* format, va_list args);
    // A label for a line's text, not yet placed, and the rows it takes once
    // wrapped; null when none can be made.
    kite::Label* makeLabel(int level, const std::string& text, int& rows) const;
    // Takes a line's label off the layer.
    void dropLabel(screenLogMessage& message);
    // Lays the labels one on another upwards from the bottom line, the
    // newest lowest, and hides those that would reach above the window;
    // callers hold the lock.
    void stackLinesLocked();
    // The held line at message, or null; callers hold the lock.
    screenLogMessage* heldLocked(const screenLogMessage* message) const;
    // Whether a line is due to go at nowMs; callers hold the lock.
    bool expiredLocked(const screenLogMessage& message, int64_t nowMs) const;

    std::string fontFile;
    int levelMask = 0;
    float lifetimeMs = 5000.0f;
    std::list<std::unique_ptr<screenLogMessage>> messages;
    // A label was made or dropped since the lines were last stacked.
    bool restack = false;
    mutable std::recursive_mutex mutex;
    char formatBuffer[formatBufferSize] = {};
};
