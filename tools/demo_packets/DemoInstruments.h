#pragma once

#include "DemoNetworks.h"
#include "PowerScene.h"
#include "SpectrumScene.h"

#include <memory>
#include <vector>

class AccessoryProtocol;

namespace demo {

// Level bytes as the instrument sends them: dBm = byte x multiplier + offset.
struct LevelScale {
    float multiplier;
    float offset;

    uint8_t encode(float dbm) const;
};

// The instrument side of one family: the packets it would send for a sweep,
// a power trace or an access-point scan, in the family's wire format. The
// family's own protocol class, fed this instrument's discover reply, checks
// what is encoded.
class DemoInstrument {
public:
    virtual ~DemoInstrument();

    virtual uint8_t familyCode() const = 0;
    virtual Bytes discoverReply() const = 0;
    Bytes settingsAck() const { return {0xAA, 0x40, 0x00}; }

    // The sweep grid of a band, by spectrum band code (1 = 2.4 GHz,
    // 2 = 5 GHz, 3 = sub-GHz, 4 = 6 GHz); subGhzRegion picks the region.
    virtual BandGrid grid(int bandCode, int subGhzRegion = 0) const;
    // The packets of one sweep, in the order the instrument sends them.
    virtual std::vector<Bytes> sweepPackets(int bandCode, const std::vector<float>& levels) const = 0;

    // Samples of one power trace (0 without power), the sample the trigger
    // fires at under the demo's power settings, and the trace's packets.
    virtual unsigned powerSamples() const { return 0; }
    virtual unsigned triggerSample() const { return 0; }
    virtual std::vector<Bytes> tracePackets(const PowerTrace&) const { return {}; }

    // The packets of access-point scan number `scan` (none without a scan),
    // and how many access points the family's parser yields from them.
    virtual std::vector<Bytes> scanPackets(unsigned) const { return {}; }
    virtual unsigned scanAccessPoints() const { return 0; }

    // A protocol object of the family that has parsed discoverReply().
    std::unique_ptr<AccessoryProtocol> protocol() const;

protected:
    virtual std::unique_ptr<AccessoryProtocol> makeProtocol() const = 0;
};

// Families 2, 6, 7, 11 (with the 779-928 or the 300-460 MHz range), 10, 12.
std::unique_ptr<DemoInstrument> makeSondu();
std::unique_ptr<DemoInstrument> makeSondu2();
std::unique_ptr<DemoInstrument> makeSonduTern();
std::unique_ptr<DemoInstrument> makeSonduS1G(bool range779to928);
std::unique_ptr<DemoInstrument> makeSonduKelp();
std::unique_ptr<DemoInstrument> makeSondu6E();

} // namespace demo
