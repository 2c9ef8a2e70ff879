#pragma once

#include "records/SpectrumBand.h"

#include <cstdint>
#include <string>

namespace kite {
class Data;
}

// One instrument model the demo can play: the folder and name prefix of its
// recorded packet files and the bytes fed per step. A chunk of 0 means the
// model has no such files.
struct DemoModel {
    const char* prefix;
    unsigned chunk2p4GHz;
    unsigned chunk5And6GHz;
    unsigned powerChunk;
};

inline constexpr unsigned demoSubGhzChunk = 260;

// The model of a demoModel setting; null for 7 and above (no demo).
const DemoModel* demoModelFor(int demoModel);

// File names, from the resource root.
std::string demoDiscoverFile(const DemoModel& model);
std::string demoSettingsFile(const DemoModel& model);
std::string demoSsidFile(const DemoModel& model);
// The sweeps of a band (the sub-GHz file follows the region, the others the
// scenario); empty for a sub-GHz region without a name.
std::string demoSpectrumFile(const DemoModel& model, BandSlot band, int scenario, int subGhzRegion);
std::string demoPowerFile(const DemoModel& model, int scenario);
// The bytes per step of a band; 0 when the model lacks the band.
unsigned demoChunkFor(const DemoModel& model, BandSlot band);

// Reads a whole file into data through the file utilities, unless data
// already holds bytes; true when it holds bytes afterwards.
bool loadDemoFile(kite::Data& data, const std::string& path);

// The next chunk of a loaded file: when fewer than offset + chunk bytes
// remain, the offset first returns to 0, so a chunk never straddles the
// end. Null (nothing to feed) for an empty file, a chunk of 0 or a file
// shorter than one chunk; otherwise the chunk's first byte, with the
// offset advanced past it.
unsigned char* nextDemoChunk(const kite::Data& data, int& offset, unsigned chunk);
