#pragma once

#include "usb/UsbBackend.h"

#include <memory>
#include <string>
#include <vector>

// One instrument on USB: one vendor-specific interface with a bulk OUT
// endpoint 0x03 and a bulk IN endpoint 0x84. Only the USB I/O thread uses it.
class VarnelAccessoryDevice {
public:
    VarnelAccessoryDevice();
    explicit VarnelAccessoryDevice(std::unique_ptr<UsbPort> port);
    ~VarnelAccessoryDevice();
    VarnelAccessoryDevice(const VarnelAccessoryDevice&) = delete;
    VarnelAccessoryDevice& operator=(const VarnelAccessoryDevice&) = delete;

    // 0 when open (also when it already was); the USB error when the device
    // cannot be opened (-1 without a device), or when the configuration
    // (other than busy), the interface claim or the alternate setting
    // fails.
    int open();
    // Bytes read (0 on a time-out), or a negative USB error. A stalled
    // endpoint is cleared and the read repeated once.
    int read(unsigned char* buffer, int length, unsigned timeoutMs);
    // Bytes written, or a negative USB error (a time-out included).
    int write(const unsigned char* buffer, int length, unsigned timeoutMs);
    void close();

    bool isOpen() const { return opened_; }
    int getVendorId() const;
    int getProductId() const;
    // Where the device sits on USB; -1 without one. A device plugged in
    // again is a new one at a new address.
    int busNumber() const;
    int deviceAddress() const;
    // Accessory-protocol strings exist only on other platforms' accessory
    // frameworks; over USB there are none.
    bool hasProtocolStrings() const { return false; }
    std::vector<std::string> getProtocolStrings() const { return {}; }
    bool isSameDevice(const VarnelAccessoryDevice& other) const;

    static constexpr int kConfiguration = 1;
    static constexpr int kInterface = 1;
    static constexpr int kAltSetting = 1;
    static constexpr unsigned char kOutEndpoint = 0x03;
    static constexpr unsigned char kInEndpoint = 0x84;

private:
    void printStrings(const UsbDescriptor& descriptor);
    // The descriptor's field, the USB error, or -1 without a device.
    int descriptorField(int UsbDescriptor::*field) const;

    std::unique_ptr<UsbPort> port_;
    std::unique_ptr<UsbHandle> handle_;
    bool opened_ = false;
    int interfaceNumber_ = -1;
};
