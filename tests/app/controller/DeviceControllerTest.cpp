/*
 * Feeds raw bytes to the controller and checks how it joins them into packets, which link states
 * accept which reply, and which devices it takes. The AwaitingDiscover tests attach an instrument
 * and deliver bytes through the rig, while the demo feed tests call onDataReceived directly with a
 * null device. Received bytes wait in a buffer until a packet is complete; receiveLength tells how
 * many are still held, so 0 after a delivery means they were handled or dropped. The filter test
 * needs no traffic and only asks whether an enumerated device is accepted.
 */
#include "ControllerHarness.h"

#include <cmath>

namespace {

// An S1G instrument that the state machine has asked for its discover reply.
struct AwaitingDiscover : ::testing::Test {
    void SetUp() override
    {
        // Attaching comes before the step, and a failed ASSERT here keeps the test body from
        // running, so each test can rely on starting in awaitingDiscoverReply.
        ASSERT_TRUE(rig.attach());
        rig.step();
        ASSERT_EQ(rig.controller->getConnectionState(), LinkState::awaitingDiscoverReply);
    }
    DeviceControllerState& record() { return rig.controller->controllerState(); }
    // Hands over the bytes as one send, so a test controls where a packet is split by calling this
    // more than once.
    void deliver(std::vector<unsigned char> bytes)
    {
        rig.send(std::move(bytes));
        rig.settle();
    }
    // Product 11 matches the family that subGhzDiscoverReply reports.
    ControllerRig rig{11};
};

TEST_F(AwaitingDiscover, ReplySplitAcrossReadsIsHandledOnTheSecond)
{
    const std::vector<unsigned char> reply = subGhzDiscoverReply();
    // The first part is the single first byte of the reply. It has to stay in the buffer, since
    // the second part can't be recognised without it.
    deliver({reply.begin(), reply.begin() + 1});
    EXPECT_EQ(record().receiveLength, 1u);
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::awaitingDiscoverReply);

    deliver({reply.begin() + 1, reply.end()});
    EXPECT_EQ(record().receiveLength, 0u);
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::identified);
    EXPECT_TRUE(record().identified);
    EXPECT_EQ(rig.state.hardware.product, 11);
    EXPECT_NE(rig.controller->getDeviceDescription(), "");
}

TEST_F(AwaitingDiscover, GarbageBeforeTheSyncByteIsSkipped)
{
    std::vector<unsigned char> bytes{0x00, 0x11, 0x22};
    // The reply follows the garbage in the same delivery, so skipping must go on to parse the rest
    // of the buffer instead of discarding the whole read.
    const std::vector<unsigned char> reply = subGhzDiscoverReply();
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    deliver(bytes);
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::identified);
    EXPECT_EQ(record().receiveLength, 0u);
}

TEST_F(AwaitingDiscover, BytesWithoutSyncAreDropped)
{
    deliver({0x01, 0x02, 0x03, 0x04, 0x05});
    // Nothing is held back when no byte can start a packet, so noise does not pile up in front of
    // a later reply.
    EXPECT_EQ(record().receiveLength, 0u);
    // A spectrum packet before any discover reply is skipped too.
    deliver({0xAA, 0xA0, 0x00, 0x00, 0x10, 0x20});
    EXPECT_EQ(record().receiveLength, 0u);
    EXPECT_FALSE(record().identified);
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::awaitingDiscoverReply);
}

TEST_F(AwaitingDiscover, UnknownFamilyDropsEverythingHeld)
{
    std::vector<unsigned char> bytes(40, 0);
    bytes[0] = 0xAA;
    bytes[1] = 0x60;
    // The third byte of a discover reply names the family, and there is no protocol for 5. The
    // length of such a reply is then unknown, so there is no telling where the next packet begins.
    bytes[2] = 5;
    const std::vector<unsigned char> reply = subGhzDiscoverReply();
    // A valid reply follows in the same delivery. The link still waiting afterwards shows that it
    // was dropped along with the unknown one.
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    deliver(bytes);
    EXPECT_EQ(record().receiveLength, 0u);
    EXPECT_EQ(record().currentProtocol(), nullptr);
    EXPECT_EQ(rig.controller->getDeviceDescription(), "");
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::awaitingDiscoverReply);
}

