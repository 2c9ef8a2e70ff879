#pragma once

#include <memory>
#include <vector>

// The narrow seam between the instrument link and the USB stack. Production
// code runs over libusb (LibusbBackend); tests put a scripted instrument
// behind the same interfaces.

// Result codes, numerically equal to libusb's.
enum UsbResult : int {
    UsbSuccess = 0,
    UsbErrorIo = -1,
    UsbErrorAccess = -3,
    UsbErrorNoDevice = -4,
    UsbErrorNotFound = -5,
    UsbErrorBusy = -6,
    UsbErrorTimeout = -7,
    UsbErrorPipe = -9,
};

// libusb's own English text for a result code ("Access denied
// (insufficient permissions)"), for saying why a device cannot be used.
const char* usbErrorText(int result);

// The parts of the device descriptor the link uses.
struct UsbDescriptor {
    int vendorId = 0;
    int productId = 0;
    int serialNumberIndex = 0;
    int manufacturerIndex = 0;
    int productIndex = 0;
};

// What opening and configuring a device gave, step by step.
struct UsbOpenResult {
    int openResult = UsbSuccess;
    int configurationResult = UsbSuccess;
    int claimResult = UsbSuccess;
    int altSettingResult = UsbSuccess;
};

// An open device; destroying it closes the handle.
class UsbHandle {
public:
    virtual ~UsbHandle() = default;
    // Copies the ASCII string descriptor; its length, or a negative result.
    virtual int stringDescriptor(int index, unsigned char* buffer, int length) = 0;
    // Synchronous bulk transfer; `transferred` receives the byte count.
    virtual int bulkTransfer(unsigned char endpoint, unsigned char* data, int length, int* transferred,
                             unsigned timeoutMs) = 0;
    virtual int clearHalt(unsigned char endpoint) = 0;
    virtual int setAltSetting(int interfaceNumber, int altSetting) = 0;
    virtual int releaseInterface(int interfaceNumber) = 0;
};

// One attached device; holds its own reference to it.
class UsbPort {
public:
    virtual ~UsbPort() = default;
    virtual int descriptor(UsbDescriptor& out) = 0;
    virtual int busNumber() = 0;
    virtual int deviceAddress() = 0;
    // Opens the device, then sets the configuration, claims the interface
    // and selects its alternate setting, recording each result. Gives null
    // when the open itself failed; the configuration steps are not undone
    // here when one of them fails.
    virtual std::unique_ptr<UsbHandle> open(int configuration, int interfaceNumber, int altSetting,
                                            UsbOpenResult& result) = 0;
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // Lists the attached devices; a negative result when the stack failed.
    virtual int listDevices(std::vector<std::unique_ptr<UsbPort>>& out) = 0;
};
