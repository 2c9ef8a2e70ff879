/*
 * Turns the demo settings into a row of the model table, a file name and then chunks of bytes to
 * feed. A caller picks the model, builds a path from its prefix, loads the file once and steps
 * through it with nextDemoChunk(). Nothing is kept here between calls: the caller owns both the
 * bytes and the offset.
 */
#include "controller/DemoFiles.h"

#include "base/Data.h"
#include "platform/FileUtils.h"

#include <iterator>

namespace {

// The sub-1 GHz families and the Sondu Kelp's have no power mode: their
// models play no power files, so the power view is never offered for them.
constexpr DemoModel models[] = {
    {"packets/Sondu/Sondu_", 52, 0, 62},
    {"packets/Sondu2/Sondu2_", 260, 0, 1254},
    {"packets/SonduTern/SonduTern_", 260, 516, 0},
    {"packets/SonduS1G/MARL/SonduS1G_", 260, 0, 0},
    {"packets/SonduS1G/Sedge/SonduS1G_", 260, 0, 0},
    {"packets/SonduKelp/SonduKelp_", 260, 516, 0},
    {"packets/Sondu6E/Sondu6E_", 772, 772, 0},
};

constexpr const char* scenarioNames[] = {"None", "Wifi", "Dect", "Dsss"};

// Indexed by the region's number, so the order is fixed.
constexpr const char* regionNames[] = {"USA", "China", "Europe", "Japan", "Korea", "Singapore", "315MHz", "433MHz"};

// Scenarios past the named ones add nothing, not even the extension.
std::string scenarioPart(int scenario)
{
    // Scenario 1 gives "Wifi.bin"; -1 or 4 gives an empty string.
    if (scenario < 0 || scenario >= static_cast<int>(std::size(scenarioNames)))
        return {};
    return std::string(scenarioNames[scenario]) + ".bin";
}

} // namespace

const DemoModel* demoModelFor(int demoModel)
{
    if (demoModel < 0 || demoModel >= static_cast<int>(std::size(models)))
        return nullptr;
    return &models[demoModel];
}

std::string demoDiscoverFile(const DemoModel& model) { return std::string(model.prefix) + "discover.bin"; }

std::string demoSettingsFile(const DemoModel& model) { return std::string(model.prefix) + "settings.bin"; }

std::string demoSsidFile(const DemoModel& model) { return std::string(model.prefix) + "ssid.bin"; }

std::string demoSpectrumFile(const DemoModel& model, BandSlot band, int scenario, int subGhzRegion)
{
    const std::string base = std::string(model.prefix) + "spectrum";
    switch (band) {
    case BandSlot::SubGhz:
        if (subGhzRegion < 0 || subGhzRegion >= static_cast<int>(std::size(regionNames)))
            return {};
        return base + regionNames[subGhzRegion] + ".bin";
    case BandSlot::Ghz5:
        // For the first model, scenario 1 gives "packets/Sondu/Sondu_spectrum5GHzWifi.bin".
        return scenario < 4 ? base + "5GHz" + scenarioPart(scenario) : base;
    case BandSlot::Ghz6:
        return scenario < 4 ? base + "6E" + scenarioPart(scenario) : base;
    case BandSlot::Ghz2p4:
        break;
    }
    return base + scenarioPart(scenario);
}

std::string demoPowerFile(const DemoModel& model, int scenario)
{
    return std::string(model.prefix) + "power" + scenarioPart(scenario);
}

unsigned demoChunkFor(const DemoModel& model, BandSlot band)
{
    switch (band) {
    case BandSlot::SubGhz:
        return demoSubGhzChunk;
    case BandSlot::Ghz5:
    case BandSlot::Ghz6:
        return model.chunk5And6GHz;
    case BandSlot::Ghz2p4:
        break;
    }
    return model.chunk2p4GHz;
}

bool loadDemoFile(kite::Data& data, const std::string& path)
{
    // The path is ignored while data holds bytes, so another scenario or region is read only after
    // the caller clears data. A failed read leaves data null, and the next call tries again.
    if (data.isNull() && !path.empty())
        data = kite::FileUtils::getInstance()->getDataFromFile(path);
    return !data.isNull();
}

unsigned char* nextDemoChunk(const kite::Data& data, int& offset, unsigned chunk)
{
    const int64_t size = data.getSize();
    if (data.isNull() || chunk == 0 || size < chunk)
        return nullptr;
    // With 600 bytes and a chunk of 260 the offsets are 0 and 260; at 520 a chunk would end at
    // 780, so the offset returns to 0 and the last 80 bytes are not fed.
    if (offset < 0 || size < offset + static_cast<int64_t>(chunk))
        offset = 0;
    unsigned char* at = data.getBytes() + offset;
    offset += static_cast<int>(chunk);
    return at;
}
