#include "controller/AccessoryCommunicationDelegate.h"

#include "console/Log.h"
#include "controller/ConnectionEnvironment.h"
#include "protocols/AccessoryProtocol.h"
#include "records/UserDefaultStore.h"
#include "services/Analytics.h"
#include "services/DataLogFile.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "usb/AccessoryCommunication.h"
#include "usb/UsbDeviceIds.h"
#include "usb/VarnelAccessoryDevice.h"

#include <cstdio>
#include <limits>
#include <system_error>

namespace {

// Which instrument was found and why it cannot be opened; for a missing
// permission, the rule that gives it.
std::string openFailureLine(const std::string& where, int error)
{
    if (error == UsbErrorAccess)
        return LOCALIZE_FORMAT("USB_OPEN_NOT_PERMITTED_MSG", "%s %s %s", where.c_str(), usbErrorText(error),
                               instrumentUdevRule);
    return LOCALIZE_FORMAT("USB_OPEN_FAILED_MSG", "%s %s", where.c_str(), usbErrorText(error));
}

} // namespace

std::string AccessoryCommunicationDelegate::usbPlaceOf(const VarnelAccessoryDevice& device)
{
    char where[64];
    std::snprintf(where, sizeof where, "USB %04x:%04x, bus %d, device %d", device.getVendorId(), device.getProductId(),
                  device.busNumber(), device.deviceAddress());
    return where;
}

ControllerServices
ControllerServices::application(std::function<void()> reloadHistory,
                                std::function<void(ScreenLogLevel level, const std::string& line)> screenLog)
{
    static UserDefaultStore store;
    ControllerServices services;
    services.appState = AppState::getInstance();
    services.analytics = Analytics::getInstance();
    services.dataLog = DataLogFile::getInstance();
    services.settingsStore = &store;
    services.environment = systemConnectionEnvironment(std::move(reloadHistory));
    services.screenLog = std::move(screenLog);
    return services;
}

AccessoryCommunicationDelegate::AccessoryCommunicationDelegate()
    : AccessoryCommunicationDelegate(ControllerServices::application())
{}

AccessoryCommunicationDelegate::AccessoryCommunicationDelegate(ControllerServices services_)
    : services(std::move(services_)), controller(new DeviceControllerState), deviceSecrets(services.settingsStore)
{
    controller->receiveBuffer.resize(initialReceiveCapacity);
    controller->receiveCapacity = initialReceiveCapacity;
    if (services.startThread)
        startThread();
}

AccessoryCommunicationDelegate::~AccessoryCommunicationDelegate()
{
    stopThread();
    delete controller;
}

void AccessoryCommunicationDelegate::registerCallbacks(AccessoryCommunication& link)
{
    using namespace std::placeholders;
    link.setConnectionCallbacks(std::bind(&AccessoryCommunicationDelegate::onDeviceFilter, this, _1, _2),
                                std::bind(&AccessoryCommunicationDelegate::onDeviceConnected, this, _1, _2),
                                std::bind(&AccessoryCommunicationDelegate::onDeviceOpenFailed, this, _1, _2, _3),
                                std::bind(&AccessoryCommunicationDelegate::onDeviceDisconnected, this, _1, _2, _3));
    link.setDataCallbacks(std::bind(&AccessoryCommunicationDelegate::onDataReceived, this, _1, _2, _3, _4),
                          std::bind(&AccessoryCommunicationDelegate::onWriteCompleted, this, _1, _2, _3, _4));
}

bool AccessoryCommunicationDelegate::onDeviceFilter(AccessoryCommunication*, VarnelAccessoryDevice* device)
{
    if (!device || appState().inBackground)
        return false;
    if (device->hasProtocolStrings())
        return true;
    return isInstrumentUsbId(device->getVendorId(), device->getProductId());
}

void AccessoryCommunicationDelegate::onDeviceConnected(AccessoryCommunication* link, VarnelAccessoryDevice* device)
{
    AppState& state = appState();
    DeviceControllerState& c = *controller;
    requestBufferResets();
    c.newlyAttached = true;
    c.state = LinkState::discover;
    state.deviceConnected = true;
    clearScanState();
    c.ssidRequestOutstanding = false;
    state.connectionChanged = true;
    if (services.settingsStore)
        state.recordHardwareFirstConnect(*services.settingsStore);
    c.ssidRequestTime = 0;
    c.lastBatteryQueryTime = 0;
    clearBatteryState();
    state.connecting = true;
    {
        std::lock_guard<std::mutex> lock(c.usbPlaceMutex);
        c.usbPlace = device ? usbPlaceOf(*device) : std::string();
    }
    // The link and device last: the connection thread takes the device
    // path as soon as it sees both, and must find the fresh state then.
    c.communication = link;
    c.device = device;
}

