/*
 * Implements the USB interfaces over libusb. The backend lists devices as ports, a port opens into
 * a handle, and each wrapper releases its libusb object when destroyed. Result codes pass through
 * unchanged, and the context has to outlive the ports and handles made from it.
 */
#include "usb/LibusbBackend.h"

#include <libusb.h>

// The interface header repeats libusb's codes so that its users need not include libusb.h; a
// mismatch stops the build here, as results are passed on without conversion.
static_assert(UsbErrorIo == int{LIBUSB_ERROR_IO} && UsbErrorAccess == int{LIBUSB_ERROR_ACCESS} &&
              UsbErrorNoDevice == int{LIBUSB_ERROR_NO_DEVICE} && UsbErrorNotFound == int{LIBUSB_ERROR_NOT_FOUND} &&
              UsbErrorBusy == int{LIBUSB_ERROR_BUSY} && UsbErrorTimeout == int{LIBUSB_ERROR_TIMEOUT} &&
              UsbErrorPipe == int{LIBUSB_ERROR_PIPE});

namespace {

// Sole owner of the open handle; a copy would close it twice, so copying is deleted.
class LibusbHandle : public UsbHandle {
public:
    explicit LibusbHandle(libusb_device_handle* handle) : handle_(handle) {}
    ~LibusbHandle() override { libusb_close(handle_); }
    LibusbHandle(const LibusbHandle&) = delete;
    LibusbHandle& operator=(const LibusbHandle&) = delete;

    int stringDescriptor(int index, unsigned char* buffer, int length) override
    {
        return libusb_get_string_descriptor_ascii(handle_, static_cast<uint8_t>(index), buffer, length);
    }
    int bulkTransfer(unsigned char endpoint, unsigned char* data, int length, int* transferred,
                     unsigned timeoutMs) override
    {
        // A transfer that times out may still have moved some bytes, so transferred matters even
        // when the result is an error.
        return libusb_bulk_transfer(handle_, endpoint, data, length, transferred, timeoutMs);
    }
    int clearHalt(unsigned char endpoint) override { return libusb_clear_halt(handle_, endpoint); }
    int setAltSetting(int interfaceNumber, int altSetting) override
    {
        return libusb_set_interface_alt_setting(handle_, interfaceNumber, altSetting);
    }
    int releaseInterface(int interfaceNumber) override { return libusb_release_interface(handle_, interfaceNumber); }

private:
    libusb_device_handle* handle_;
};

class LibusbPort : public UsbPort {
public:
    // Takes a reference of its own, because listDevices gives up the list's references as soon as
    // the ports are made.
    explicit LibusbPort(libusb_device* device) : device_(libusb_ref_device(device)) {}
    ~LibusbPort() override { libusb_unref_device(device_); }
    LibusbPort(const LibusbPort&) = delete;
    LibusbPort& operator=(const LibusbPort&) = delete;

    int descriptor(UsbDescriptor& out) override
    {
        libusb_device_descriptor d;
        int result = libusb_get_device_descriptor(device_, &d);
        // On failure out keeps the values it came with.
        if (result == LIBUSB_SUCCESS) {
            out.vendorId = d.idVendor;
            out.productId = d.idProduct;
            out.serialNumberIndex = d.iSerialNumber;
            out.manufacturerIndex = d.iManufacturer;
            out.productIndex = d.iProduct;
        }
        return result;
    }
    int busNumber() override { return libusb_get_bus_number(device_); }
    int deviceAddress() override { return libusb_get_device_address(device_); }

    std::unique_ptr<UsbHandle> open(int configuration, int interfaceNumber, int altSetting,
                                    UsbOpenResult& result) override
    {
        libusb_device_handle* handle = nullptr;
        result.openResult = libusb_open(device_, &handle);
        if (result.openResult != LIBUSB_SUCCESS || !handle) {
            return nullptr;
        }
        // The order matters to libusb: the configuration cannot be changed while an interface is
        // claimed, and an alternate setting needs the claim first. A failed step does not stop the
        // next ones, and the handle is still returned, so the caller has to look at each result.
        result.configurationResult = libusb_set_configuration(handle, configuration);
        result.claimResult = libusb_claim_interface(handle, interfaceNumber);
        result.altSettingResult = libusb_set_interface_alt_setting(handle, interfaceNumber, altSetting);
        return std::make_unique<LibusbHandle>(handle);
    }

private:
    libusb_device* device_;
};

} // namespace

const char* usbErrorText(int result) { return libusb_strerror(result); }

LibusbBackend::LibusbBackend() { ensureContext(); }

LibusbBackend::~LibusbBackend()
{
    // With a null argument libusb_exit would act on libusb's default context, which this class did
    // not create.
    if (context_) {
        libusb_exit(context_);
    }
}

bool LibusbBackend::ensureContext()
{
    // The lock keeps two threads from both creating a context; a failed init leaves null, so the
    // next call tries again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!context_ && libusb_init(&context_) != LIBUSB_SUCCESS) {
        context_ = nullptr;
    }
    return context_ != nullptr;
}

int LibusbBackend::listDevices(std::vector<std::unique_ptr<UsbPort>>& out)
{
    if (!ensureContext()) {
        return -1;
    }
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0) {
        return static_cast<int>(count);
    }
    for (ssize_t i = 0; i < count; ++i) {
        out.push_back(std::make_unique<LibusbPort>(list[i]));
    }
    // The 1 also drops one reference per device; those the ports took keep the devices alive.
    libusb_free_device_list(list, 1);
    return static_cast<int>(count);
}
