/*
 * Runs the USB link's I/O thread against scripted instruments and checks what it reports through
 * its callbacks. A test scripts the instruments, hands them to a LinkHarness, starts the link and
 * waits for event lines such as "connected 7" or "write 4 -7", then looks at the instrument's
 * counters and recorded bytes. The I/O thread changes those counters while the test runs, so they
 * are read through with(), which holds the instrument's mutex. The last test puts the real libusb
 * backend behind the link and counts its listings.
 */
#include "AccessoryCommunicationHarness.h"

#include "usb/LibusbBackend.h"

#include <gtest/gtest.h>

using Bytes = std::vector<unsigned char>;

TEST(AccessoryCommunication, QueueWriteRefusesEmptyWrites)
{
    LinkHarness h({});
    void* buffer = std::malloc(4);
    // The last argument offers the buffer to the link. A refusal must leave it with the caller,
    // which frees it below.
    EXPECT_FALSE(h.link.queueWrite(buffer, 0, 1, true));
    EXPECT_FALSE(h.link.queueWrite(buffer, -3, 1, true));
    EXPECT_FALSE(h.link.queueWrite(nullptr, 4, 1, true));
    std::free(buffer); // still ours: freeing it twice would fail under the sanitizer
    // Discarding the queue reports each write still in it, so an empty log shows that none of the
    // refused ones got in.
    h.link.clearWriteQueue(true);
    EXPECT_TRUE(h.log().empty());
}

TEST(AccessoryCommunication, WritesQueuedCommandsAndDeliversReads)
{
    auto instrument = instrumentWithProduct(10);
    // The first transfer takes 1 of 3 bytes. The script is then empty, so the next transfer takes
    // the 2 bytes left and the second command goes out whole.
    instrument->writeResults = {1}; // a short write continues where it stopped
    instrument->queueRead(UsbSuccess, {0xAA, 0x62, 0x06});
    // The filter turns product 99 down, so the link has to go on to the second device in the list.
    LinkHarness h({instrumentWithProduct(99), instrument});
    static const unsigned char stopCommand[] = {0xAA, 0x03, 0x05};
    ASSERT_TRUE(h.link.queueWrite(ownedBytes({0xAA, 0x03, 0x03}), 3, 1, true));
    // This buffer is static, so it is queued with false: the link must not free it.
    ASSERT_TRUE(h.link.queueWrite(const_cast<unsigned char*>(stopCommand), 3, 2, false));
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("write 2 0"));
    ASSERT_TRUE(h.waitForEvent("data 3"));
    EXPECT_EQ(instrument->with([&] { return instrument->written; }), (Bytes{0xAA, 0x03, 0x03, 0xAA, 0x03, 0x05}));
    EXPECT_EQ(h.bytes(), (Bytes{0xAA, 0x62, 0x06}));
    // Both commands were queued before start(), so the first one completes right after the
    // connection. Later events are left out of the comparison.
    EXPECT_EQ(h.firstEvents(4), (std::vector<std::string>{"filter 99", "filter 10", "connected 10", "write 1 0"}));
}

TEST(AccessoryCommunication, FailedWriteIsReportedAndTheDeviceStaysOpen)
{
    auto instrument = instrumentWithProduct(7);
    // Only the first transfer fails. The script is empty after it, so the second command is
    // written whole.
    instrument->writeResults = {UsbErrorTimeout};
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("connected 7"));
    ASSERT_TRUE(h.link.queueWrite(ownedBytes({0xAA, 0x03, 0x03}), 3, 4, true));
    ASSERT_TRUE(h.link.queueWrite(ownedBytes({0xAA, 0x03, 0x04}), 3, 5, true));
    // Tag 5 is queued behind tag 4, so its success shows that the queue moves on after a failure.
    ASSERT_TRUE(h.waitForEvent("write 5 0"));
    EXPECT_EQ(h.count("write 4 -7"), 1) << "with the transfer's USB error";
    EXPECT_EQ(h.count("disconnected 7"), 0);
}

TEST(AccessoryCommunication, UnpluggedInstrumentIsDroppedOnceAndFoundAgain)
{
    auto instrument = instrumentWithProduct(11);
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("connected 11"));
    instrument->unplug();
    ASSERT_TRUE(h.waitForEvent("disconnected 11"));
    int listings = *h.listings;
    // The count rises as a listing begins, so the second new one shows that the scan before it has
    // ended and had its chance to report the loss again.
    ASSERT_TRUE(h.waitFor([&] { return *h.listings >= listings + 2; })) << "enumeration resumes";
    EXPECT_EQ(h.count("disconnected 11"), 1);
    // The instrument is no longer listed, so the reason is deviceGone and not the USB error its
    // transfers now return.
    EXPECT_EQ(h.with([&] { return h.disconnectReasons; }), std::vector<int>{AccessoryCommunication::deviceGone});
    EXPECT_EQ(instrument->with([&] { return instrument->closes; }), 1);
    instrument->with([&] {
        instrument->unplugged = false;
        instrument->attached = true;
        return 0;
    });
    EXPECT_TRUE(h.waitForEvent("connected 11", 2));
}

