/*
 * Checks the recorded packet files that the demo plays against the same protocol parsers that read
 * an instrument's replies. A model's discover file is identified first; the hardware flags it
 * yields decide which files must exist, and the protocol it yields parses them. Each file is then
 * walked packet by packet, the frame length giving the step to the next. Further tests pin the
 * file names, including those for numbers out of range, and the networks found in the recorded
 * scans.
 */
#include "DemoFixtures.h"

#include "radio/AccessPoint.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// What one file is held to: its size must be a multiple of chunk, and its packets must carry kind.
// bandCode is compared for spectrum packets and is 0 otherwise.
struct PlayableFile {
    std::string name;
    unsigned chunk; // 0: one packet at a time
    int kind;       // packet type
    int bandCode;   // spectrum files
};

// Every file a model can play: what its discover file says it supports,
// crossed with the model's chunks, the four scenarios and the regions.
std::vector<PlayableFile> playableFiles(int model, const HardwareInfo& h)
{
    // The model must be a known one: demoModelFor returns null for others, such as 7, and the
    // result is dereferenced unchecked.
    const DemoModel& m = *demoModelFor(model);
    std::vector<PlayableFile> files;
    // The slot selects the file and its chunk, the band code is what the parser must report for
    // the packets inside. A supported band with chunk 0 is left out below.
    const struct {
        bool supported;
        BandSlot slot;
        int bandCode;
    } bands[] = {{h.supports2p4GHz != 0, BandSlot::Ghz2p4, bandCode2p4GHz},
                 {h.supports5GHz != 0, BandSlot::Ghz5, bandCode5GHz},
                 {h.supports6GHz != 0, BandSlot::Ghz6, bandCode6GHz}};
    for (int scenario = 0; scenario < 4; ++scenario) {
        for (const auto& band : bands)
            if (band.supported && demoChunkFor(m, band.slot) != 0)
                files.push_back({demoSpectrumFile(m, band.slot, scenario, 0), demoChunkFor(m, band.slot), codeSpectrum,
                                 band.bandCode});
        if (h.supportsPower && m.powerChunk != 0)
            files.push_back({demoPowerFile(m, scenario), m.powerChunk, codePower, 0});
    }
    // Sub-GHz files vary by region and not by scenario, which stays 0. Regions 0 to 5 share the
    // 900 MHz flag, 6 needs 315 MHz and 7 needs 433 MHz, so an instrument with 900 MHz alone gives
    // six files.
    for (int region = 0; region < 8; ++region) {
        const bool supported = region <= 5 ? h.supports900MHz : region == 6 ? h.supports315MHz : h.supports433MHz;
        if (h.supportsSubGhz && supported)
            files.push_back(
                {demoSpectrumFile(m, BandSlot::SubGhz, 0, region), demoSubGhzChunk, codeSpectrum, bandCodeSubGhz});
    }
    // One scan file serves the whole model, whatever the scenario. Its chunk of 0 exempts it from
    // the size check.
    if (h.ssid2p4GHz || h.ssid5GHz || h.supportsSsid)
        files.push_back({demoSsidFile(m), 0, codeSsid, 0});
    // For example, two playable bands, power and scans give 4 * (2 + 1) + 1 = 13 files.
    return files;
}

// Checks one packet with its family's parser; returns the access points an
// SSID packet completed.
size_t checkPacket(const AccessoryProtocol& protocol, const PlayableFile& file, const uint8_t* p, unsigned n)
{
    float values[1000];
    unsigned count = 0;
    uint8_t index = 255;
    int band = 0;
    bool flag = false, complete = false;
    // Fresh for each packet, so its size counts this packet's access points alone; spectrum and
    // power packets leave it empty and return 0.
    AccessPointList records;
    switch (file.kind) {
    case codeSpectrum:
        EXPECT_EQ(protocol.parseSpectrumPacket(p, n, values, 768, &count, &band, &index), ParseStatus::ok);
        EXPECT_EQ(band, file.bandCode);
        // A packet can parse and still carry no levels, which would draw nothing, so the count is
        // checked as well.
        EXPECT_GT(count, 0u);
        break;
    case codePower:
        EXPECT_EQ(protocol.parsePowerPacket(p, n, values, 1000, &count, &index, &flag), ParseStatus::ok);
        EXPECT_GT(count, 0u);
        break;
    case codeSsid:
        EXPECT_EQ(protocol.parseSsidRecords(p, n, &flag, &complete, &records), ParseStatus::ok);
        break;
    }
    return records.size();
}

