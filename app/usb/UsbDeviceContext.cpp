/*
 * Turns the backend's ports into device objects, with one shared context over libusb for the
 * process.
 */
#include "usb/UsbDeviceContext.h"

#include "usb/LibusbBackend.h"

#include <cstdio>

UsbDeviceContext::UsbDeviceContext(std::unique_ptr<UsbBackend> backend) : backend_(std::move(backend)) {}

UsbDeviceContext* UsbDeviceContext::getInstance()
{
    // Built on the first call; the language makes this initialization happen once even when
    // threads race.
    static UsbDeviceContext instance(std::make_unique<LibusbBackend>());
    return &instance;
}

int UsbDeviceContext::enumerateDevices(std::vector<std::unique_ptr<VarnelAccessoryDevice>>& out)
{
    std::vector<std::unique_ptr<UsbPort>> ports;
    if (!backend_ || backend_->listDevices(ports) < 0) {
        return -1;
    }
    int count = 0;
    for (std::unique_ptr<UsbPort>& port : ports) {
        UsbDescriptor descriptor;
        if (port->descriptor(descriptor) != UsbSuccess) {
            std::printf("Error getting USB descriptor.\n");
            // A device with an unreadable descriptor is skipped, not fatal: of 3 ports with 1
            // unreadable, 2 are appended and returned.
            continue;
        }
        out.push_back(std::make_unique<VarnelAccessoryDevice>(std::move(port)));
        ++count;
    }
    return count;
}
