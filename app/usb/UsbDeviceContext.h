#pragma once

#include "usb/UsbBackend.h"
#include "usb/VarnelAccessoryDevice.h"

#include <memory>
#include <vector>

// Lists the attached USB devices as VarnelAccessoryDevice objects, each
// owning its own reference to the device.
class UsbDeviceContext {
public:
    explicit UsbDeviceContext(std::unique_ptr<UsbBackend> backend);

    // The process-wide context over libusb.
    static UsbDeviceContext* getInstance();

    // Appends one device per attached device whose descriptor can be read and
    // gives their number; -1 when the USB stack cannot list devices.
    int enumerateDevices(std::vector<std::unique_ptr<VarnelAccessoryDevice>>& out);

private:
    std::unique_ptr<UsbBackend> backend_;
};