// The parameter is the model number, which also indexes demoModelFamilies.
class DemoFiles : public ::testing::TestWithParam<int> {};

TEST_P(DemoFiles, EveryPlayableFileHoldsWholeChunksOfPacketsThatParse)
{
    const int model = GetParam();
    DemoIdentity id = identifyDemoModel(model);
    // Fatal, because the protocol and the hardware flags used from here on come from this
    // identification.
    ASSERT_EQ(id.status, ParseStatus::ok) << "discover file of model " << model;
    EXPECT_EQ(id.hardware.product, demoModelFamilies[model]);

    const std::vector<uint8_t> ack = readDemoFile(demoSettingsFile(*demoModelFor(model)));
    EXPECT_EQ(id.protocol->checkSettingsAck(ack.data(), static_cast<unsigned>(ack.size())), ParseStatus::ok);

    const std::vector<PlayableFile> files = playableFiles(model, id.hardware);
    // Without this, a model with no files would pass by never entering the loop.
    ASSERT_FALSE(files.empty());
    for (const PlayableFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::vector<uint8_t> bytes = readDemoFile(file.name);
        // An empty file has to be caught here: 0 is a multiple of every chunk, and the packet walk
        // would not run.
        ASSERT_FALSE(bytes.empty());
        if (file.chunk != 0) {
            EXPECT_EQ(bytes.size() % file.chunk, 0u);
        }
        size_t accessPoints = 0;
        // The step is the length of the packet just checked: packets of 40 bytes in a file of 120
        // are read at 0, 40 and 80.
        for (size_t at = 0; at < bytes.size();) {
            const unsigned left = static_cast<unsigned>(bytes.size() - at);
            const int n = id.protocol->getFrameLength(bytes.data() + at, left);
            // Fatal, since a length of zero or less would keep the walk from moving forward.
            ASSERT_GT(n, 4) << "at byte " << at; // no "no levels" packets either
            // The packet type sits in the top three bits of the second byte: 0x60 >> 5 is 3, the
            // discover code, and 0x40 >> 5 is 2, the settings code.
            ASSERT_EQ(bytes[at + 1] >> 5, file.kind) << "at byte " << at;
            accessPoints += checkPacket(*id.protocol, file, bytes.data() + at, static_cast<unsigned>(n));
            at += static_cast<size_t>(n);
        }
        if (file.kind == codeSsid) {
            EXPECT_GE(accessPoints, 12u);
        }
    }
}

// A model plays power traces exactly when its instrument has a power mode:
// power files for a model without one would never be fed, and a power
// model without files would leave its power view bare.
TEST_P(DemoFiles, PowerIsPlayedExactlyWhereTheInstrumentMeasuresIt)
{
    const int model = GetParam();
    const DemoIdentity id = identifyDemoModel(model);
    ASSERT_EQ(id.status, ParseStatus::ok);
    const DemoModel& m = *demoModelFor(model);
    // Both sides are reduced to yes or no, so the check fails in either direction: a chunk without
    // the hardware flag, or the flag without a chunk.
    EXPECT_EQ(m.powerChunk != 0, id.hardware.supportsPower != 0);
    EXPECT_EQ(m.powerChunk != 0, id.protocol->supportsPower());
    if (m.powerChunk != 0) {
        for (int scenario = 0; scenario < 4; ++scenario)
            EXPECT_FALSE(readDemoFile(demoPowerFile(m, scenario)).empty()) << demoPowerFile(m, scenario);
    }
}

