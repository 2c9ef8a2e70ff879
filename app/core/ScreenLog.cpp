/*
 * Keeps short text lines in a list, newest at the back, and drops them by age and number on each
 * update. Adding, changing and reading lines share one mutex, which has to be recursive because
 * updateMessage calls setText while holding it. The format buffer is shared too, so formatting
 * happens under the same lock.
 */
#include "core/ScreenLog.h"

#include "core/Time.h"

#include "base/Director.h"
#include "base/Scheduler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

screenLogMessage::screenLogMessage(ScreenLog* owner, int level, std::string text, int64_t timestamp)
    : owner(owner), level(level), text(std::move(text)), timestamp(timestamp)
{
}

void screenLogMessage::setText(const std::string& newText)
{
    std::lock_guard lock(owner->mutex);
    text = newText;
    dirty = true;
}

ScreenLog::ScreenLog()
{
    kite::Director::getInstance()->getScheduler()->scheduleUpdate(this, updatePriority, false);
}

ScreenLog::~ScreenLog()
{
    kite::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    std::lock_guard lock(mutex);
    messages.clear();
}

void ScreenLog::setFontFile(const std::string& path)
{
    std::lock_guard lock(mutex);
    fontFile = path;
}

void ScreenLog::setLevelMask(int mask)
{
    std::lock_guard lock(mutex);
    levelMask = mask;
}

int ScreenLog::getLevelMask() const
{
    std::lock_guard lock(mutex);
    return levelMask;
}

void ScreenLog::setLifetime(float seconds)
{
    std::lock_guard lock(mutex);
    lifetimeMs = seconds * 1000.0f;
}

float ScreenLog::getLifetimeMs() const
{
    std::lock_guard lock(mutex);
    return lifetimeMs;
}

screenLogMessage* ScreenLog::log(int level, const char* format, ...)
{
    std::lock_guard lock(mutex);
    // The mask starts at 0, so nothing is logged until setLevelMask is called. With mask 6, level
    // 2 passes and level 1 gives null.
    if (!format || (level & levelMask) == 0)
        return nullptr;
    va_list args;
    va_start(args, format);
    std::string text = formatLocked(format, args);
    va_end(args);
    messages.push_back(std::make_unique<screenLogMessage>(this, level, std::move(text), currentTimeMillis()));
    return messages.back().get();
}

void ScreenLog::updateMessage(screenLogMessage* message, const char* format, ...)
{
    std::lock_guard lock(mutex);
    if (!format)
        return;
    // The pointer is only compared until it matches a held line, so a line already dropped is not
    // read through it.
    for (const auto& held : messages) {
        if (held.get() != message)
            continue;
        va_list args;
        va_start(args, format);
        message->setText(formatLocked(format, args));
        va_end(args);
        // The line keeps its place in the list, so a renewed old line can still fall to the cap.
        message->timestamp = currentTimeMillis();
        return;
    }
}

std::string ScreenLog::formatLocked(const char* format, va_list args)
{
    // vsnprintf returns the uncut length, 9000 for a text of 9000 characters, so n must be bounded
    // before it is used as a size.
    const int n = std::vsnprintf(formatBuffer, sizeof formatBuffer, format, args);
    if (n < 0)
        return {};
    // At most 8190 characters survive: the buffer keeps one spare byte.
    return std::string(formatBuffer, std::min<size_t>(static_cast<size_t>(n), formatBufferSize - 2));
}

void ScreenLog::clear()
{
    std::lock_guard lock(mutex);
    messages.clear();
}

void ScreenLog::update(float)
{
    updateAt(currentTimeMillis());
}

void ScreenLog::updateAt(int64_t nowMs)
{
    std::lock_guard lock(mutex);
    // k counts the lines already visited, newest first: of 103 fresh lines the two oldest, at k
    // 101 and 102, go.
    size_t k = 0;
    for (auto it = messages.end(); it != messages.begin(); ++k) {
        --it;
        // The times are subtracted as integers first, because a float cannot hold epoch
        // milliseconds exactly. erase returns the newer neighbour, from which the next --it
        // reaches the next older line.
        if (static_cast<float>(nowMs - (*it)->timestamp) > lifetimeMs || k >= maxLines)
            it = messages.erase(it);
    }
}

size_t ScreenLog::lineCount() const
{
    std::lock_guard lock(mutex);
    return messages.size();
}

std::list<std::string> ScreenLog::lineTexts() const
{
    std::lock_guard lock(mutex);
    std::list<std::string> texts;
    for (const auto& message : messages)
        texts.push_back(message->text);
    return texts;
}
