/*
 * Opens one USB instrument through a port, moves bytes over its two bulk endpoints and answers
 * questions about its identity. The port outlasts each open and close, so identity queries need
 * only the port, while transfers need the handle that open() obtains from it. open() sets opened_
 * only after every setup step has passed, and read() and write() return -1 until then. close()
 * drops the handle but keeps the port, so the device can be opened again.
 */
#include "usb/VarnelAccessoryDevice.h"

#include <cstdio>

VarnelAccessoryDevice::VarnelAccessoryDevice() = default;

// Takes ownership of the port. A null one is accepted, and open() and the identity queries then
// return -1.
VarnelAccessoryDevice::VarnelAccessoryDevice(std::unique_ptr<UsbPort> port) : port_(std::move(port)) {}

// The handle closes without releasing the interface, as the instruments
// expect when they are unplugged or the program ends.
VarnelAccessoryDevice::~VarnelAccessoryDevice() = default;

namespace {

// The found format takes a length and the text, the missing one takes the error code.
struct StringLabel {
    int UsbDescriptor::*index;
    const char* found;
    const char* missing;
};

constexpr StringLabel kStringLabels[] = {
    {&UsbDescriptor::serialNumberIndex, "    Serial Number: %.*s\n", "    Unable to get Serial Number: %d\n"},
    {&UsbDescriptor::manufacturerIndex, "    Manufacturer: %.*s\n", "    Unable to get Manufacturer: %d\n"},
    {&UsbDescriptor::productIndex, "    Product: %.*s\n", "    Unable to get Product Description: %d\n"},
};

// A configuration already set by the kernel or another process reports busy
// although the device is usable.
bool configurationUsable(int result) { return result == UsbSuccess || result == UsbErrorBusy; }

} // namespace

// Needs handle_ but not opened_, because open() calls it before judging the setup results.
void VarnelAccessoryDevice::printStrings(const UsbDescriptor& descriptor)
{
    for (const StringLabel& label : kStringLabels) {
        unsigned char text[100];
        int length = handle_->stringDescriptor(descriptor.*label.index, text, sizeof text);
        if (length >= 0) {
            // The length is passed as the precision, so printing stops there even if the text has
            // no terminating zero.
            std::printf(label.found, length, reinterpret_cast<const char*>(text));
        } else {
            std::printf(label.missing, length);
        }
    }
}

int VarnelAccessoryDevice::open()
{
    if (opened_) {
        return 0;
    }
    if (!port_) {
        return -1;
    }
    UsbOpenResult result;
    handle_ = port_->open(kConfiguration, kInterface, kAltSetting, result);
    if (!handle_) {
        // The stack's own reason (no permission, busy, gone) is what a
        // person is told.
        return result.openResult != UsbSuccess ? result.openResult : UsbErrorIo;
    }
    UsbDescriptor descriptor;
    // A failed descriptor read only skips the printout; it does not fail the open.
    if (port_->descriptor(descriptor) == UsbSuccess) {
        printStrings(descriptor);
    }
    // The earliest failed step decides the code. With the configuration busy, the claim successful
    // and the alternate setting failed, the alternate setting's error is returned.
    int failure = !configurationUsable(result.configurationResult) ? result.configurationResult
                  : result.claimResult != UsbSuccess               ? result.claimResult
                  : result.altSettingResult != UsbSuccess          ? result.altSettingResult
                                                                   : UsbSuccess;
    if (failure != UsbSuccess) {
        // The claim can have succeeded although another step failed, so it is undone before the
        // handle goes.
        if (result.claimResult == UsbSuccess) {
            handle_->releaseInterface(kInterface);
        }
        handle_.reset();
        return failure;
    }
    opened_ = true;
    interfaceNumber_ = kInterface;
    return 0;
}

int VarnelAccessoryDevice::read(unsigned char* buffer, int length, unsigned timeoutMs)
{
    if (!opened_) {
        return -1;
    }
    int transferred = -1;
    int result = handle_->bulkTransfer(kInEndpoint, buffer, length, &transferred, timeoutMs);
    if (result == UsbErrorPipe) {
        int cleared = handle_->clearHalt(kInEndpoint);
        if (cleared != UsbSuccess) {
            return cleared;
        }
        // Discards the stalled attempt's count, so that the result describes only the repeat,
        // which fills the buffer from its start again.
        transferred = -1;
        result = handle_->bulkTransfer(kInEndpoint, buffer, length, &transferred, timeoutMs);
    }
    // A time-out can still have delivered data: 12 bytes before it expired return 12, none return
    // 0.
    if (result == UsbSuccess || result == UsbErrorTimeout) {
        return transferred > 0 ? transferred : 0;
    }
    return result;
}

int VarnelAccessoryDevice::write(const unsigned char* buffer, int length, unsigned timeoutMs)
{
    if (!opened_) {
        return -1;
    }
    int transferred = 0;
    // The transfer does not modify an OUT buffer.
    int result =
        handle_->bulkTransfer(kOutEndpoint, const_cast<unsigned char*>(buffer), length, &transferred, timeoutMs);
    // Unlike read(), a time-out drops the partial count and returns the error.
    return result < 0 ? result : transferred;
}

void VarnelAccessoryDevice::close()
{
    if (handle_) {
        // The alternate setting is changed while the interface is still claimed, as USB stacks
        // require, so this precedes the release.
        handle_->setAltSetting(interfaceNumber_, 0);
        handle_->releaseInterface(interfaceNumber_);
        handle_.reset();
    }
    opened_ = false;
    interfaceNumber_ = 0;
}

// Asks the port anew on each call and works without an open handle.
int VarnelAccessoryDevice::descriptorField(int UsbDescriptor::*field) const
{
    if (!port_) {
        return -1;
    }
    UsbDescriptor descriptor;
    int result = port_->descriptor(descriptor);
    return result == UsbSuccess ? descriptor.*field : result;
}

int VarnelAccessoryDevice::busNumber() const { return port_ ? port_->busNumber() : -1; }

int VarnelAccessoryDevice::deviceAddress() const { return port_ ? port_->deviceAddress() : -1; }

int VarnelAccessoryDevice::getVendorId() const { return descriptorField(&UsbDescriptor::vendorId); }

int VarnelAccessoryDevice::getProductId() const { return descriptorField(&UsbDescriptor::productId); }

// Identical models are told apart by position: equal vendor and product at addresses 4 and 5 of
// one bus give false. Two objects without ports are not the same device either.
bool VarnelAccessoryDevice::isSameDevice(const VarnelAccessoryDevice& other) const
{
    if (hasProtocolStrings() || other.hasProtocolStrings() || !port_ || !other.port_) {
        return false;
    }
    return getVendorId() == other.getVendorId() && getProductId() == other.getProductId() &&
           port_->busNumber() == other.port_->busNumber() && port_->deviceAddress() == other.port_->deviceAddress();
}
