/*
 * Checks one table of link states row by row, comparing the enum's value and the result of
 * linkStateName with literals, then checks the text a stream prints for a known state and for a
 * value past the last one.
 */
#include "controller/LinkState.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

namespace {

// Every state with the number the link has always used and its name, as
// logs and test messages show them.
TEST(LinkState, EveryStateKeepsItsNumberAndItsName)
{
    const struct {
        LinkState state;
        int number;
        std::string_view name;
    } linkStateNameCases[] = {
        {LinkState::discover, 0, "discover"},
        {LinkState::awaitingDiscoverReply, 1, "awaitingDiscoverReply"},
        {LinkState::identified, 2, "identified"},
        {LinkState::authenticate, 3, "authenticate"},
        {LinkState::awaitingAuthentication, 4, "awaitingAuthentication"},
        {LinkState::authenticationAccepted, 5, "authenticationAccepted"},
        {LinkState::authenticationRejected, 6, "authenticationRejected"},
        {LinkState::sendSettings, 7, "sendSettings"},
        {LinkState::awaitingSettingsAck, 8, "awaitingSettingsAck"},
        {LinkState::startStream, 9, "startStream"},
        {LinkState::queryBattery, 10, "queryBattery"},
        {LinkState::awaitingBatteryReply, 11, "awaitingBatteryReply"},
        {LinkState::batteryAnswered, 12, "batteryAnswered"},
        {LinkState::requestStream, 13, "requestStream"},
        {LinkState::awaitingData, 14, "awaitingData"},
        {LinkState::streaming, 15, "streaming"},
        {LinkState::stopStream, 16, "stopStream"},
        {LinkState::awaitingStreamStop, 17, "awaitingStreamStop"},
        {LinkState::stopped, 18, "stopped"},
    };
    // A state added to the count without a row here stops the test before the loop, so the table
    // cannot silently fall behind.
    ASSERT_EQ(std::size(linkStateNameCases), static_cast<size_t>(linkStateCount));
    for (const auto& c : linkStateNameCases) {
        // Each check prints the row's other column on failure, which tells which row broke.
        EXPECT_EQ(static_cast<int>(c.state), c.number) << c.name;
        EXPECT_EQ(linkStateName(c.state), c.name) << c.number;
    }
    std::ostringstream printed;
    // With 19 rows numbered 0 to 18, the cast count is 19, the first value without a state: it
    // must print as unknown, still with its number.
    printed << LinkState::awaitingSettingsAck << "; " << static_cast<LinkState>(linkStateCount);
    EXPECT_EQ(printed.str(), "awaitingSettingsAck (8); unknown (19)");
}

} // namespace
