/*
 * Turns touches on the power plot into changes of the shared state. begin chooses mode_, which
 * decides what drag, pinch, updatePreview and end do until the last finger lifts. Marker offsets
 * and scale indices change in the state at once, while trigger level and position gather in drag
 * fields that end stores. While the trace is held, updatePreview copies the running values into
 * the preview; end then asks the host to apply the settings.
 */
#include "ui/views/power/PowerGesture.h"

#include "records/Format.h"
#include "state/AppState.h"
#include "ui/views/common/ViewHost.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Finger travel, in points per axis, that steps a scale once.
constexpr float pinchStep = 100.0f;

float travel(kite::Vec2 a, kite::Vec2 a0, float kite::Vec2::*axis) { return std::fabs(a.*axis - a0.*axis); }

// Needs a count of at least 1, since 0 would put the upper bound below the lower one; callers test
// this first.
unsigned clampedIndex(int32_t index, size_t count)
{
    return static_cast<unsigned>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(count) - 1));
}

} // namespace

float powerPlotSeconds(const AppState& state)
{
    // The plot spans ten time scale units, so a scale of 0.002 gives 0.02 seconds. A zero scale
    // counts as 1 second, which keeps a position drag moving.
    const float seconds = state.powerTimeScale() * 10.0f;
    return seconds == 0.0f ? 1.0f : seconds;
}

float PowerGesture::levelSpan() const
{
    return state_.hardware.powerRange.maximum - state_.hardware.powerRange.minimum;
}

// The inverse of setOffsetPoints. With a span of 100 on a plot 400 points high, an offset of 25 is
// 100 points; an unknown channel or an empty span gives 0.
float PowerGesture::offsetPoints(int channel, float plotHeight) const
{
    if (channel != 0 && channel != 1)
        return 0.0f;
    const PowerChannel& c = channel == 0 ? state_.liveChannel : state_.referenceChannel;
    const float span = levelSpan();
    return span == 0.0f ? 0.0f : c.settings.offset * plotHeight / span;
}

void PowerGesture::setOffsetPoints(int channel, float points, float plotHeight)
{
    if ((channel != 0 && channel != 1) || plotHeight == 0.0f)
        return;
    PowerChannel& c = channel == 0 ? state_.liveChannel : state_.referenceChannel;
    c.settings.offset = points * levelSpan() / plotHeight;
}

bool PowerGesture::isHeld() const { return isPausedOrCaptured(state_.runState); }

void PowerGesture::setTouchActive(bool on) { state_.touchActive = on; }

void PowerGesture::activatePreview()
{
    PowerSettingsPreview& preview = state_.powerPreview;
    // Keeps the start values of a running preview; repeated calls from updatePreview would
    // otherwise move them along with the gesture.
    if (preview.active)
        return;
    const PowerSettings& settings = state_.powerSettings;
    preview.startTriggerPosition = preview.newTriggerPosition = settings.triggerPosition;
    preview.startTimeScaleIndex = preview.newTimeScaleIndex = settings.timeScaleIndex;
    preview.startAmplitudeScaleIndex = preview.newAmplitudeScaleIndex = settings.amplitudeScaleIndex;
    preview.active = true;
}

void PowerGesture::begin(size_t touches, const PowerTouchTargets& targets, ViewHost*)
{
    const bool connected = state_.deviceConnected;
    const bool rolling = state_.isRollingPowerMode();
    PowerSettings& settings = state_.powerSettings;
    // Two touches without a device match neither branch and leave mode_ as it was.
    if (touches == 2 && connected) {
        mode_ = PowerDragMode::Pinch;
        pinchTravel_ = {};
        setTouchActive(true);
    } else if (touches == 1) {
        const int cursor = settings.selectedChannel;
        // The selected channel's marker is tried first, so it keeps the selection where both
        // markers are touched.
        bool hit = (cursor == 0 || cursor == 1) && targets.groundMarker[static_cast<size_t>(cursor)];
        if (!hit) {
            if (state_.liveChannel.settings.visible && targets.groundMarker[0])
                settings.selectedChannel = 0, hit = true;
            if (state_.referenceChannel.settings.visible && targets.groundMarker[1])
                settings.selectedChannel = 1, hit = true;
        }
        // The trigger bubble outranks a marker under the same finger, although the marker test
        // above may already have changed the selected channel.
        if (connected && !rolling && settings.triggerPower == TriggerSource::power && targets.triggerBubble) {
            dragTriggerLevel_ = settings.analogLevel;
            mode_ = PowerDragMode::TriggerLevel;
            setTouchActive(true);
        } else if (hit) {
            mode_ = PowerDragMode::GroundMarker;
            setTouchActive(true);
        } else if (targets.cursor) {
            // The cursors layer drags the cursor.
            setTouchActive(mode_ != PowerDragMode::None);
        } else if (connected && (isHeld() || !rolling)) {
            dragTriggerPosition_ = settings.triggerPosition;
            mode_ = PowerDragMode::TriggerPosition;
            setTouchActive(true);
        } else {
            mode_ = PowerDragMode::None;
            setTouchActive(false);
        }
    }
    // A preview is needed only while the trace is held, as no new trace then shows the change.
    if (isHeld() && touches <= 2 && mode_ != PowerDragMode::None) {
        activatePreview();
        if (!connected)
            state_.powerPreview.active = false;
    }
}

