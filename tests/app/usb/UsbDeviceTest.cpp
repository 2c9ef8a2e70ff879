/*
 * Checks how a device turns the results of single USB steps into one return value, without an I/O
 * thread. deviceOver() puts a device on a ScriptedPort whose instrument the test keeps sharing, so
 * it can go on scripting and counting after the device has taken the port. open() has to succeed
 * before read() and write(), which give -1 until then. Further tests cover enumeration, the table
 * of accepted ids and the udev rule that must match it.
 */
#include "UsbScriptedInstrument.h"

#include "usb/UsbDeviceContext.h"
#include "usb/UsbDeviceIds.h"
#include "usb/VarnelAccessoryDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::unique_ptr<VarnelAccessoryDevice> deviceOver(std::shared_ptr<ScriptedInstrument> instrument)
{
    return std::make_unique<VarnelAccessoryDevice>(std::make_unique<ScriptedPort>(instrument));
}

} // namespace

TEST(UsbDevice, OpenSucceedsOnceAndToleratesABusyConfiguration)
{
    auto instrument = std::make_shared<ScriptedInstrument>();
    instrument->openResult.configurationResult = UsbErrorBusy;
    auto device = deviceOver(instrument);
    EXPECT_EQ(device->open(), 0);
    EXPECT_TRUE(device->isOpen());
    // Opening an open device succeeds without touching the port, so the instrument still counts
    // one open.
    EXPECT_EQ(device->open(), 0);
    EXPECT_EQ(instrument->opens, 1);
}

TEST(UsbDevice, OpenFailsWhenTheInterfaceCannotBeUsed)
{
    struct Case {
        const char* name;
        UsbOpenResult open;
        int expected;
    };
    // The four results stand for handle, configuration, claim and alternate setting, and open()
    // returns the one that failed. A configuration that fails with UsbErrorNoDevice is fatal,
    // whereas UsbErrorBusy at that step is tolerated.
    const Case cases[] = {
        {"no handle", {UsbErrorAccess, 0, 0, 0}, UsbErrorAccess},
        {"configuration", {0, UsbErrorNoDevice, 0, 0}, UsbErrorNoDevice},
        {"claim busy", {0, 0, UsbErrorBusy, 0}, UsbErrorBusy},
        {"alt setting", {0, 0, 0, UsbErrorNotFound}, UsbErrorNotFound},
    };
    for (const Case& c : cases) {
        auto instrument = std::make_shared<ScriptedInstrument>();
        instrument->openResult = c.open;
        auto device = deviceOver(instrument);
        EXPECT_EQ(device->open(), c.expected) << c.name;
        EXPECT_FALSE(device->isOpen()) << c.name;
        unsigned char buffer[4];
        EXPECT_EQ(device->read(buffer, 4, 10), -1) << c.name;
        // In the first row no handle was ever given, so there is nothing to close. In the other
        // three the port gave one, and open() must close it before it returns the error.
        EXPECT_EQ(instrument->closes, c.open.openResult == UsbSuccess ? 1 : 0)
            << c.name << ": a handle of a failed open is closed";
    }
}

TEST(UsbDevice, ReadResults)
{
    struct Case {
        const char* name;
        std::vector<ScriptedRead> reads;
        int expected;
        int clearHalts;
    };
    // Bytes that arrived count even when the transfer timed out: {9, 9} gives 2, and a time-out
    // without bytes gives 0, not an error. A stall is cleared and tried again once, so a second
    // one is returned with clearHalts still at 1.
    const Case cases[] = {
        {"data", {{UsbSuccess, {1, 2, 3}}}, 3, 0},
        {"time-out without data", {{UsbErrorTimeout, {}}}, 0, 0},
        {"time-out with partial data", {{UsbErrorTimeout, {9, 9}}}, 2, 0},
        {"stall then data", {{UsbErrorPipe, {}}, {UsbSuccess, {7, 7, 7, 7}}}, 4, 1},
        {"stall twice", {{UsbErrorPipe, {}}, {UsbErrorPipe, {}}}, UsbErrorPipe, 1},
        {"error", {{UsbErrorIo, {}}}, UsbErrorIo, 0},
    };
    for (const Case& c : cases) {
        auto instrument = std::make_shared<ScriptedInstrument>();
        for (const ScriptedRead& r : c.reads) {
            instrument->queueRead(r.result, r.bytes);
        }
        auto device = deviceOver(instrument);
        ASSERT_EQ(device->open(), 0);
        unsigned char buffer[16] = {};
        EXPECT_EQ(device->read(buffer, sizeof buffer, 300), c.expected) << c.name;
        EXPECT_EQ(instrument->clearHalts, c.clearHalts) << c.name;
        for (unsigned char endpoint : instrument->inEndpoints) {
            // The high bit 0x80 marks the direction into the host, so this is endpoint 4 for
            // reading. The retry after a stall must use it too.
            EXPECT_EQ(endpoint, 0x84) << c.name;
        }
    }
}