TEST(AccessoryCommunication, StalledReadIsClearedAndRetriedOnce)
{
    auto instrument = instrumentWithProduct(12);
    // The stall and the data are taken by one read of the device: it clears the halt, tries again
    // and gets the 4 bytes.
    instrument->queueRead(UsbErrorPipe);
    instrument->queueRead(UsbSuccess, {0xAA, 1, 2, 3});
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("data 4"));
    EXPECT_EQ(instrument->with([&] { return instrument->clearHalts; }), 1);
    EXPECT_EQ(h.count("disconnected 12"), 0);

    // The first stall is cleared, which takes the count from 1 to 2. The second one meets the
    // retry and comes back as the read's error.
    instrument->queueRead(UsbErrorPipe);
    instrument->queueRead(UsbErrorPipe);
    ASSERT_TRUE(h.waitForEvent("disconnected 12")) << "a stall that persists closes the device";
    EXPECT_EQ(instrument->with([&] { return instrument->clearHalts; }), 2);
    EXPECT_EQ(h.with([&] { return h.disconnectReasons; }), std::vector<int>{UsbErrorPipe}) << "to be opened again";
}

// Reads that fail while the device stays listed close it and open the same
// device again, after 1 s and then twice as long while they keep failing
// after each reopen, though bytes came (a handshake's replies); once the
// open streamed (the controller says so at a sweep) the pause starts over
// at 1 s. A device unplugged while it waits is reported gone.
TEST(AccessoryCommunication, FailingReadsReopenTheListedDeviceAtGrowingIntervals)
{
    using namespace std::chrono;
    auto instrument = instrumentWithProduct(11);
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("connected 11"));
    // The first error ends the first open and the second ends the reopened one, so the third
    // connection comes after two pauses.
    instrument->queueRead(UsbErrorIo);
    instrument->queueRead(UsbErrorNoDevice);
    ASSERT_TRUE(h.waitForEvent("connected 11", 3));
    // These bytes arrive without noteStreamed(), so the next failure still counts as one more in
    // the row.
    instrument->queueRead(UsbSuccess, {0xAA, 1, 2});
    ASSERT_TRUE(h.waitForEvent("data 3"));
    instrument->queueRead(UsbErrorIo);
    ASSERT_TRUE(h.waitForEvent("connected 11", 4));
    instrument->queueRead(UsbSuccess, {0xAA, 1, 2});
    ASSERT_TRUE(h.waitForEvent("data 3", 2));
    // This has to come before the next error is queued, so that the link knows of the stream when
    // it chooses the pause.
    h.link.noteStreamed();
    instrument->queueRead(UsbErrorIo);
    ASSERT_TRUE(h.waitForEvent("connected 11", 5));

    const auto [connected, disconnected, reasons] =
        h.with([&] { return std::tuple(h.connectedAt, h.disconnectedAt, h.disconnectReasons); });
    EXPECT_EQ(reasons, (std::vector<int>{UsbErrorIo, UsbErrorNoDevice, UsbErrorIo, UsbErrorIo}));
    // Clang 14 takes no structured binding into a lambda: capture them by name.
    const auto pause = [&connectedAt = connected, &disconnectedAt = disconnected](size_t k) {
        // Pause k runs from drop k to the connection after it, so pause(0) is connectedAt[1] -
        // disconnectedAt[0]. Five connections and four drops allow k from 0 to 3.
        return duration_cast<milliseconds>(connectedAt[k + 1] - disconnectedAt[k]);
    };
    // The lower bounds lie 50 ms under 1, 2 and 4 s. A loaded machine only lengthens a pause, so
    // it does not break them.
    EXPECT_GE(pause(0), milliseconds(950)) << "not at the next scan";
    EXPECT_GE(pause(1), milliseconds(1950)) << "longer while the reads keep failing";
    EXPECT_GE(pause(2), milliseconds(3950)) << "bytes that are no stream do not start them over";
    // Without the restart this pause would be no shorter than the 4 s before it, so 3.5 s tells
    // the two apart and leaves 2.5 s of slack over the expected 1 s.
    EXPECT_LT(pause(3), milliseconds(3500)) << "back to 1 s once the open streamed";

    instrument->queueRead(UsbErrorIo);
    // The drop has to be reported before the unplugging, so that the device vanishes during the
    // wait and not while it is open.
    ASSERT_TRUE(h.waitForEvent("disconnected 11", 5));
    instrument->unplug();
    ASSERT_TRUE(h.waitForEvent("disconnected -1")) << "gone while it waited";
    EXPECT_EQ(h.with([&] { return h.disconnectReasons.back(); }), AccessoryCommunication::deviceGone);
    EXPECT_EQ(h.count("connected 11"), 5);
}

