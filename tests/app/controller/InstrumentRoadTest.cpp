// The whole road of an instrument's data: packets of a real family through
// the controller's data handler into the live history file, the replay
// loader from there into the band buffers and the graded access-point list,
// and a capture exported from that file replayed to the same picture.
#include "MeasurementTestSupport.h"

#include "controller/AccessoryCommunicationDelegate.h"
#include "controller/ConnectionEnvironment.h"
#include "history/HistoryDatabase.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "services/DataLogFile.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Must stay above 100: the loop in the test puts network packets after sweeps 40 and 100, and a
// smaller count would drop one of them from the stream.
constexpr size_t sweepCount = 120;

void append(std::vector<uint8_t>& stream, const Packet& p)
{
    stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
}

// What the views would show: the 2.4 GHz sweeps and the graded networks.
struct Picture {
    // One entry per sweep in buffer order, so sweeps[k] is compared with the k-th packet sent.
    std::vector<std::vector<float>> sweeps;
    int32_t pointCount = 0;
    // Keyed by channel, so two access points on one channel would leave only the later one; the
    // test keeps its three networks on 1, 6 and 11.
    std::map<uint8_t, std::pair<float, float>> networks; // channel: utilisation, grade

    // Copies the values out of the state, so the live picture stays as it was when the loader
    // later fills the same buffers from the capture.
    static Picture of(const AppState& state)
    {
        Picture picture;
        const SpectrumBandData& band = state.bands[slotIndex(BandSlot::Ghz2p4)];
        // Reads 256 levels from each sweep whatever the band says; the test checks that pointCount
        // is 256 as well.
        for (size_t i = 0; i < band.sweeps.size(); ++i)
            picture.sweeps.emplace_back(band.sweeps.levels(i), band.sweeps.levels(i) + 256);
        picture.pointCount = band.pointCount;
        for (const AccessPoint* ap : state.accessPoints)
            picture.networks[static_cast<uint8_t>(ap->channel)] = {ap->utilizationPercent, ap->grade};
        return picture;
    }
};

class InstrumentRoadTest : public ::testing::Test {
protected:
    InstrumentRoadTest()
    {
        state->commonSettings.displayMode = DisplayMode::spectrum;
        state->spectrumSettings.band = SpectrumBand::Ghz2p4;
        ControllerServices services;
        services.appState = state.get();
        services.dataLog = DataLogFile::getInstance();
        services.dataLogDirectory = folder.path() + "/";
        services.environment = systemConnectionEnvironment();
        // With no connection thread the test drives the delegate itself, and must set by hand the
        // link state that thread would have reached.
        services.startThread = false;
        delegate = std::make_unique<AccessoryCommunicationDelegate>(services);
    }

    // Hands the bytes to the data handler as USB reads of the given size.
    void receive(std::vector<uint8_t> bytes, size_t readSize)
    {
        // The last read is cut to what is left: 1000 bytes in reads of 777 arrive as 777 and then
        // 223.
        for (size_t at = 0; at < bytes.size(); at += readSize)
            delegate->onDataReceived(nullptr, nullptr, bytes.data() + at,
                                     static_cast<unsigned>(std::min(readSize, bytes.size() - at)));
    }

    // The window runs from the given time to a second past now, so rows stamped while the test
    // runs lie inside it.
    void showEverythingUntilNow(int64_t since)
    {
        state->windowStart = since;
        state->playPosition = currentTimeMillis() + 1000;
        state->displaySpanMs = 600000;
    }

    // Members are destroyed in reverse order: the loader, the analysis and the delegate go before
    // the state they point into, and the folder goes last, after the histories whose files it
    // holds.
    kite::test::TempFolder folder;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
    ChannelUtilisation analysis{*state};
    // Holds the raw pointers the state's histories have at construction, so the test creates and
    // opens files on those same objects and never replaces them.
    HistoryReplayLoader loader{*state, state->liveHistory.get(), state->captureHistory.get(), &analysis};
};