void PowerGesture::pinch(kite::Vec2 a, kite::Vec2 a0, kite::Vec2 b, kite::Vec2 b0, ViewHost* host)
{
    if (mode_ != PowerDragMode::Pinch)
        return;
    const bool spreading = (b - a).lengthSquared() > (b0 - a0).lengthSquared();
    // Sums both fingers' movement regardless of direction, so two fingers moving 50 points each
    // reach one step. The direction of the step comes from spreading alone.
    pinchTravel_.x += travel(a, a0, &kite::Vec2::x) + travel(b, b0, &kite::Vec2::x);
    pinchTravel_.y += travel(a, a0, &kite::Vec2::y) + travel(b, b0, &kite::Vec2::y);
    const int startTime = state_.powerSettings.timeScaleIndex;
    const int startAmplitude = state_.powerSettings.amplitudeScaleIndex;
    bool changed = false;
    if (pinchTravel_.x >= pinchStep) {
        changed |= spreading ? state_.increasePowerTimeScaleIndex() : state_.decreasePowerTimeScaleIndex();
        // Travel beyond the step is discarded: 130 points give one step and start again from 0,
        // not 30.
        pinchTravel_.x = 0.0f;
    }
    if (pinchTravel_.y >= pinchStep) {
        changed |= spreading ? state_.increasePowerAmplitudeScaleIndex() : state_.decreasePowerAmplitudeScaleIndex();
        pinchTravel_.y = 0.0f;
    }
    // The indices from before the step are passed on, so that the popover can mark where the
    // gesture began.
    if (changed)
        refreshPopover(host, startTime, startAmplitude);
}

void PowerGesture::refreshPopover(ViewHost* host, int startTime, int startAmplitude)
{
    ScalingPopoverLayer* popover = host ? host->scalingPopover() : nullptr;
    if (!popover)
        return;
    const HardwareInfo& hardware = state_.hardware;
    const PowerSettings& settings = state_.powerSettings;
    popover->setTimeSteps(true);
    popover->setAmplitudeSteps(true);
    const size_t amplitudes = hardware.powerAmplitudeScales.size();
    const size_t times = hardware.powerTimeScales.size();
    // With fewer than two scales there is nothing to step through; a count of 0 hides that half of
    // the popover.
    if (amplitudes >= 2) {
        popover->setAmplitudeCount(static_cast<unsigned>(amplitudes));
        popover->setAmplitudeIndex(clampedIndex(settings.amplitudeScaleIndex, amplitudes));
        popover->setAmplitudeText("A: " + formatWithSIPrefix(0, state_.powerAmplitudeScale()) + "dBm");
    } else {
        popover->setAmplitudeCount(0);
        popover->setAmplitudeText("");
    }
    if (times >= 2) {
        popover->setTimeCount(static_cast<unsigned>(times));
        popover->setTimeIndex(clampedIndex(settings.timeScaleIndex, times));
        popover->setTimeText("T: " + formatWithSIPrefix(0, state_.powerTimeScale()) + "s");
    } else {
        popover->setTimeCount(0);
        popover->setTimeText("");
    }
    // Later steps of a gesture find the popover visible and keep its first start indices. show()
    // only sets a flag, so the opacity is still 0 here until the popover's next visit.
    if (!popover->isOnScreen()) {
        popover->setTimeStartIndex(times ? clampedIndex(startTime, times) : 0);
        popover->setAmplitudeStartIndex(amplitudes ? clampedIndex(startAmplitude, amplitudes) : 0);
    }
    popover->show();
}

