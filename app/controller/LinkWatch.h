#pragma once

#include "controller/LinkState.h"

#include <cstdint>
#include <string>

struct ControllerServices;
struct DeviceControllerState;
struct HardwareInfo;

// Watches the link to an instrument that has connected: reads or writes
// that fail while it stays plugged in, a stream that stops (nothing sent
// for a bound taken from the stream's own rate, every step up to the first
// sweep included), and a change the instrument does not carry out (what
// the link waits for is the change's acknowledgements and the first sweep
// of the new settings: the old stream's sweeps meanwhile answer nothing).
// Each is said once, on screen and on stderr, with where the instrument
// sits and what to try; the toolbar shows the link as not streaming; the
// instrument is asked again, first for the stream (or the change), then
// with the settings, then by reopening the device, at a growing interval;
// and once the instrument sends again it is shown streaming, and the line
// goes when the stream has held for troubleLineHoldMs since the last
// failure, so that a link that keeps failing is said once.
//
// readsFailed runs on the USB I/O thread, watch on the connection thread,
// noteStreamData on the thread that feeds the data handler; they share
// the controller's record, whose fields are atomic.
class LinkWatch {
public:
    // The shortest wait the watch allows, whatever the stream's rate, and
    // how many of the stream's periods it waits.
    static constexpr int64_t minimumStallBoundMs = 3000;
    static constexpr int64_t stallPeriods = 5;
    // While an access-point scan runs the instrument may send nothing for
    // as long as the scan's own timing lets it (20 s at most).
    static constexpr int64_t scanPhaseStallBoundMs = 25000;
    // How long the stream must have held after the last failure before the
    // line that said it goes: longer than a worn cable streams between two
    // failures, which would otherwise bring the line back at each.
    static constexpr int64_t troubleLineHoldMs = 10000;
    static constexpr int64_t firstRequestIntervalMs = 1000;
    static constexpr int64_t longestRequestIntervalMs = 8000;

    LinkWatch(const ControllerServices& services, DeviceControllerState& controller);

    // The link's reads failed with error and it reopens the device: said
    // once until the instrument sends again.
    void readsFailed(int error);
    // A command could not be written (error: the transfer's USB error):
    // said once as reads failing are; the watch asks again as for a stall.
    void writesFailed(int error);
    // The instrument's discover reply cannot be taken (line says why): said
    // and kept on screen, the link shown as not streaming, for as long as
    // the instrument stays plugged in or until a reply is taken and its
    // stream has held.
    void replyRefused(const std::string& line);
    // The instrument left the bus and the link waits waitMs for it: said
    // once, in place of a line about it failing while still plugged in;
    // the stall watch starts over for the device that comes back.
    void leftTheBus(int64_t waitMs);
    // One tick of the connection thread with an instrument attached: the
    // line cleared when data came since it was said, else the stream
    // watched and asked again.
    void watch(int64_t now);
    // The device is gone for good: nothing more to watch or say.
    void forget();

    // How long the stream may send nothing before it is said to have
    // stopped, at the measured period (0: none yet) and the family's own.
    static int64_t stallBoundMs(int64_t measuredPeriodMs, double familyPeriodSeconds);

private:
    bool watching() const;
    // The family's period of the stream being asked for, in seconds.
    double familyPeriodSeconds() const;
    void askAgain(int request);
    void say(const std::string& line);
    // Data flows again: the link stops asking and shows it streaming.
    void streamsAgain();
    // The same, and the line withdrawn.
    void clearTrouble();
    std::string where() const;

    const ControllerServices& services_;
    DeviceControllerState& controller_;
};

// Stamps a sweep, power trace or access-point packet from the instrument
// and keeps the stream's period: a gap as long as the wait of a stalled
// stream is a stall or a pause, not the rate. The first since the last
// trouble starts the time the stream has held.
void noteStreamData(DeviceControllerState& controller, int64_t now);

// Whether data the instrument streams in state s answers what the link
// waits for: not while it waits for a change's stream stop or for the
// settings' acknowledgement, when it is the old stream's.
bool streamAnswersTheLink(LinkState s, bool changePending);

// The family and identity an instrument gives of itself in its discover
// reply, the same for the same instrument plugged in again.
std::string instrumentIdentity(const HardwareInfo& hardware);
