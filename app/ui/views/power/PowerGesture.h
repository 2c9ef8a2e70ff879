#pragma once

#include "base/Size.h"
#include "base/Vec2.h"

#include <array>
#include <cstddef>

class AppState;
class ViewHost;

enum class PowerDragMode { None = 0, Pinch = 1, GroundMarker = 2, TriggerLevel = 3, TriggerPosition = 4 };

// What lies under a touch that begins alone on the power view.
struct PowerTouchTargets {
    std::array<bool, 2> groundMarker{}; // by channel: 0 live, 1 reference
    bool triggerBubble = false;
    bool cursor = false; // a cursor of the cursors layer catches it
};

// The gestures of the power view and what they change: a ground marker
// drag moves its channel's offset, the trigger bubble drag the trigger
// level, any other drag the trigger position, and a pinch steps the time
// and amplitude scales. Finished changes are sent through the host; while
// the instrument holds its trace the settings preview shows them early.
// The touch layer keeps the touches and hands in their positions in its
// own points; the plot is its content size.
class PowerGesture {
public:
    explicit PowerGesture(AppState& state) : state_(state) {}

    // A touch went down; touches counts it.
    void begin(size_t touches, const PowerTouchTargets& targets, ViewHost* host);
    // Two fingers moved: a and b now, a0 and b0 before.
    void pinch(kite::Vec2 a, kite::Vec2 a0, kite::Vec2 b, kite::Vec2 b0, ViewHost* host);
    // One finger moved by delta over a plot of the given size;
    // markerHeight is the dragged ground marker's height.
    void drag(kite::Vec2 delta, kite::Size plot, float markerHeight);
    // A touch lifted; remaining counts those still down.
    void end(size_t remaining, ViewHost* host);
    // A touch was cancelled: nothing is applied or sent.
    void cancel(size_t remaining);
    // The preview after a move with this many touches down.
    void updatePreview(size_t touches);

    PowerDragMode mode() const { return mode_; }
    float dragTriggerLevel() const { return dragTriggerLevel_; }
    float dragTriggerPosition() const { return dragTriggerPosition_; }
    kite::Vec2 pinchTravel() const { return pinchTravel_; }

    // Channel offsets in points over a plot of the given height; the state
    // keeps them in dB.
    float offsetPoints(int channel, float plotHeight) const;
    void setOffsetPoints(int channel, float points, float plotHeight);

private:
    bool isHeld() const;
    void activatePreview();
    void setTouchActive(bool on);
    void refreshPopover(ViewHost* host, int startTime, int startAmplitude);
    float levelSpan() const;

    AppState& state_;
    PowerDragMode mode_ = PowerDragMode::None;
    kite::Vec2 pinchTravel_;
    float dragTriggerLevel_ = 0.0f;
    float dragTriggerPosition_ = 0.0f;
};

// Seconds across the power plot: ten divisions of the time scale, 1 when
// the scale is 0.
float powerPlotSeconds(const AppState& state);
