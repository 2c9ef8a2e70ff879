/*
 * Encodes synthetic sweeps, power traces and access-point scans into the byte packets each
 * instrument family would send. Every family is a class derived from DemoInstrument, and those
 * that send a whole sweep in one packet share StreamingInstrument. Levels arrive in dBm and pass
 * through LevelScale::encode, and the scale used there has to agree with the one announced in the
 * same family's discover reply, or the parser would read other levels back. A caller gets an
 * instrument from a factory at the end, then calls protocol(), which feeds the discover reply to
 * the real parser and throws if it is refused. The instruments keep no state between calls, so the
 * same arguments give the same bytes.
 */
#include "DemoInstruments.h"

#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/AccessoryProtocolSondu6E.h"
#include "protocols/AccessoryProtocolSonduS1G.h"
#include "protocols/Crc16.h"
#include "protocols/WireFormat.h"
#include "radio/AccessPoint.h"
#include "records/HardwareInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace demo {

namespace {

// The calibration every streaming family of the demo reports: 0.5 dB steps
// from -120 dBm, the noise byte at -97 dBm.
constexpr LevelScale streamingScale{0.5f, -120.0f};
// From the scale above: (-97 + 120) / 0.5 = 46. A change to streamingScale needs a new value here.
constexpr uint8_t streamingNoiseByte = 46;

// Each sub-GHz region's span in MHz, by SubGhzRegion.
constexpr struct {
    // The row order is a contract: the region numbers in the model table and the region names used
    // for files index the same eight rows. Row 2, for example, runs from 862 to 869 MHz.
    double start;
    double span;
} subGhzRegions[] = {{902, 26}, {755, 32}, {862, 7}, {916, 12}, {917, 7}, {866, 62}, {299, 46}, {387, 77}};

void putFloat(Bytes& b, size_t at, float value) { wire::writeU32(b.data() + at, std::bit_cast<uint32_t>(value)); }

// Takes eight bytes, multiplier first and then offset, so whatever follows a scale in a reply
// starts at least 8 bytes after it.
void putScale(Bytes& b, size_t at, LevelScale scale)
{
    putFloat(b, at, scale.multiplier);
    putFloat(b, at + 4, scale.offset);
}

// The rest of the reply starts as zeros, so callers set only the bytes that differ from zero. The
// packet code sits in the top three bits of byte 1, and length must be at least 5.
Bytes discoverHead(size_t length, uint8_t family, uint8_t version, uint8_t candidate)
{
    Bytes b(length, 0);
    b[0] = wire::sync;
    b[1] = codeDiscover << 5;
    b[2] = family;
    b[3] = version;
    b[4] = candidate;
    return b;
}

// A repeatable pattern, wrapped to a byte: seed 6 starts with 6 * 37 + 0x5A = 312, stored as 56.
// The caller must leave room for count bytes from at.
void putSiliconId(Bytes& b, size_t at, size_t count, uint8_t seed)
{
    for (size_t i = 0; i < count; ++i)
        b[at + i] = static_cast<uint8_t>(seed * 37 + i * 11 + 0x5A);
}

// A type-5 packet: byte 2 the band selector, the levels from byte 4.
Bytes selectedSweep(uint8_t selector, const std::vector<float>& levels, LevelScale scale)
{
    // Four header bytes and one byte per level: 256 levels make a 260-byte packet. Byte 3 stays
    // zero.
    Bytes p(4 + levels.size(), 0);
    p[0] = wire::sync;
    p[1] = codeSpectrum << 5;
    p[2] = selector;
    std::transform(levels.begin(), levels.end(), p.begin() + 4, [scale](float l) { return scale.encode(l); });
    return p;
}

// The type-7 packet of 64-byte records that families 6 and 7 send.
Bytes recordPacket(const std::vector<Bytes>& records)
{
    // The count has a single byte, so a packet can announce at most 255 records.
    Bytes p{wire::sync, codeSsid << 5, static_cast<uint8_t>(records.size()), 0};
    for (const Bytes& r : records)
        p.insert(p.end(), r.begin(), r.end());
    return p;
}

// Successive scans hear the networks a few dB apart.
int scanLevelShift(unsigned scan)
{
    // The cycle repeats after four scans: scan 1 is 3 dB weaker than scan 0, and scan 4 equals
    // scan 0 again.
    static constexpr int shifts[] = {0, -3, 2, -1};
    return shifts[scan % std::size(shifts)];
}

// The streaming families send one sweep per packet, byte 2 naming its band.
class StreamingInstrument : public DemoInstrument {
public:
    std::vector<Bytes> sweepPackets(int bandCode, const std::vector<float>& levels) const override
    {
        // Indexed by band code, so entry 0 is only filler: 2.4 GHz (1) gives 0, 5 GHz (2) gives 1
        // and 6 GHz (4) gives 2. A code above 4 would read past the array.
        static constexpr uint8_t selectors[] = {0, 0, 1, 0, 2};
        return {selectedSweep(selectors[bandCode], levels, streamingScale)};
    }
};

// Unlike the streaming families, this one splits both sweeps and traces over several packets, and
// uses different scales for the two.
class Sondu final : public DemoInstrument {
public:
    static constexpr LevelScale spectrum{0.36290324f, -100.0f};
    static constexpr LevelScale power{0.4f, -95.0f};