TEST_F(InstrumentRoadTest, PacketsReachTheViewsThroughTheHistoryAndReplayFromACapture)
{
    const int64_t start = currentTimeMillis();
    ASSERT_TRUE(state->liveHistory->create(folder / "history.db"));

    const Packet reply = sondu2DiscoverReply();
    receive(reply.bytes, reply.bytes.size());
    ASSERT_TRUE(delegate->controllerState().identified);
    ASSERT_EQ(state->hardware.product, AccessoryProtocolSondu2::familyCode);
    // What the connection thread records when it starts the stream.
    state->liveHistory->insertHardwareInfo();
    state->liveHistory->insertAppState(false);
    // Set by hand after the discover reply has been taken; the first sweeps then move the link
    // from awaitingData to streaming, which is checked below.
    delegate->controllerState().ready = true;
    delegate->controllerState().state = LinkState::awaitingData;

    std::vector<uint8_t> stream;
    for (size_t k = 0; k < sweepCount; ++k) {
        append(stream, sondu2SweepPacket(k));
        if (k == 40 || k == 100)
            append(stream, ssidPacket({sondu2NetworkRecord(1, "Lobby", -60), sondu2NetworkRecord(6, "Office", -60),
                                       sondu2NetworkRecord(11, "Lab", -60)}));
    }
    receive(stream, 777); // packets split across reads
    EXPECT_EQ(delegate->controllerState().state, LinkState::streaming);

    // Nothing reaches the band buffers but through the history.
    EXPECT_EQ(state->bands[slotIndex(BandSlot::Ghz2p4)].sweeps.size(), 0u);
    EXPECT_TRUE(state->accessPoints.empty());

    showEverythingUntilNow(start - 1000);
    loader.update();
    const Picture live = Picture::of(*state);
    ASSERT_EQ(live.sweeps.size(), sweepCount);
    EXPECT_EQ(live.pointCount, 256);
    // A second parser, given the same discover reply, works out the expected levels apart from the
    // delegate's own.
    AccessoryProtocolSondu2 family;
    ASSERT_EQ(family.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);
    for (size_t k : {size_t{0}, size_t{7}, sweepCount - 1}) {
        const Packet p = sondu2SweepPacket(k);
        std::vector<float> sent(768);
        unsigned count = 0;
        int band = 0;
        uint8_t index = 0;
        ASSERT_EQ(family.parseSpectrumPacket(p.data(), p.size(), sent.data(), 768, &count, &band, &index), 0);
        sent.resize(count);
        // Compares exactly, length included, so a level rounded or a sweep shifted on the way
        // through the history file fails here.
        EXPECT_EQ(live.sweeps[k], sent) << "sweep " << k;
    }
    ASSERT_EQ(live.networks.size(), 3u);
    // All three networks were sent at -60, so the signal cannot explain a difference between
    // channels 6 and 11; the use of the channel must.
    const auto& [busy, busyGrade] = live.networks.at(6);
    const auto& [idle, idleGrade] = live.networks.at(11);
    EXPECT_GT(busy, idle + 10.0f);
    EXPECT_GT(idleGrade, busyGrade);
    EXPECT_GT(busyGrade, 0.0f);

    const std::string capture = folder / "capture.db";
    ASSERT_TRUE(state->liveHistory->exportRange(capture, -1, -1));
    ASSERT_TRUE(state->captureHistory->open(capture));
    // Makes the next update read the capture in place of the live history; the window set earlier
    // still applies.
    state->captureReplayMode = true;
    loader.update();
    const Picture replayed = Picture::of(*state);
    EXPECT_EQ(replayed.sweeps, live.sweeps);
    EXPECT_EQ(replayed.pointCount, live.pointCount);
    EXPECT_EQ(replayed.networks, live.networks);
    EXPECT_EQ(state->hardware.product, AccessoryProtocolSondu2::familyCode);
}

} // namespace