// Range leaves out its end, so the models are 0 to 6; 7 is the first number demoModelFor rejects.
INSTANTIATE_TEST_SUITE_P(Models, DemoFiles, ::testing::Range(0, 7));

TEST(DemoFileNames, FollowModelBandScenarioAndRegion)
{
    // The last three rows are out of range: scenarios 4 and 9 leave the name cut off after
    // "spectrum", and region 8 gives an empty name. The Sub-GHz rows show that the region alone
    // picks the file, even with scenario 1.
    const struct {
        int model;
        BandSlot band;
        int scenario;
        int region;
        const char* name;
    } cases[] = {
        {6, BandSlot::Ghz5, 1, 0, "packets/Sondu6E/Sondu6E_spectrum5GHzWifi.bin"},
        {6, BandSlot::Ghz6, 3, 0, "packets/Sondu6E/Sondu6E_spectrum6EDsss.bin"},
        {0, BandSlot::Ghz2p4, 2, 0, "packets/Sondu/Sondu_spectrumDect.bin"},
        {3, BandSlot::SubGhz, 1, 2, "packets/SonduS1G/MARL/SonduS1G_spectrumEurope.bin"},
        {4, BandSlot::SubGhz, 1, 6, "packets/SonduS1G/Sedge/SonduS1G_spectrum315MHz.bin"},
        {2, BandSlot::Ghz5, 4, 0, "packets/SonduTern/SonduTern_spectrum"},
        {1, BandSlot::Ghz2p4, 9, 0, "packets/Sondu2/Sondu2_spectrum"},
        {5, BandSlot::SubGhz, 0, 8, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(demoSpectrumFile(*demoModelFor(c.model), c.band, c.scenario, c.region), c.name);
    EXPECT_EQ(demoPowerFile(*demoModelFor(1), 0), "packets/Sondu2/Sondu2_powerNone.bin");
    // An unknown power scenario leaves a cut-off name too, not an empty one.
    EXPECT_EQ(demoPowerFile(*demoModelFor(0), 4), "packets/Sondu/Sondu_power");
    EXPECT_EQ(demoSsidFile(*demoModelFor(5)), "packets/SonduKelp/SonduKelp_ssid.bin");
    EXPECT_EQ(demoModelFor(7), nullptr);
    EXPECT_EQ(demoModelFor(255), nullptr);
}

// The demo's "Free WiFi" networks are in the recorded scans of every family
// that scans.
TEST(DemoFiles, ScansHoldTheFreeWifiNetworks)
{
    for (int model : {1, 2, 5}) {
        SCOPED_TRACE(model);
        DemoIdentity id = identifyDemoModel(model);
        const std::vector<uint8_t> bytes = readDemoFile(demoSsidFile(*demoModelFor(model)));
        // Only the first packet is read, so the whole scan, both networks included, has to fit in
        // it; complete is checked for that reason.
        const int n = id.protocol->getFrameLength(bytes.data(), static_cast<unsigned>(bytes.size()));
        ASSERT_GT(n, 0);
        bool start = false, complete = false;
        AccessPointList records;
        ASSERT_EQ(id.protocol->parseSsidRecords(bytes.data(), static_cast<unsigned>(n), &start, &complete, &records),
                  0);
        const auto& demo = AccessoryProtocolSondu25::demoBssid;
        // The last byte of the address is left out of the comparison, so networks that differ only
        // there all count. The name is taken up to ssidLength, and bytes behind it play no part.
        const auto freeWifi = std::count_if(records.begin(), records.end(), [&](const auto& ap) {
            return std::equal(demo.begin(), demo.end() - 1, ap->bssid.begin()) &&
                   std::string(ap->ssid.begin(), ap->ssid.begin() + ap->ssidLength) == "Free WiFi";
        });
        EXPECT_EQ(freeWifi, model == 1 ? 1 : 2); // the 2.4 GHz-only family hears one
        EXPECT_TRUE(complete);
    }
}

} // namespace