    uint8_t familyCode() const override { return AccessoryProtocolSondu::familyCode; }
    Bytes discoverReply() const override
    {
        Bytes b = discoverHead(AccessoryProtocolSondu::discoverLength, familyCode(), 3, 1);
        b[6] = 2;  // triggers
        b[7] = 20; // megasamples per second
        b[8] = 1;  // spectrum
        b[9] = 1;  // power
        b[10] = 1;
        b[11] = 4;
        for (unsigned i = 0; i < 8; ++i)
            putFloat(b, 12 + 4 * i, 5.0f * i);
        // The eight floats above fill bytes 12 to 43, so the power scale follows directly at 44
        // and the spectrum scale at 52. These must stay the scales that tracePackets and
        // sweepPackets encode with.
        putScale(b, 44, power);
        putScale(b, 52, spectrum);
        b[64] = 8;
        return b;
    }
    // The 100 points split evenly over the two packets of a sweep, 50 levels each.
    BandGrid grid(int, int) const override { return {2400, 99, 100}; }
    // A sweep is interleaved over two packets: packet p carries bins p, p + 2, ...
    std::vector<Bytes> sweepPackets(int, const std::vector<float>& levels) const override
    {
        return interleave(codeSpectrum << 5, levels, 2, AccessoryProtocolSondu::spectrumPacketLength, spectrum);
    }
    // Split over six packets this gives 40 samples each. The trigger position below follows from 6
    // samples per microsecond: the middle is sample 120, and 120 + 16 * 6 = 216.
    unsigned powerSamples() const override { return 240; }
    // Time base 4 us per division, trigger 16 us after the window's middle.
    unsigned triggerSample() const override { return 216; }
    std::vector<Bytes> tracePackets(const PowerTrace& trace) const override
    {
        // The trigger flag is bit 4, above the packet number that interleave adds in the low bits,
        // and all six packets of a trace carry it.
        const uint8_t head = static_cast<uint8_t>(codePower << 5 | (trace.triggered ? 0x10 : 0));
        return interleave(head, trace.samples, 6, AccessoryProtocolSondu::powerPacketLength, power);
    }

protected:
    std::unique_ptr<AccessoryProtocol> makeProtocol() const override
    {
        return std::make_unique<AccessoryProtocolSondu>();
    }

private:
    // Deals the values out in turn, so packet p holds values p, p + packets, p + 2 * packets and
    // so on. With six packets, packet 3 carries samples 3, 9, 15. The length must cover the two
    // header bytes plus the largest share, 52 bytes for 100 values over two packets; bytes beyond
    // the share stay zero.
    static std::vector<Bytes> interleave(uint8_t head, const std::vector<float>& values, unsigned packets,
                                         unsigned length, LevelScale scale)
    {
        std::vector<Bytes> out;
        for (unsigned p = 0; p < packets; ++p) {
            Bytes b(length, 0);
            b[0] = wire::sync;
            b[1] = static_cast<uint8_t>(head | p);
            for (unsigned k = 0; p + k * packets < values.size(); ++k)
                b[2 + k] = scale.encode(values[p + k * packets]);
            out.push_back(std::move(b));
        }
        return out;
    }
};

class Sondu2 final : public StreamingInstrument {
public:
    // The protocol uses the reply's power offset 5 dB lower: -100 dBm.
    static constexpr LevelScale replyPower{0.4f, -95.0f};
    // Traces are encoded with this scale and not with replyPower. A sample of -60 dBm becomes (-60
    // + 100) / 0.4 = 100; encoded with replyPower it would be read back 5 dB too low.
    static constexpr LevelScale power{0.4f, -100.0f};