TEST(UsbDevice, WriteGivesTheCountOrTheError)
{
    auto instrument = std::make_shared<ScriptedInstrument>();
    instrument->writeResults = {2, UsbErrorTimeout};
    auto device = deviceOver(instrument);
    const unsigned char bytes[] = {0xAA, 3, 3};
    // A write before open() reaches no transfer, so the scripted results 2 and UsbErrorTimeout are
    // both still there for the next two.
    EXPECT_EQ(device->write(bytes, 3, 1000), -1) << "not open";
    ASSERT_EQ(device->open(), 0);
    // A short write is returned as it is, here 2 of 3 bytes; sending the rest is up to the caller.
    EXPECT_EQ(device->write(bytes, 3, 1000), 2);
    EXPECT_EQ(device->write(bytes, 3, 1000), UsbErrorTimeout);
    EXPECT_EQ(instrument->written, (std::vector<unsigned char>{0xAA, 3}));
}

TEST(UsbDevice, IdsAndIdentity)
{
    auto instrument = std::make_shared<ScriptedInstrument>();
    auto device = deviceOver(instrument);
    // A second device on a port of its own: the two share no object but the instrument, so they
    // can only match by what their ports report.
    auto same = deviceOver(instrument);
    EXPECT_EQ(device->getVendorId(), 0x26AE);
    EXPECT_EQ(device->getProductId(), 7);
    EXPECT_TRUE(device->isSameDevice(*same));
    EXPECT_FALSE(device->hasProtocolStrings());
    EXPECT_TRUE(device->getProtocolStrings().empty());
    // A device made without a port answers -1 to id and open requests and matches no other device.
    VarnelAccessoryDevice empty;
    EXPECT_EQ(empty.getVendorId(), -1);
    EXPECT_EQ(empty.open(), -1);
    EXPECT_FALSE(empty.isSameDevice(*device));
    // The id was readable above, so this shows that it is asked for again on each call and that a
    // negative error takes its place.
    instrument->descriptorResult = UsbErrorIo;
    EXPECT_EQ(device->getProductId(), UsbErrorIo);
}

TEST(UsbDevice, CloseReleasesTheHandle)
{
    auto instrument = std::make_shared<ScriptedInstrument>();
    auto device = deviceOver(instrument);
    ASSERT_EQ(device->open(), 0);
    device->close();
    EXPECT_FALSE(device->isOpen());
    // The scripted handle counts a close in its destructor, so 1 means that the device has let go
    // of it.
    EXPECT_EQ(instrument->closes, 1);
    EXPECT_EQ(device->open(), 0) << "a closed device opens again";
}

TEST(UsbDevice, EnumerationSkipsUnreadableDescriptors)
{
    auto good = std::make_shared<ScriptedInstrument>();
    auto unreadable = std::make_shared<ScriptedInstrument>();
    unreadable->descriptorResult = UsbErrorIo;
    // The unreadable device comes first, so the good one is found only if the enumeration goes on
    // after the error.
    UsbDeviceContext context(
        std::make_unique<ScriptedBackend>(std::vector<std::shared_ptr<ScriptedInstrument>>{unreadable, good}));
    std::vector<std::unique_ptr<VarnelAccessoryDevice>> devices;
    testing::internal::CaptureStdout();
    EXPECT_EQ(context.enumerateDevices(devices), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error getting USB descriptor.\n");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->getProductId(), 7);
}

// Each vendor's products are its own: a product id of one vendor under the
// other vendor's id is not an instrument.
TEST(UsbDevice, InstrumentIdsNeedAKnownPairOfVendorAndProduct)
{
    const struct {
        int vendor;
        int product;
        bool accepted;
    } cases[] = {{0x26AE, 7, true},  {0x26AE, 10, true},      {0x26AE, 11, true},
                 {0x26AE, 12, true}, {0x1DD5, 0xA500, true},  {0x26AE, 8, false},
                 {0x1DD5, 7, false}, {0x26AE, 0xA500, false}, {0x1DD5, 0xA501, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isInstrumentUsbId(c.vendor, c.product), c.accepted) << std::hex << c.vendor << ":" << c.product;
}

TEST(UsbDevice, LibusbContextListsDevicesWithoutAnInstrument)
{
    std::vector<std::unique_ptr<VarnelAccessoryDevice>> devices;
    // An empty list is fine here; only a negative result means that libusb failed.
    EXPECT_GE(UsbDeviceContext::getInstance()->enumerateDevices(devices), 0);
}

TEST(UsbDevice, UdevRuleGrantsAccessToEveryInstrument)
{
    std::ifstream file(KITE_SOURCE_DIR "/res/udev/60-morvane-scout.rules");
    ASSERT_TRUE(file) << "the udev rule ships in res/udev";
    std::stringstream text;
    text << file.rdbuf();
    // Walks the same table that holds the known ids, so an id added there without its rule fails
    // here.
    for (const InstrumentUsbId& id : kInstrumentUsbIds) {
        char line[160];
        // The search is exact, so ids need four lower-case hex digits with leading zeros: 0x26AE
        // becomes 26ae and 7 becomes 0007.
        std::snprintf(line, sizeof line, "ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", TAG+=\"uaccess\"",
                      id.vendorId, id.productId);
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
    }
}