TEST_F(AwaitingDiscover, LaterDiscoverRepliesAndStrayStatusesAreIgnored)
{
    deliver(subGhzDiscoverReply());
    ASSERT_EQ(rig.controller->getConnectionState(), LinkState::identified);
    const std::string description = rig.controller->getDeviceDescription();
    // Holding this pointer keeps the first protocol object alive, so a replacement could not reuse
    // its address and pass the comparison below.
    const std::shared_ptr<AccessoryProtocol> protocol = record().currentProtocol();

    deliver(polledDiscoverReply());
    EXPECT_EQ(record().currentProtocol(), protocol);
    EXPECT_EQ(rig.controller->getDeviceDescription(), description);
    EXPECT_EQ(rig.state.hardware.product, 11);

    // An authentication status while not awaiting one changes nothing.
    deliver({0xAA, 0x04, 'S', 0x00});
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::identified);
}

// Only the acknowledgement the link waits for starts the stream: bytes that
// look like one in any other state (a garbled stream) would start it again
// and record the settings once more each time.
TEST_F(AwaitingDiscover, OnlyAnAwaitedSettingsAcknowledgementStartsTheStream)
{
    // Identifies the instrument first, so that a protocol is there to recognise the
    // acknowledgement.
    deliver(subGhzDiscoverReply());
    for (LinkState state : {LinkState::awaitingSettingsAck, LinkState::awaitingDiscoverReply, LinkState::identified,
                            LinkState::sendSettings, LinkState::requestStream, LinkState::awaitingData,
                            LinkState::streaming, LinkState::stopped}) {
        SCOPED_TRACE(state);
        const bool awaited = state == LinkState::awaitingSettingsAck;
        rig.controller->setConnectionState(state);
        // Set in each pass, so that the link state is what differs between the cases.
        record().identified = true;
        // The assembly and the countdown start out filled to make the reset visible. The awaited
        // acknowledgement empties the values and indices and sets the countdown to 0; in the other
        // states they keep their contents and the countdown stays 3.
        record().band24Assembly.values = {1.0f, 2.0f};
        record().band24Assembly.packetIndices = {0};
        record().powerDecimationCountdown = 3;
        deliver(settingsAck);
        EXPECT_EQ(rig.controller->getConnectionState(), awaited ? LinkState::startStream : state);
        EXPECT_EQ(record().band24Assembly.values.empty(), awaited);
        EXPECT_EQ(record().band24Assembly.packetIndices.empty(), awaited);
        EXPECT_EQ(record().powerDecimationCountdown, awaited ? 0 : 3);
    }
}

TEST_F(AwaitingDiscover, ReplyResetsTracesAndFixesTheDisplayMode)
{
    // The S1G instrument has no power view: a power display turns to
    // spectrum and the layout is redone.
    rig.state.commonSettings.displayMode = DisplayMode::power;
    rig.state.spectrumSettings.band = SpectrumBand::SubGhz;
    rig.state.layoutChanged = false;
    // An arbitrary starting value, so that a match below shows the reply set the limits from the
    // band.
    rig.state.amplitudeTop = 55.0f;
    deliver(subGhzDiscoverReply());
    EXPECT_EQ(rig.state.commonSettings.displayMode, DisplayMode::spectrum);
    EXPECT_TRUE(rig.state.layoutChanged);
    // A NaN never compares equal, so this stops the test with the real cause before the limits are
    // compared.
    ASSERT_FALSE(std::isnan(rig.state.bandMaximumAmplitude()));
    EXPECT_FLOAT_EQ(rig.state.amplitudeTop, rig.state.bandMaximumAmplitude());
    EXPECT_FLOAT_EQ(rig.state.amplitudeBottom, rig.state.bandMinimumAmplitude());
}

