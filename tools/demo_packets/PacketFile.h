#pragma once

#include "DemoNetworks.h"

#include <string>

class AccessoryProtocol;

namespace demo {

// What a packet of a demo file must parse as.
struct PacketExpectation {
    enum Kind { Spectrum, Power, Ssid } kind;
    int bandCode = 0;          // spectrum: the band code the parser reports
    unsigned values = 0;       // spectrum and power: values per packet
    unsigned accessPoints = 0; // SSID: access points the packet completes
};

// One demo file: packets appended one by one, each checked with the
// family's own parser as it is added, then written whole.
class PacketFile {
public:
    PacketFile(const AccessoryProtocol& protocol, unsigned chunk) : protocol_(protocol), chunk_(chunk) {}

    void add(const Bytes& packet, const PacketExpectation& expected);
    const Bytes& bytes() const { return bytes_; }
    // Writes the file after checking that it holds whole chunks and that
    // the family's framing cuts it into exactly the packets added.
    void write(const std::string& path) const;

private:
    const AccessoryProtocol& protocol_;
    unsigned chunk_;
    Bytes bytes_;
    unsigned packets_ = 0;
};

// Writes bytes to path, making its folders; throws on failure.
void writeFile(const std::string& path, const Bytes& bytes);

} // namespace demo
