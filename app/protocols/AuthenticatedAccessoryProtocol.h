#pragma once

#include "protocols/AccessoryProtocol.h"
#include "protocols/DeviceAuthentication.h"

#include <optional>

// What families 10 and 12 share: the challenge and response before
// streaming, the four-byte stream-control command AA 04 06 <argument> with
// its four-byte acknowledgement, and one packet per sweep, placed as blocks.
class AuthenticatedAccessoryProtocol : public AccessoryProtocol {
public:
    int checkStreamControlAck(const uint8_t* data, unsigned length) const override;
    int buildStreamControlCommand(uint8_t* buffer, unsigned size) const override;
    int getStreamControlCommandSize() const override { return 4; }

    int parseAuthenticationStatus(const uint8_t* data, unsigned length, bool* accepted) const override;
    int buildAuthenticationResponse(uint8_t* buffer, unsigned size) override;
    int getAuthenticationResponseSize() const override { return DeviceAuthentication::responseSize; }
    void useAuthenticationSecrets(const std::optional<AuthenticationSecrets>& secrets) override
    {
        auth_.useSecrets(secrets);
    }

    bool reorderSamples(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets) const override;

protected:
    AuthenticatedAccessoryProtocol(std::optional<AuthenticationSecrets> secrets, uint8_t streamControlArgument);

    // Takes the encrypted challenge of a discover reply.
    void takeChallenge(const uint8_t* encrypted) { auth_.takeChallenge(encrypted); }

private:
    DeviceAuthentication auth_;
    uint8_t streamControlArgument_;
};
