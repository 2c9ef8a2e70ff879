/*
 * Writes the demo packet files of every instrument model in a table. For each model it creates the
 * instrument and its parser, writes the discover and settings replies, then sweeps, traces and
 * scans as the table row asks. Scenes supply levels, the instrument turns them into packets, and a
 * PacketFile collects these with what the parser should find in each. Scene seeds come from file
 * names, so renaming a file changes its contents.
 */
#include "DemoModels.h"

#include "DemoInstruments.h"
#include "PacketFile.h"

#include "protocols/AccessoryProtocol.h"

#include <functional>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace demo {

namespace {

// One band's sweep files: the name part after "spectrum", the bytes the
// demo feeds per step, and about how many sweeps a file holds.
struct BandFiles {
    int bandCode;
    const char* namePart;
    // Often one packet of the band, such as 260 bytes for 256 levels and four header bytes, but it
    // need not be: one model uses 772 for all its bands.
    unsigned chunk;
    // A lower limit, which wholeChunks may raise well above this number.
    unsigned sweeps;
};

// One row per output set. The prefix holds both the folder and the start of the file name, and a
// row with no bands writes only sub-GHz sweeps.
struct Model {
    const char* prefix;
    std::function<std::unique_ptr<DemoInstrument>()> make;
    std::vector<BandFiles> bands;
    unsigned powerChunk; // 0: no power files
    std::vector<int> subGhzRegions;
};

constexpr unsigned subGhzChunk = 260;
constexpr unsigned subGhzSweeps = 40;
constexpr unsigned powerTraces = 20;
// The scans use level shifts of 0, -3 and 2 dB.
constexpr unsigned accessPointScans = 3;

const std::vector<Model>& models()
{
    static const std::vector<Model> table = {
        {"packets/Sondu/Sondu_", makeSondu, {{bandCode2p4GHz, "", 52, 60}}, 62, {}},
        {"packets/Sondu2/Sondu2_", makeSondu2, {{bandCode2p4GHz, "", 260, 60}}, 1254, {}},
        {"packets/SonduTern/SonduTern_",
         makeSonduTern,
         {{bandCode2p4GHz, "", 260, 48}, {bandCode5GHz, "5GHz", 516, 16}},
         0,
         {}},
        {"packets/SonduS1G/MARL/SonduS1G_", [] { return makeSonduS1G(true); }, {}, 0, {0, 1, 2, 3, 4, 5}},
        {"packets/SonduS1G/Sedge/SonduS1G_", [] { return makeSonduS1G(false); }, {}, 0, {6, 7}},
        {"packets/SonduKelp/SonduKelp_",
         makeSonduKelp,
         {{bandCode2p4GHz, "", 260, 48}, {bandCode5GHz, "5GHz", 516, 16}},
         0,
         {}},
        {"packets/Sondu6E/Sondu6E_",
         makeSondu6E,
         {{bandCode2p4GHz, "", 772, 60}, {bandCode5GHz, "5GHz", 772, 16}, {bandCode6GHz, "6E", 772, 12}},
         0,
         {}},
    };
    return table;
}

// The name becomes part of the file name and so of the seed. Sub-GHz files don't use this list;
// they have a scene of their own.
constexpr struct {
    const char* name;
    Scene scene;
} scenarios[] = {{"None", Scene::None}, {"Wifi", Scene::Wifi}, {"Dect", Scene::Dect}, {"Dsss", Scene::Dsss}};

// Indexed by region number, in the same order as the instrument's region spans.
constexpr const char* regionNames[] = {"USA", "China", "Europe", "Japan", "Korea", "Singapore", "315MHz", "433MHz"};

Band bandOf(int bandCode)
{
    switch (bandCode) {
    case bandCode5GHz:
        return Band::Ghz5;
    case bandCode6GHz:
        return Band::Ghz6;
    case bandCodeSubGhz:
        return Band::SubGhz;
    default:
        return Band::Ghz2p4;
    }
}

// A fixed seed per file name.
uint32_t seedOf(const std::string& name)
{
    // This is 32-bit FNV-1a: xor first, then multiply, wrapping at 32 bits. Reading the characters
    // as unsigned keeps the result the same where plain char is signed.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// The smallest count of units of unitBytes, at least target, that fills
// whole chunks.
unsigned wholeChunks(unsigned target, size_t unitBytes, unsigned chunk)
{
    // The smallest number of units whose bytes divide evenly into chunks. For 260-byte sweeps and
    // 772-byte chunks the common divisor is 4, so step is 193 and a target of 60 becomes 193
    // sweeps, exactly 65 chunks. When unit and chunk are equal, step is 1 and the target stands.
    // The chunk must not be zero.
    const unsigned step = chunk / std::gcd(chunk, static_cast<unsigned>(unitBytes));
    return (target + step - 1) / step * step;
}

// Files are named from the resource root, and seeded by that name alone so
// that every build writes the same bytes wherever the root lies.
struct FileName {
    // Only a reference, so the root string must outlive this object.
    const std::string& root;
    std::string name;

    std::string path() const { return root + "/" + name; }
};

void writeSweeps(const DemoInstrument& instrument, const AccessoryProtocol& protocol, const FileName& file,
                 int bandCode, int region, Scene scene, unsigned chunk, unsigned target)
{
    SpectrumScene source(instrument.grid(bandCode, region), bandOf(bandCode), scene, seedOf(file.name));
    // The first sweep is made early to measure its bytes and is kept as the first in the file. The
    // count relies on later sweeps having the same size.
    std::vector<std::vector<Bytes>> sweeps{instrument.sweepPackets(bandCode, source.nextSweep())};
    size_t sweepBytes = 0;
    for (const Bytes& p : sweeps[0])
        sweepBytes += p.size();
    const unsigned count = wholeChunks(target, sweepBytes, chunk);
    while (sweeps.size() < count)
        sweeps.push_back(instrument.sweepPackets(bandCode, source.nextSweep()));

    // Each packet is expected to hold an equal share of the grid, for example 100 points over two
    // packets, 50 each.
    PacketFile packets(protocol, chunk);
    for (const auto& sweep : sweeps)
        for (const Bytes& p : sweep)
            packets.add(p, {PacketExpectation::Spectrum, bandCode,
                            static_cast<unsigned>(instrument.grid(bandCode, region).points / sweep.size())});
    packets.write(file.path());
}

void writeTraces(const DemoInstrument& instrument, const AccessoryProtocol& protocol, const FileName& file, Scene scene,
                 unsigned chunk)
{
    PowerScene source(instrument.powerSamples(), instrument.triggerSample(), scene, seedOf(file.name));
    PacketFile packets(protocol, chunk);
    for (unsigned t = 0; t < powerTraces; ++t) {
        // Here too the samples are shared evenly: 240 samples in six packets make 40 per packet.
        const std::vector<Bytes> trace = instrument.tracePackets(source.nextTrace());
        for (const Bytes& p : trace)
            packets.add(p,
                        {PacketExpectation::Power, 0, static_cast<unsigned>(instrument.powerSamples() / trace.size())});
    }
    packets.write(file.path());
}

void writeScans(const DemoInstrument& instrument, const AccessoryProtocol& protocol, const FileName& file)
{
    // A chunk of one byte divides any packet length, so scans need no rounding to whole chunks.
    PacketFile packets(protocol, 1);
    for (unsigned scan = 0; scan < accessPointScans; ++scan)
        for (const Bytes& p : instrument.scanPackets(scan))
            packets.add(p, {PacketExpectation::Ssid, 0, 0, instrument.scanAccessPoints()});
    packets.write(file.path());
}

void writeModel(const Model& model, const std::string& root)
{
    const std::unique_ptr<DemoInstrument> instrument = model.make();
    // Made before anything is written, so a model whose discover reply is refused throws without
    // leaving files.
    const std::unique_ptr<AccessoryProtocol> protocol = instrument->protocol();
    const std::string base = model.prefix;

    writeFile(FileName{root, base + "discover.bin"}.path(), instrument->discoverReply());
    const Bytes ack = instrument->settingsAck();
    if (protocol->checkSettingsAck(ack.data(), static_cast<unsigned>(ack.size())) != ParseStatus::ok)
        throw std::runtime_error(base + ": the settings acknowledgement is refused");
    writeFile(FileName{root, base + "settings.bin"}.path(), ack);

    // Band, then scenario, forms the name: the 5 GHz sweeps without signals end in
    // "spectrum5GHzNone.bin".
    for (const auto& [name, scene] : scenarios) {
        for (const BandFiles& band : model.bands)
            writeSweeps(*instrument, *protocol, {root, base + "spectrum" + band.namePart + name + ".bin"},
                        band.bandCode, 0, scene, band.chunk, band.sweeps);
        if (model.powerChunk != 0)
            writeTraces(*instrument, *protocol, {root, base + "power" + name + ".bin"}, scene, model.powerChunk);
    }
    for (int region : model.subGhzRegions)
        writeSweeps(*instrument, *protocol, {root, base + "spectrum" + regionNames[region] + ".bin"}, bandCodeSubGhz,
                    region, Scene::Ism, subGhzChunk, subGhzSweeps);
    // Instruments without a scan report zero and get no file.
    if (instrument->scanAccessPoints() != 0)
        writeScans(*instrument, *protocol, {root, base + "ssid.bin"});
}

} // namespace

// An exception from one model ends the run, leaving the files of earlier models in place.
void writeDemoModels(const std::string& root)
{
    for (const Model& model : models())
        writeModel(model, root);
}

} // namespace demo