TEST(DeviceControllerDemoFeed, ReplyWithoutDeviceIdentifiesOnlyWhileNoneIsConnected)
{
    ControllerRig rig{11};
    std::vector<unsigned char> reply = subGhzDiscoverReply();
    rig.controller->setConnectionState(LinkState::awaitingDiscoverReply);
    // The same bytes are fed twice and only this flag differs: data without a device is ignored
    // while an instrument is connected and identifies the link once none is.
    rig.state.deviceConnected = true;
    rig.controller->onDataReceived(nullptr, nullptr, reply.data(), static_cast<unsigned>(reply.size()));
    EXPECT_FALSE(rig.controller->controllerState().identified);
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::awaitingDiscoverReply);

    rig.state.deviceConnected = false;
    rig.controller->onDataReceived(nullptr, nullptr, reply.data(), static_cast<unsigned>(reply.size()));
    EXPECT_TRUE(rig.controller->controllerState().identified);
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::identified);
}

TEST(DeviceControllerDemoFeed, OtherThreadsResetTheAssembliesThroughTheFeed)
{
    // The replay reset runs on the connection thread while the USB thread
    // may be feeding: the assemblies are emptied by the next feed instead.
    ControllerRig rig{11};
    DeviceControllerState& record = rig.controller->controllerState();
    // Two bytes of an unfinished discover reply stay in the buffer, which gives the reset
    // something to discard.
    std::vector<unsigned char> start{0xAA, 0x60};
    rig.controller->onDataReceived(nullptr, nullptr, start.data(), 2);
    record.subGhzAssembly.values = {1.0f};
    record.subGhzAssembly.packetIndices = {0};
    rig.state.captureReplayMode = true;
    rig.controller->runTick();
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::discover);
    // The tick has already moved the link to discover, yet the assembly is untouched until the
    // next feed.
    EXPECT_FALSE(record.subGhzAssembly.values.empty());
    // This byte can't start a packet. Had the two held bytes survived, it would have joined them
    // and three would be held; with them gone it is dropped and the length is 0.
    std::vector<unsigned char> next{0x01};
    rig.controller->onDataReceived(nullptr, nullptr, next.data(), 1);
    EXPECT_TRUE(record.subGhzAssembly.values.empty());
    EXPECT_TRUE(record.subGhzAssembly.packetIndices.empty());
    EXPECT_EQ(record.receiveLength, 0u) << "the held bytes went with the reset";
}

TEST(DeviceControllerDemoFeed, ReceiveBufferGrowsByTheShortfall)
{
    ControllerRig rig{11};
    DeviceControllerState& record = rig.controller->controllerState();
    ASSERT_EQ(record.receiveCapacity, AccessoryCommunicationDelegate::initialReceiveCapacity);
    // An incomplete discover reply stays held while more arrives.
    std::vector<unsigned char> start{0xAA, 0x60};
    rig.controller->onDataReceived(nullptr, nullptr, start.data(), 2);
    std::vector<unsigned char> filler(1500, 0x01);
    rig.controller->onDataReceived(nullptr, nullptr, filler.data(), static_cast<unsigned>(filler.size()));
    // The new capacity is the 2 bytes held plus the 1500 arriving plus 100 spare, 1602 in total,
    // whatever the initial capacity was.
    EXPECT_EQ(record.receiveCapacity, 2u + 1500u + 100u);
}

TEST(DeviceControllerFilter, AcceptsOnlyTheInstrumentsInTheForeground)
{
    struct Case {
        int vendor;
        int product;
        bool background;
        bool accepted;
    };
    // Each refused row differs from the first accepted one in a single field: the product, the
    // vendor or the background flag.
    const Case cases[] = {
        {0x26AE, 7, false, true},  {0x26AE, 10, false, true}, {0x26AE, 11, false, true}, {0x26AE, 12, false, true},
        {0x26AE, 8, false, false}, {0x1234, 7, false, false}, {0x26AE, 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vendor) + ":" + std::to_string(c.product));
        ControllerRig rig{c.product};
        // The vendor is changed before the enumeration, because the filter is given the device
        // that the enumeration returns.
        rig.instrument->descriptor.vendorId = c.vendor;
        rig.state.inBackground = c.background;
        std::vector<std::unique_ptr<VarnelAccessoryDevice>> devices;
        // Also guards the access to devices[0] below.
        ASSERT_EQ(rig.context.enumerateDevices(devices), 1);
        EXPECT_EQ(rig.controller->onDeviceFilter(&rig.link, devices[0].get()), c.accepted);
    }
    ControllerRig rig;
    // A null device is refused.
    EXPECT_FALSE(rig.controller->onDeviceFilter(&rig.link, nullptr));
}

} // namespace
