/*
 * Gives link states a readable form for text output. The stream operator takes its name from
 * linkStateName and adds the number, so a state added to the enumeration needs its name in the
 * switch alone. The names are string literals, so the returned views stay valid for the whole run.
 */
#include "controller/LinkState.h"

#include <ostream>

// A switch without default: the compiler names a state left out here.
std::string_view linkStateName(LinkState s)
{
    switch (s) {
    case LinkState::discover:
        return "discover";
    case LinkState::awaitingDiscoverReply:
        return "awaitingDiscoverReply";
    case LinkState::identified:
        return "identified";
    case LinkState::authenticate:
        return "authenticate";
    case LinkState::awaitingAuthentication:
        return "awaitingAuthentication";
    case LinkState::authenticationAccepted:
        return "authenticationAccepted";
    case LinkState::authenticationRejected:
        return "authenticationRejected";
    case LinkState::sendSettings:
        return "sendSettings";
    case LinkState::awaitingSettingsAck:
        return "awaitingSettingsAck";
    case LinkState::startStream:
        return "startStream";
    case LinkState::queryBattery:
        return "queryBattery";
    case LinkState::awaitingBatteryReply:
        return "awaitingBatteryReply";
    case LinkState::batteryAnswered:
        return "batteryAnswered";
    case LinkState::requestStream:
        return "requestStream";
    case LinkState::awaitingData:
        return "awaitingData";
    case LinkState::streaming:
        return "streaming";
    case LinkState::stopStream:
        return "stopStream";
    case LinkState::awaitingStreamStop:
        return "awaitingStreamStop";
    case LinkState::stopped:
        return "stopped";
    }
    // Reached by a value cast from outside the enumeration, such as 19, which prints as "unknown
    // (19)".
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, LinkState s)
{
    // The cast is needed: a scoped enum does not convert to int by itself, and streaming s
    // directly would call this operator again without end. LinkState::streaming prints as
    // "streaming (15)".
    return out << linkStateName(s) << " (" << static_cast<int>(s) << ")";
}
