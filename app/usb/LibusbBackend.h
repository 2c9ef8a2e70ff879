#pragma once

#include "usb/UsbBackend.h"

#include <mutex>

struct libusb_context;

// The production USB stack. The libusb context is created on first use; when
// that fails every later listing tries again.
class LibusbBackend : public UsbBackend {
public:
    LibusbBackend();
    ~LibusbBackend() override;
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    int listDevices(std::vector<std::unique_ptr<UsbPort>>& out) override;

private:
    bool ensureContext();

    std::mutex mutex_;
    libusb_context* context_ = nullptr;
};
