#pragma once

class CursorsLayer;
class ScalingPopoverLayer;

// What the touch layers of the plots need of the scene they sit in: its
// scaling popover and cursors layer (either may be absent), a reload of the
// history window, and a resend of the settings to the instrument. The main
// scene provides it; a layer without a host still takes its gestures but
// shows no popover and sends nothing.
class ViewHost {
public:
    virtual ~ViewHost() = default;

    virtual ScalingPopoverLayer* scalingPopover() = 0;
    virtual CursorsLayer* cursorsLayer() = 0;
    virtual void requestHistoryReload() = 0;
    // The connection delegate's settings change: with resendSettings the
    // instrument gets the current settings, clearing the traces as asked.
    virtual void requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints) = 0;
};

// The director's running scene when it is a host, else null.
ViewHost* runningViewHost();
