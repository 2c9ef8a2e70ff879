#include "ui/scene/main/ScreenLog.h"

#include "records/Time.h"
#include "records/Utf8.h"

#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace {

float visibleHeight() { return kite::Director::getInstance()->getVisibleSize().height; }

} // namespace

screenLogMessage::screenLogMessage(ScreenLog* owner, int level, std::string text, int64_t timestamp)
    : owner(owner), level(level), text(std::move(text)), timestamp(timestamp)
{}

void screenLogMessage::setText(const std::string& newText)
{
    std::lock_guard lock(owner->mutex);
    text = newText;
    dirty = true;
}

bool screenLogMessage::refreshLabel()
{
    const bool hadNone = label == nullptr;
    int madeRows = 1;
    kite::Label* made = owner->makeLabel(level, text, madeRows);
    if (!made) {
        return hadNone;
    }
    rows = madeRows;
    made->setPosition(hadNone ? ScreenLog::bottomLinePosition() : label->getPosition());
    if (!hadNone) {
        owner->dropLabel(*this);
    }
    owner->addChild(made);
    owner->restack = true;
    label = made;
    dirty = false;
    return hadNone;
}

ScreenLog::ScreenLog()
{
    kite::Director::getInstance()->getScheduler()->scheduleUpdate(this, updatePriority, false);
    // Never claims the touch: the tap that dismisses the kept lines also
    // reaches the views below.
    auto* taps = kite::EventListenerTouchOneByOne::create();
    taps->onTouchBegan = [this](kite::Touch*, kite::Event*) {
        dropKeptLines();
        return false;
    };
    getEventDispatcher()->addEventListenerForNode(taps, this);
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

std::string ScreenLog::getFontFile() const
{
    std::lock_guard lock(mutex);
    return fontFile;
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

void ScreenLog::attachToScene(kite::Scene* scene)
{
    retain(); // the old parent may hold the only reference
    if (getParent()) {
        removeFromParentAndCleanup(false);
    }
    scene->addChild(this, sceneZOrder);
    release();
}

screenLogMessage* ScreenLog::log(ScreenLogLevel logLevel, const char* format, ...)
{
    const int level = screenLogBit(logLevel);
    std::lock_guard lock(mutex);
    if (!format || (level & levelMask) == 0) {
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    std::string text = formatLocked(format, args);
    va_end(args);
    messages.push_back(std::make_unique<screenLogMessage>(this, level, std::move(text), 0));
    return messages.back().get();
}

bool ScreenLog::updateMessage(screenLogMessage* message, const char* format, ...)
{
    std::lock_guard lock(mutex);
    if (!format) {
        return false;
    }
    if (!heldLocked(message)) {
        return false;
    }
    va_list args;
    va_start(args, format);
    message->setText(formatLocked(format, args));
    va_end(args);
    // A line not drawn yet has its whole lifetime ahead of it anyway.
    message->timestamp = message->label ? monotonicMillis() : 0;
    return true;
}

void ScreenLog::keepUntilTap(screenLogMessage* message)
{
    std::lock_guard lock(mutex);
    if (screenLogMessage* held = heldLocked(message)) {
        held->keptUntilTap = true;
    }
}

void ScreenLog::withdrawMessage(screenLogMessage* message)
{
    std::lock_guard lock(mutex);
    if (screenLogMessage* held = heldLocked(message)) {
        held->withdrawn = true;
    }
}

void ScreenLog::dropKeptLines()
{
    std::lock_guard lock(mutex);
    for (auto it = messages.begin(); it != messages.end();) {
        if ((*it)->keptUntilTap) {
            dropLabel(**it);
            it = messages.erase(it);
        } else {
            ++it;
        }
    }
}

screenLogMessage* ScreenLog::heldLocked(const screenLogMessage* message) const
{
    for (const auto& held : messages) {
        if (held.get() == message) {
            return held.get();
        }
    }
    return nullptr;
}

bool ScreenLog::expiredLocked(const screenLogMessage& message, int64_t nowMs) const
{
    return message.withdrawn ||
           (message.label && !message.keptUntilTap && static_cast<float>(nowMs - message.timestamp) > lifetimeMs);
}

std::string ScreenLog::formatLocked(const char* format, va_list args)
{
    const int n = std::vsnprintf(formatBuffer, sizeof formatBuffer, format, args);
    if (n < 0) {
        return {};
    }
    // At most 8190 characters survive: the buffer keeps one spare byte.
    return std::string(formatBuffer, std::min<size_t>(static_cast<size_t>(n), formatBufferSize - 2));
}

kite::Color3B ScreenLog::colorForLevel(int level)
{
    switch (level) {
    case 4:
        return {255, 127, 32};
    case 8:
        return {32, 255, 32};
    case 16:
    case 32:
        return {255, 255, 255};
    default:
        return {255, 32, 32};
    }
}

float ScreenLog::lineHeight() { return visibleHeight() / 50.0f - 1.0f; }

namespace {

// Points kept clear at the window's left edge (stored as bits, for any thread).
std::atomic<uint32_t> leftInsetBits{0};

} // namespace

void ScreenLog::setLeftInset(float points) { leftInsetBits = std::bit_cast<uint32_t>(std::max(0.0f, points)); }

float ScreenLog::leftInset() { return std::bit_cast<float>(leftInsetBits.load()); }

kite::Vec2 ScreenLog::bottomLinePosition() { return kite::Vec2(lineMargin + leftInset(), 0.2f * visibleHeight()); }

kite::Label* ScreenLog::makeLabel(int level, const std::string& text, int& rows) const
{
    const float size = lineHeight();
    const bool ttf = !fontFile.empty() && kite::FileUtils::getInstance()->isFileExist(fontFile);
    const auto create = [&](const std::string& shown) {
        return ttf ? kite::Label::createWithTTF(shown, fontFile, size)
                   : kite::Label::createWithSystemFont(shown, fontFile, size);
    };
    kite::Label* label = create(text);
    rows = 1;
    if (!label) {
        return nullptr;
    }
    label->setAnchorPoint(kite::Vec2(0.0f, 0.0f));
    label->setColor(colorForLevel(level));
    // A line past the window's edge would be cut there: it wraps, and its
    // rows are counted from its height against that of one row. A text that
    // may be wider than the window (no glyph is wider than its font size)
    // wraps before it is first drawn: drawn on one row, a long list of files
    // at twice the density passes the widest texture a device takes, and
    // the line would not show at all.
    const float width = kite::Director::getInstance()->getVisibleSize().width - bottomLinePosition().x - lineMargin;
    if (width <= 0.0f) {
        return label;
    }
    const bool mayNotFit = static_cast<float>(utf8Length(text)) * size > width;
    if (mayNotFit || label->getContentSize().width > width) {
        label->setDimensions(width, 0.0f);
        const kite::Label* row = create("|");
        const float oneRow = row ? row->getContentSize().height : 0.0f;
        if (oneRow > 0.0f) {
            rows = std::max(1, static_cast<int>(std::lround(label->getContentSize().height / oneRow)));
        }
    }
    return label;
}

void ScreenLog::dropLabel(screenLogMessage& message)
{
    if (message.label) {
        removeChild(message.label, true);
        message.label = nullptr;
        restack = true;
    }
}

void ScreenLog::stackLinesLocked()
{
    restack = false;
    const kite::Vec2 bottom = bottomLinePosition();
    const float top = visibleHeight();
    float y = bottom.y;
    bool full = false;
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        kite::Label* label = (*it)->label;
        if (!label) {
            continue;
        }
        // Measured, not counted in rows of the font size: a row is taller
        // than its font, and rows so counted would lie over one another.
        const float height = label->getContentSize().height;
        label->setPosition(kite::Vec2(bottom.x, y));
        full = full || y + height > top;
        label->setVisible(!full);
        y += height;
    }
}

void ScreenLog::clear()
{
    std::lock_guard lock(mutex);
    for (const auto& message : messages) {
        dropLabel(*message);
    }
    messages.clear();
}

void ScreenLog::update(float) { updateAt(monotonicMillis()); }

void ScreenLog::updateAt(int64_t nowMs)
{
    std::lock_guard lock(mutex);
    for (const auto& message : messages) {
        if ((!message->label || message->dirty) && message->refreshLabel() && message->label) {
            message->timestamp = nowMs;
        }
    }
    size_t k = 0;
    for (auto it = messages.end(); it != messages.begin(); ++k) {
        --it;
        if (expiredLocked(**it, nowMs) || k >= maxLines) {
            dropLabel(**it);
            it = messages.erase(it);
        }
    }
    // A new line takes the bottom place and the ones before it climb by its
    // height; a changed line, wrapped anew, moves them by what it gained or
    // lost; a line that goes lets the ones before it down.
    if (restack) {
        stackLinesLocked();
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
    for (const auto& message : messages) {
        texts.push_back(message->text);
    }
    return texts;
}