TEST(AccessoryCommunication, ReadTimeOutsKeepTheDeviceOpenWithoutData)
{
    auto instrument = instrumentWithProduct(7);
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.waitFor([&] { return instrument->with([&] { return instrument->readCalls; }) >= 5; }));
    // The whole log is compared: five timed-out reads must add neither a data event nor a
    // disconnect.
    EXPECT_EQ(h.log(), (std::vector<std::string>{"filter 7", "connected 7"}));
}

TEST(AccessoryCommunication, OpenFailureTriesTheNextDevice)
{
    auto busy = instrumentWithProduct(7);
    busy->openResult.claimResult = UsbErrorBusy;
    auto good = instrumentWithProduct(10);
    LinkHarness h({busy, good});
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("connected 10"));
    // "filter 10" follows the failure directly. Had the link begun a new scan instead, "filter 7"
    // would stand there again.
    EXPECT_EQ(h.firstEvents(4), (std::vector<std::string>{"filter 7", "openFailed 7 -6", "filter 10", "connected 10"}));
}

// A device that cannot be opened is tried at every scan (a permission
// given meanwhile opens it) but reported once per plug-in and reason: each
// report puts a line on the screen.
TEST(AccessoryCommunication, OpenFailureIsTriedAtEveryScanAndReportedOncePerPlugIn)
{
    auto refused = instrumentWithProduct(7);
    refused->openResult.openResult = UsbErrorAccess;
    LinkHarness h({refused});
    h.link.start();
    const auto opens = [&] { return refused->with([&] { return refused->opens; }); };
    ASSERT_TRUE(h.waitFor([&] { return opens() >= 4; }));
    EXPECT_EQ(h.count("openFailed 7 -3"), 1);

    const auto replug = [&](int openResult) {
        refused->with([&] { refused->attached = false; });
        const int listings = *h.listings;
        // The link must see a scan without the device, or the return would not count as a new
        // plug-in and the same refusal would stay unreported.
        ASSERT_TRUE(h.waitFor([&] { return *h.listings >= listings + 2; }));
        // Result and attachment change under one lock, so no scan finds the device back with the
        // old result.
        refused->with([&] {
            refused->openResult.openResult = openResult;
            refused->attached = true;
        });
    };
    replug(UsbErrorAccess);
    ASSERT_TRUE(h.waitForEvent("openFailed 7 -3", 2));
    // The reason changes from -3 to -6 while the device stays plugged in, which alone calls for a
    // new report.
    refused->with([&] { refused->openResult.openResult = UsbErrorBusy; });
    ASSERT_TRUE(h.waitForEvent("openFailed 7 -6"));
    const int before = opens();
    ASSERT_TRUE(h.waitFor([&] { return opens() >= before + 3; }));
    EXPECT_EQ(h.count("openFailed 7 -6"), 1);
    EXPECT_EQ(h.count("openFailed 7 -3"), 2);

    refused->with([&] { refused->openResult.openResult = UsbSuccess; });
    EXPECT_TRUE(h.waitForEvent("connected 7"));
}

TEST(AccessoryCommunication, PauseClosesAndResumeReopens)
{
    auto instrument = instrumentWithProduct(7);
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("connected 7"));
    h.link.setPaused(true);
    ASSERT_TRUE(h.waitForEvent("disconnected 7"));
    int listings = *h.listings;
    // An idle link scans every 100 ms, so 250 ms would show at least two listings if the pause did
    // not stop them.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(*h.listings, listings) << "no enumeration while paused";
    h.link.setPaused(false);
    EXPECT_TRUE(h.waitForEvent("connected 7", 2));
}

TEST(AccessoryCommunication, DisconnectRequestDropsTheDevice)
{
    auto instrument = instrumentWithProduct(7);
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("connected 7"));
    // Unlike a pause, this drops only the current device. Scanning goes on, so the instrument
    // connects again without another call.
    h.link.requestDisconnect();
    ASSERT_TRUE(h.waitForEvent("disconnected 7"));
    EXPECT_TRUE(h.waitForEvent("connected 7", 2));
}

