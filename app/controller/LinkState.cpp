#include "controller/LinkState.h"

#include <array>
#include <ostream>

namespace {

constexpr std::array<std::string_view, linkStateCount> linkStateNames = {
    "discover",          "awaitingDiscoverReply", "identified",          "authenticate",
    "awaitingAuthentication", "authenticationAccepted", "authenticationRejected", "sendSettings",
    "awaitingSettingsAck", "startStream",         "queryBattery",        "awaitingBatteryReply",
    "batteryAnswered",   "requestStream",         "awaitingData",        "streaming",
    "stopStream",        "awaitingStreamStop",    "stopped",
};

} // namespace

std::string_view linkStateName(LinkState s)
{
    const auto index = static_cast<size_t>(s);
    return index < linkStateNames.size() ? linkStateNames[index] : std::string_view("unknown");
}

std::ostream& operator<<(std::ostream& out, LinkState s)
{
    return out << linkStateName(s) << " (" << static_cast<int>(s) << ")";
}