void PowerGesture::drag(kite::Vec2 delta, kite::Size plot, float markerHeight)
{
    switch (mode_) {
    case PowerDragMode::GroundMarker: {
        const int channel = state_.powerSettings.selectedChannel;
        float y = offsetPoints(channel, plot.height) + delta.y;
        // Keeps the offset between 0 and half a marker below the top: 0 to 390 for a plot of 400
        // and a marker of 20.
        const float top = plot.height - markerHeight / 2.0f;
        if (y > top)
            y = top;
        else if (y < 0.0f)
            y = 0.0f;
        setOffsetPoints(channel, y, plot.height);
        break;
    }
    case PowerDragMode::TriggerLevel: {
        const float k = levelSpan() / plot.height;
        // A plot height of zero makes the factor infinite or not a number, and the level then
        // stays unchanged.
        if (std::isfinite(k))
            dragTriggerLevel_ += k * delta.y;
        break;
    }
    case PowerDragMode::TriggerPosition: {
        const float seconds = powerPlotSeconds(state_);
        // Negative because dragging right lowers the position: with 10 seconds across 500 points,
        // 50 points to the right subtract 1 second, down to -5 at the lowest.
        const float k = -seconds / plot.width;
        if (std::isfinite(k))
            dragTriggerPosition_ += k * delta.x;
        // The trigger point stops at the right edge.
        dragTriggerPosition_ = std::max(dragTriggerPosition_, -seconds / 2.0f);
        break;
    }
    case PowerDragMode::None:
    case PowerDragMode::Pinch:
        break;
    }
}

void PowerGesture::updatePreview(size_t touches)
{
    if (touches > 2 || !isHeld() || mode_ == PowerDragMode::None)
        return;
    // The device layer ends the preview whenever a trace arrives.
    activatePreview();
    PowerSettingsPreview& preview = state_.powerPreview;
    // A pinch has already changed the settings, so they are copied; a position drag is still
    // pending and comes from its drag field. The other modes leave the preview's values alone.
    if (mode_ == PowerDragMode::Pinch) {
        preview.newTimeScaleIndex = state_.powerSettings.timeScaleIndex;
        preview.newAmplitudeScaleIndex = state_.powerSettings.amplitudeScaleIndex;
    } else if (mode_ == PowerDragMode::TriggerPosition) {
        preview.newTriggerPosition = dragTriggerPosition_;
    }
}

void PowerGesture::end(size_t remaining, ViewHost* host)
{
    bool resend = false;
    bool clear = false;
    PowerSettings& settings = state_.powerSettings;
    if (mode_ == PowerDragMode::TriggerLevel) {
        settings.analogLevel = dragTriggerLevel_;
        // The held single trace gives way to one taken at the new level.
        RunState captured = RunState::singleCaptured;
        // Swaps only if the state is still singleCaptured, in one atomic step, so a state set
        // meanwhile elsewhere is not overwritten.
        state_.runState.compare_exchange_strong(captured, RunState::singleArmed);
        resend = true;
        clear = true;
    } else if (mode_ == PowerDragMode::TriggerPosition) {
        settings.triggerPosition = dragTriggerPosition_;
        resend = true;
    }
    // One remaining finger can no longer pinch, so the popover starts to fade before the gesture
    // is over.
    if (remaining <= 1 && host)
        if (ScalingPopoverLayer* popover = host->scalingPopover())
            popover->hide();
    if (remaining == 0) {
        // Tested before mode_ is cleared, so that a pinch sends its scales once, when the last
        // finger lifts.
        if (mode_ == PowerDragMode::Pinch)
            resend = true;
        mode_ = PowerDragMode::None;
        setTouchActive(false);
    }
    if (resend && host)
        host->requestSettingsChange(true, clear, false);
}

// Pending trigger values are dropped without a settings request; offsets and scale indices already
// written to the state remain.
void PowerGesture::cancel(size_t remaining)
{
    if (remaining == 0) {
        mode_ = PowerDragMode::None;
        setTouchActive(false);
    }
}