TEST(AccessoryCommunication, WritesQueuedWithoutADeviceGoToTheNextOne)
{
    auto instrument = instrumentWithProduct(7);
    instrument->attached = false;
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.link.queueWrite(ownedBytes({0xAA, 0x03, 0x03}), 3, 8, true));
    // At the second listing a full scan has passed without a device, and the write must still be
    // waiting.
    ASSERT_TRUE(h.waitFor([&] { return *h.listings >= 2; }));
    EXPECT_EQ(h.count("write 8 0"), 0);
    instrument->with([&] { return instrument->attached = true; });
    ASSERT_TRUE(h.waitForEvent("write 8 0"));
    EXPECT_EQ(instrument->with([&] { return instrument->written; }), (Bytes{0xAA, 0x03, 0x03}));
}

TEST(AccessoryCommunication, DestructionDiscardsQueuedWrites)
{
    // The callback shares this log because it runs while the link is being destroyed, at the end
    // of the block below.
    auto log = std::make_shared<std::vector<int>>();
    {
        // The context is declared before the link, so it is destroyed after it and outlives the
        // link's use of it.
        UsbDeviceContext context(std::make_unique<ScriptedBackend>(std::vector<std::shared_ptr<ScriptedInstrument>>{}));
        AccessoryCommunication link(&context);
        link.setDataCallbacks(nullptr,
                              [log](AccessoryCommunication*, VarnelAccessoryDevice* device, int tag, int result) {
                                  EXPECT_EQ(device, nullptr);
                                  // Tag and result are packed into one number: tag 1 discarded
                                  // with -1 gives 1 * 10 - 1 = 9, and tags 2 and 3 give 19 and 29.
                                  log->push_back(tag * 10 + result);
                              });
        link.start();
        for (int tag = 1; tag <= 3; ++tag) {
            ASSERT_TRUE(link.queueWrite(ownedBytes({0xAA, 3, 3}), 3, tag, true));
        }
    } // the owned buffers are freed here, or the leak checker fails the test
    EXPECT_EQ(*log, (std::vector<int>{9, 19, 29}));
}

namespace {

// The real USB stack, counting how often it was asked to list devices.
class CountingBackend : public UsbBackend {
public:
    // The context takes ownership of the backend, so the counters are shared for the test to go on
    // reading them.
    explicit CountingBackend(std::shared_ptr<std::atomic<int>> listings, std::shared_ptr<std::atomic<int>> failures)
        : listings_(std::move(listings)), failures_(std::move(failures))
    {}
    int listDevices(std::vector<std::unique_ptr<UsbPort>>& out) override
    {
        int result = real_.listDevices(out);
        ++*listings_;
        // Zero is a valid result, an empty bus; only a negative one is an error.
        if (result < 0) {
            ++*failures_;
        }
        return result;
    }

private:
    LibusbBackend real_;
    std::shared_ptr<std::atomic<int>> listings_;
    std::shared_ptr<std::atomic<int>> failures_;
};

} // namespace

TEST(AccessoryCommunication, LibusbLinkEnumeratesWithoutAnInstrumentAtTheIdleCadence)
{
    auto listings = std::make_shared<std::atomic<int>>(0);
    auto failures = std::make_shared<std::atomic<int>>(0);
    UsbDeviceContext context(std::make_unique<CountingBackend>(listings, failures));
    std::atomic<int> connects{0};
    {
        AccessoryCommunication link(&context);
        link.setConnectionCallbacks(
            [](AccessoryCommunication*, VarnelAccessoryDevice* device) {
                return isInstrumentUsbId(device->getVendorId(), device->getProductId());
            },
            [&](AccessoryCommunication*, VarnelAccessoryDevice*) { ++connects; }, nullptr, nullptr);
        // Taken before start(), so the measured time cannot miss part of the first interval.
        const auto started = std::chrono::steady_clock::now();
        link.start();
        EXPECT_TRUE(link.isRunning());
        // Five scans take four idle intervals at least, however loaded the
        // machine; a busy loop would take a few milliseconds.
        const auto deadline = started + std::chrono::seconds(60);
        while (*listings < 5 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto elapsed = std::chrono::steady_clock::now() - started;
        ASSERT_GE(*listings, 5);
        // Four intervals of 100 ms make 400 ms; the bound leaves 50 ms of tolerance.
        EXPECT_GE(elapsed, std::chrono::milliseconds(350)) << "an idle link scans every 100 ms, not in a busy loop";
    }
    EXPECT_EQ(*failures, 0);
    // This holds only on a machine with no instrument plugged in, since the filter accepts a real
    // one.
    EXPECT_EQ(connects, 0);
}
