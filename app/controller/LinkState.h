#pragma once

#include <iosfwd>
#include <string_view>

// The steps of the conversation with an instrument, in the order a
// connection walks them. The numbers are the ones the link has always
// used (they appear in logs and in recorded test expectations), and the
// order matters: every state from `identified` on belongs to an
// identified instrument, and every state from `requestStream` on to a
// link whose settings have been confirmed.
enum class LinkState : int {
    discover = 0,              // send the discover command
    awaitingDiscoverReply = 1, // the state after construction
    identified = 2,            // a discover reply arrived
    authenticate = 3,          // send the answer to the instrument's challenge
    awaitingAuthentication = 4,
    authenticationAccepted = 5,
    authenticationRejected = 6,
    sendSettings = 7,
    awaitingSettingsAck = 8,
    startStream = 9, // the settings were confirmed
    queryBattery = 10,
    awaitingBatteryReply = 11,
    batteryAnswered = 12,
    requestStream = 13, // send the next spectrum, power or SSID-scan request
    awaitingData = 14,
    streaming = 15,  // resting: data is flowing
    stopStream = 16, // send the stream-control (stop) command
    awaitingStreamStop = 17,
    stopped = 18, // resting: the stream is stopped
};

// How many states there are: every value from 0 to `stopped`.
inline constexpr int linkStateCount = static_cast<int>(LinkState::stopped) + 1;

// From `identified` on: a state only an identified instrument reaches.
constexpr bool isIdentifiedOrLater(LinkState s) { return s >= LinkState::identified; }

// From `requestStream` on: the settings are confirmed and the stream runs
// or is being stopped.
constexpr bool isStreamingOrLater(LinkState s) { return s >= LinkState::requestStream; }

// Waiting for the first data of a stream, or receiving it.
constexpr bool isReceivingStream(LinkState s) { return s == LinkState::awaitingData || s == LinkState::streaming; }

// The state's name in code; "unknown" for a value outside the enumeration.
std::string_view linkStateName(LinkState s);

// Prints the state by name, for logs and test messages.
std::ostream& operator<<(std::ostream& out, LinkState s);
