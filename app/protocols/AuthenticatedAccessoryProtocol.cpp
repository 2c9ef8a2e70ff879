/*
 * Supplies the stream-control command and passes authentication on to auth_. A derived class hands
 * over the challenge while parsing its discover reply, and that must happen before
 * buildAuthenticationResponse can answer it. The stream-control argument is fixed at construction,
 * so each family chooses its own value once.
 */
#include "protocols/AuthenticatedAccessoryProtocol.h"

#include "protocols/WireFormat.h"

AuthenticatedAccessoryProtocol::AuthenticatedAccessoryProtocol(std::optional<AuthenticationSecrets> secrets,
                                                               uint8_t streamControlArgument)
    : auth_(std::move(secrets)), streamControlArgument_(streamControlArgument)
{}

int AuthenticatedAccessoryProtocol::checkStreamControlAck(const uint8_t* data, unsigned length) const
{
    return checkAck(data, length, 4, codeStreamControl);
}

int AuthenticatedAccessoryProtocol::buildStreamControlCommand(uint8_t* buffer, unsigned size) const
{
    // Checked before any write, so a refused call leaves the buffer as it was. On success the
    // return value is the number of bytes to send.
    if (buffer == nullptr || size < 4)
        return buildFailed;
    buffer[0] = wire::sync;
    buffer[1] = 4;
    buffer[2] = codeStreamControl;
    buffer[3] = streamControlArgument_;
    return 4;
}

int AuthenticatedAccessoryProtocol::parseAuthenticationStatus(const uint8_t* data, unsigned length,
                                                              bool* accepted) const
{
    return DeviceAuthentication::parseStatus(data, length, accepted);
}

int AuthenticatedAccessoryProtocol::buildAuthenticationResponse(uint8_t* buffer, unsigned size)
{
    return auth_.buildResponse(buffer, size);
}

bool AuthenticatedAccessoryProtocol::reorderSamples(float* values, unsigned count, const uint8_t* packetOrder,
                                                    unsigned packets) const
{
    return reorderBlocks(values, count, packetOrder, packets);
}