    uint8_t familyCode() const override { return AccessoryProtocolSondu2::familyCode; }
    Bytes discoverReply() const override
    {
        Bytes b = discoverHead(AccessoryProtocolSondu2::discoverLength, familyCode(), 2, 1);
        b[5] = 1;  // RF paths
        b[6] = 2;  // triggers
        b[7] = 40; // megasamples per second
        b[8] = 1;  // spectrum
        b[9] = 1;  // power: the Duet edition
        b[14] = 2;
        b[15] = 7;
        putSiliconId(b, 16, 17, 6);
        putScale(b, 36, replyPower);
        putScale(b, 44, streamingScale);
        b[56] = streamingNoiseByte;
        return b;
    }
    unsigned powerSamples() const override { return AccessoryProtocolSondu2::samplesPerPowerPacket; }
    // Time base 10 us per division, trigger 35.2 us after the window's middle.
    unsigned triggerSample() const override { return 852; }
    std::vector<Bytes> tracePackets(const PowerTrace& trace) const override
    {
        // One packet holds the whole trace, samples from byte 4. The trace may not have more
        // samples than fit after those four bytes, since the copy below does not check.
        Bytes b(AccessoryProtocolSondu2::powerPacketLength, 0);
        b[0] = wire::sync;
        b[1] = static_cast<uint8_t>(codePower << 5 | (trace.triggered ? 0x10 : 0));
        std::transform(trace.samples.begin(), trace.samples.end(), b.begin() + 4,
                       [](float s) { return power.encode(s); });
        return {b};
    }
    // The 2.4 GHz networks: this family scans that band only.
    std::vector<Bytes> scanPackets(unsigned scan) const override
    {
        std::vector<Bytes> records;
        for (const DemoNetwork& n : demoNetworks())
            if (n.band == AccessPoint::Band24Ghz)
                records.push_back(accessPointRecord(n, true, scanLevelShift(scan)));
        return {recordPacket(records)};
    }
    // Must use the same band filter as scanPackets, because this count is what the parsed scan is
    // expected to yield.
    unsigned scanAccessPoints() const override
    {
        return static_cast<unsigned>(
            std::count_if(demoNetworks().begin(), demoNetworks().end(),
                          [](const DemoNetwork& n) { return n.band == AccessPoint::Band24Ghz; }));
    }

protected:
    std::unique_ptr<AccessoryProtocol> makeProtocol() const override
    {
        return std::make_unique<AccessoryProtocolSondu2>();
    }
};

// Families 7 and 10 share their discover layout up to byte 55.
void putDualBand(Bytes& b, uint8_t siliconSeed)
{
    // Both bands repeat one layout 16 bytes apart: the scale at 24 or 40, and the noise byte 12
    // bytes after its scale. The 12 id bytes end at 23, just before the first scale.
    b[8] = 'S';  // access-point scan
    b[9] = 'S';  // 2.4 GHz
    b[10] = 'S'; // 5 GHz
    putSiliconId(b, 12, 12, siliconSeed);
    putScale(b, 24, streamingScale);
    b[36] = streamingNoiseByte;
    putScale(b, 40, streamingScale);
    b[52] = streamingNoiseByte;
}

// Fixed bytes rather than random ones, so the reply is the same on each run. It needs 16 bytes of
// room from at.
void putChallenge(Bytes& b, size_t at)
{
    for (size_t i = 0; i < 16; ++i)
        b[at + i] = static_cast<uint8_t>(0xC3 ^ (i * 29));
}

class SonduTern final : public StreamingInstrument {
public:
    uint8_t familyCode() const override { return AccessoryProtocolSondu25::familyCode; }
    Bytes discoverReply() const override
    {
        Bytes b = discoverHead(AccessoryProtocolSondu25::discoverLength, familyCode(), 3, 2);
        putDualBand(b, 7);
        return b;
    }
    std::vector<Bytes> scanPackets(unsigned scan) const override
    {
        std::vector<Bytes> records;
        for (const DemoNetwork& n : demoNetworks())
            records.push_back(accessPointRecord(n, false, scanLevelShift(scan)));
        return {recordPacket(records)};
    }
    // Equals the record count in scanPackets, which takes the networks of all bands.
    unsigned scanAccessPoints() const override { return static_cast<unsigned>(demoNetworks().size()); }

protected:
    std::unique_ptr<AccessoryProtocol> makeProtocol() const override
    {
        return std::make_unique<AccessoryProtocolSondu25>();
    }
};

// One class for two hardware ranges. The flag given at construction changes the candidate byte,
// which of bytes 8 and 9 is marked, and the id seed; sweeps are encoded alike for both.
class SonduS1G final : public StreamingInstrument {
public:
    explicit SonduS1G(bool range779to928) : range779to928_(range779to928) {}