void AccessoryCommunicationDelegate::onDeviceDisconnected(AccessoryCommunication*, VarnelAccessoryDevice*, int)
{
    AppState& state = appState();
    DeviceControllerState& c = *controller;
    if (services.analytics) {
        if (state.deviceConnected && c.identified && c.ready)
            services.analytics->queueUsagePacket();
        services.analytics->stop();
    }
    resetLinkSide();
    c.ssidRequestTime = 0;
    c.lastBatteryQueryTime = 0;
    clearBatteryState();
}

void AccessoryCommunicationDelegate::onDeviceOpenFailed(AccessoryCommunication*, VarnelAccessoryDevice* device,
                                                        int error)
{
    // Without a word the person sees the demo and takes the instrument for
    // broken; the link reports each plug-in once.
    if (services.screenLog && device)
        services.screenLog(ScreenLogLevel::error, openFailureLine(usbPlaceOf(*device), error));
    resetLinkSide();
    AppState& state = appState();
    state.batteryLowAlertShown = false;
    state.batteryCriticalAlertShown = false;
    state.batteryAlertLevel = 0;
}

void AccessoryCommunicationDelegate::onWriteCompleted(AccessoryCommunication*, VarnelAccessoryDevice*, int, int) {}

void AccessoryCommunicationDelegate::resetLinkSide()
{
    AppState& state = appState();
    DeviceControllerState& c = *controller;
    c.communication = nullptr;
    c.device = nullptr;
    requestBufferResets();
    c.state = LinkState::discover;
    c.identified = false;
    state.deviceConnected = false;
    clearScanState();
    c.ssidRequestOutstanding = false;
    closeDataLogAndStop();
    state.connectionChanged = true;
    state.connecting = false;
}

void AccessoryCommunicationDelegate::requestBufferResets()
{
    controller->resetReceiveBuffer = true;
    controller->resetAssemblies = true;
}

void AccessoryCommunicationDelegate::clearScanState()
{
    DeviceControllerState& c = *controller;
    c.scanPhaseStart = 0;
    c.lastSsidPacketTime = 0;
    c.ssidScanActive = false;
    c.ssidPacketCount = 0;
    appState().ssidScanPending = false;
}

void AccessoryCommunicationDelegate::closeDataLogAndStop()
{
    closeDataLog();
    appState().dataLogState = DataLogState::idle;
}

void AccessoryCommunicationDelegate::clearBatteryState()
{
    AppState& state = appState();
    state.batteryVoltage = std::numeric_limits<float>::quiet_NaN();
    state.batteryAlertLevel = 0;
    state.batteryLowAlertShown = false;
    state.batteryCriticalAlertShown = false;
}

std::string AccessoryCommunicationDelegate::getDeviceDescription() const
{
    std::shared_ptr<AccessoryProtocol> protocol = controller->currentProtocol();
    return protocol ? protocol->describeDevice() : std::string();
}

bool AccessoryCommunicationDelegate::isDeviceAttached() const { return controller->device != nullptr; }

LinkState AccessoryCommunicationDelegate::getConnectionState() const { return controller->state; }

void AccessoryCommunicationDelegate::setDeviceConnectedFlag(bool connected) { appState().deviceConnected = connected; }

void AccessoryCommunicationDelegate::closeDataLog()
{
    if (services.dataLog)
        services.dataLog->close();
    controller->dataLogTime = 0;
}

void AccessoryCommunicationDelegate::setCountdown(int ticks) { controller->countdown = ticks; }

bool AccessoryCommunicationDelegate::tickCountdown(bool step)
{
    int ticks = controller->countdown;
    if (ticks == 0)
        return true;
    if (step) {
        controller->countdown = --ticks;
        return ticks == 0;
    }
    return false;
}

int64_t AccessoryCommunicationDelegate::now() const { return services.environment->monotonicNow(); }

int64_t AccessoryCommunicationDelegate::wallClockNow() const { return services.environment->wallClockNow(); }

void AccessoryCommunicationDelegate::threadEntry(AccessoryCommunicationDelegate* delegate) { delegate->threadBody(); }

void AccessoryCommunicationDelegate::startThread()
{
    DeviceControllerState& c = *controller;
    if (c.threadRunning)
        return;
    if (c.thread.joinable())
        c.thread.join();
    c.threadStopRequested = false;
    // Set before the thread exists: a thread told to stop at once clears
    // it as it ends, and must not find it set again afterwards.
    c.threadRunning = true;
    try {
        c.thread = std::thread(&AccessoryCommunicationDelegate::threadEntry, this);
    } catch (const std::system_error& error) {
        c.threadRunning = false;
        kite::logError("Device controller: the connection thread could not be started: %s", error.what());
    }
}

void AccessoryCommunicationDelegate::stopThread()
{
    DeviceControllerState& c = *controller;
    c.threadStopRequested = true;
    if (c.thread.joinable())
        c.thread.join();
}