    uint8_t familyCode() const override { return AccessoryProtocolSonduS1G::familyCode; }
    Bytes discoverReply() const override
    {
        Bytes b = discoverHead(AccessoryProtocolSonduS1G::discoverLength, familyCode(), 1, range779to928_ ? 1 : 2);
        b[range779to928_ ? 8 : 9] = 'S';
        putSiliconId(b, 12, 12, range779to928_ ? 11 : 12);
        putScale(b, 24, streamingScale);
        b[36] = streamingNoiseByte;
        return b;
    }
    BandGrid grid(int, int subGhzRegion) const override
    {
        // The band code is ignored and the region alone picks the span, so subGhzRegion must be 0
        // to 7.
        const auto& region = subGhzRegions[subGhzRegion];
        return {region.start, region.span, AccessoryProtocolSonduS1G::levelsPerSweep};
    }
    std::vector<Bytes> sweepPackets(int, const std::vector<float>& levels) const override
    {
        // The selector is 0 whatever the band code, as only one band exists here.
        return {selectedSweep(0, levels, streamingScale)};
    }

protected:
    std::unique_ptr<AccessoryProtocol> makeProtocol() const override
    {
        return std::make_unique<AccessoryProtocolSonduS1G>();
    }

private:
    bool range779to928_;
};

class SonduKelp final : public StreamingInstrument {
public:
    uint8_t familyCode() const override { return AccessoryProtocolSondu25_v2::familyCode; }
    Bytes discoverReply() const override
    {
        Bytes b = discoverHead(AccessoryProtocolSondu25_v2::discoverLength, familyCode(), 2, 3);
        putDualBand(b, 10);
        putChallenge(b, AccessoryProtocolSondu25_v2::challengeOffset);
        return b;
    }
    // One block of every network's beacon, in a single fragment.
    std::vector<Bytes> scanPackets(unsigned scan) const override
    {
        Bytes records;
        for (const DemoNetwork& n : demoNetworks()) {
            const Bytes frame = beaconFrame(n);
            // Each record is this 84-byte header followed by its beacon frame. Frames may differ
            // in length, so the size at offset 82 is what leads a reader to the next record.
            Bytes header(84, 0);
            header[8] = n.channel;
            // A negative level is stored in two's complement, low byte first: -60 becomes C4 FF FF
            // FF.
            writeLe(header, 32, static_cast<uint32_t>(n.levelDbm + scanLevelShift(scan)), 4);
            writeLe(header, 82, static_cast<uint32_t>(frame.size()), 2);
            records.insert(records.end(), header.begin(), header.end());
            records.insert(records.end(), frame.begin(), frame.end());
        }
        Bytes block(28, 0);
        block[0] = 0x01;
        // Counts the records only, without the 28 bytes of the block's own header.
        writeLe(block, 24, static_cast<uint32_t>(records.size()), 4);
        block.insert(block.end(), records.begin(), records.end());

        Bytes p(8, 0);
        p[0] = wire::sync;
        p[1] = codeSsid << 5;
        p[2] = 0; // fragment 0
        p[3] = 1; // of 1
        // Length and checksum both cover the block with its header, so they can be written only
        // once the block is complete. Both sizes are 16 bits wide, which limits a block to 65535
        // bytes.
        writeLe(p, 4, static_cast<uint32_t>(block.size()), 2);
        writeLe(p, 6, computeCrc16(block.data(), static_cast<uint16_t>(block.size())), 2);
        p.insert(p.end(), block.begin(), block.end());
        return {p};
    }
    unsigned scanAccessPoints() const override { return static_cast<unsigned>(demoNetworks().size()); }

protected:
    std::unique_ptr<AccessoryProtocol> makeProtocol() const override
    {
        return std::make_unique<AccessoryProtocolSondu25_v2>(std::nullopt);
    }

private:
    // Low byte first, for at most 4 bytes: 0x1234 in two bytes is stored as 34 12. Higher bytes of
    // the value are dropped.
    static void writeLe(Bytes& b, size_t at, uint32_t value, unsigned bytes)
    {
        for (unsigned i = 0; i < bytes; ++i)
            b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
};

// Adds no scan methods, so the base class reports zero access points. The bands come from the
// default grid, including 6 GHz.
class Sondu6E final : public StreamingInstrument {
public:
    uint8_t familyCode() const override { return AccessoryProtocolSondu6E::familyCode; }
    Bytes discoverReply() const override
    {
        Bytes b = discoverHead(AccessoryProtocolSondu6E::discoverLength, familyCode(), 1, 2);
        // The id fills bytes 8 to 19. The two scales follow at 20 and 36, each with its noise byte
        // 12 bytes further on, 4 bytes earlier than in putDualBand.
        putSiliconId(b, 8, 12, 12);
        putScale(b, 20, streamingScale);
        b[32] = streamingNoiseByte;
        putScale(b, 36, streamingScale);
        b[48] = streamingNoiseByte;
        putChallenge(b, AccessoryProtocolSondu6E::challengeOffset);
        return b;
    }

protected:
    std::unique_ptr<AccessoryProtocol> makeProtocol() const override
    {
        return std::make_unique<AccessoryProtocolSondu6E>(std::nullopt);
    }
};

} // namespace

// Rounds to the nearest step: with 0.5 dB steps from -120 dBm, -97 gives 46. Levels outside the
// range stick at 0 or 255; the clamp must come before the cast, because converting an out-of-range
// float to a byte is undefined.
uint8_t LevelScale::encode(float dbm) const
{
    const float raw = std::round((dbm - offset) / multiplier);
    return static_cast<uint8_t>(std::clamp(raw, 0.0f, 255.0f));
}

DemoInstrument::~DemoInstrument() = default;

// With four header bytes, the point counts give streaming packets of 260, 516 and 772 bytes, which
// the chunk sizes in the model table build on. Any other band code gets the 2.4 GHz grid.
BandGrid DemoInstrument::grid(int bandCode, int) const
{
    switch (bandCode) {
    case bandCode5GHz:
        return {5145, 720, 512};
    case bandCode6GHz:
        return {5925, 1200, 768};
    default:
        return {2400, 100, 256};
    }
}

// The returned object has already parsed the reply, so it is ready to check this instrument's
// packets. A refused reply or a different family code throws here, before any packet is checked
// against it.
std::unique_ptr<AccessoryProtocol> DemoInstrument::protocol() const
{
    std::unique_ptr<AccessoryProtocol> p = makeProtocol();
    const Bytes reply = discoverReply();
    HardwareInfo info;
    if (p->parseDiscoverReply(reply.data(), static_cast<unsigned>(reply.size()), &info) != ParseStatus::ok ||
        info.product != familyCode())
        throw std::runtime_error("the family's parser refuses the discover reply");
    return p;
}

// The classes are local to this file, so these factories are how other code obtains an instrument.
std::unique_ptr<DemoInstrument> makeSondu() { return std::make_unique<Sondu>(); }
std::unique_ptr<DemoInstrument> makeSondu2() { return std::make_unique<Sondu2>(); }
std::unique_ptr<DemoInstrument> makeSonduTern() { return std::make_unique<SonduTern>(); }
std::unique_ptr<DemoInstrument> makeSonduS1G(bool range779to928) { return std::make_unique<SonduS1G>(range779to928); }
std::unique_ptr<DemoInstrument> makeSonduKelp() { return std::make_unique<SonduKelp>(); }
std::unique_ptr<DemoInstrument> makeSondu6E() { return std::make_unique<Sondu6E>(); }

} // namespace demo
