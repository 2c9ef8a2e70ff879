#include "controller/AccessoryCommunicationDelegate.h"

#include "console/Log.h"
#include "controller/InstrumentChecks.h"
#include "controller/LinkResets.h"
#include "platform/FileUtils.h"
#include "protocols/AccessoryProtocol.h"
#include "services/Analytics.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "usb/AccessoryCommunication.h"
#include "usb/UsbDeviceIds.h"
#include "usb/VarnelAccessoryDevice.h"

#include <cstdio>
#include <system_error>

namespace {

// The rule as this program has it, so that an installed program names the
// installed file (a person who installed it has no source tree): the copy in
// its resource folder, else the source tree's.
std::string udevRulePath()
{
    const std::string found = kite::FileUtils::getInstance()->fullPathForFilename(instrumentUdevRuleResource);
    return found.empty() ? std::string(instrumentUdevRule) : found;
}

// Which instrument was found and why it cannot be opened; for a missing
// permission, the rule that gives it.
std::string openFailureLine(const std::string& where, int error)
{
    const std::string reason = usbReasonText(error);
    if (error == UsbErrorAccess)
        return LOCALIZE_FORMAT("USB_OPEN_NOT_PERMITTED_MSG", "%s %s %s", where.c_str(), reason.c_str(),
                               udevRulePath().c_str());
    return LOCALIZE_FORMAT("USB_OPEN_FAILED_MSG", "%s %s", where.c_str(), reason.c_str());
}

// "USB 26ae:000c, bus 1, device 5".
std::string usbPlaceOf(const VarnelAccessoryDevice& device)
{
    char where[64];
    std::snprintf(where, sizeof where, "USB %04x:%04x, bus %d, device %d", device.getVendorId(), device.getProductId(),
                  device.busNumber(), device.deviceAddress());
    return where;
}

} // namespace

AccessoryCommunicationDelegate::AccessoryCommunicationDelegate()
    : AccessoryCommunicationDelegate(ControllerServices::application())
{}

AccessoryCommunicationDelegate::AccessoryCommunicationDelegate(ControllerServices services_)
    : services(std::move(services_)), controller(std::make_unique<DeviceControllerState>()),
      dataLog(services, *controller), measurements(services, *controller, dataLog),
      dataHandler(services, *controller, measurements), streamStart(services, *controller),
      demo(services, *controller, dataHandler, streamStart), steering(services, *controller),
      linkWatch(services, *controller), stateMachine(services, *controller, streamStart, demo, dataLog, linkWatch)
{
    controller->receiveBuffer.resize(initialReceiveCapacity);
    controller->receiveCapacity = initialReceiveCapacity;
    if (services.startThread)
        startThread();
}

AccessoryCommunicationDelegate::~AccessoryCommunicationDelegate() { stopThread(); }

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
    c.requestBufferResets();
    c.newlyAttached = true;
    c.state = LinkState::discover;
    state.deviceConnected = true;
    clearScanState(c, state);
    c.ssidRequestOutstanding = false;
    state.connectionChanged = true;
    if (services.settingsStore)
        state.recordHardwareFirstConnect(*services.settingsStore);
    c.ssidRequestTime = 0;
    c.lastBatteryQueryTime = 0;
    clearBatteryState(state);
    // An instrument reopened after its reads failed, or back on the bus,
    // was connected a moment ago: the window stays usable while it comes
    // back.
    const bool comingBack = c.linkReopening || c.awaitingReturn;
    state.connecting = !comingBack;
    // An instrument on the bus again is no longer the demo's to replace:
    // the toolbar offers its Settings while it takes up its stream.
    state.instrumentAwaited = false;
    if (!comingBack)
        c.streamPeriodMs = 0;
    if (device)
        sayTakenInPlace(*device);
    {
        std::lock_guard<std::mutex> lock(c.usbPlaceMutex);
        c.usbPlace = device ? usbPlaceOf(*device) : std::string();
    }
    // The link and device last: the connection thread takes the device
    // path as soon as it sees both, and must find the fresh state then.
    c.communication = link;
    c.device = device;
}

void AccessoryCommunicationDelegate::onDeviceDisconnected(AccessoryCommunication* link, VarnelAccessoryDevice* device,
                                                          int reason)
{
    AppState& state = appState();
    DeviceControllerState& c = *controller;
    noteDeparture();
    if (device && reason != AccessoryCommunication::deviceGone && (c.identified || c.linkReopening)) {
        holdLinkForReopen(reason);
        return;
    }
    if ((!device || reason == AccessoryCommunication::deviceGone) && holdLinkForReturn(link))
        return;
    if (!device || reason == AccessoryCommunication::deviceGone) {
        // Unplugged, while connected or while being reopened.
        c.linkReopening = false;
        linkWatch.forget();
    }
    if (services.analytics) {
        if (state.deviceConnected && c.identified && c.ready)
            services.analytics->queueUsagePacket();
        services.analytics->stop();
    }
    resetLinkSide();
    c.ssidRequestTime = 0;
    c.lastBatteryQueryTime = 0;
    clearBatteryState(state);
}

void AccessoryCommunicationDelegate::holdLinkForReopen(int reason)
{
    // Said before the device goes from the record: whoever sees it gone
    // finds the reason said.
    controller->linkReopening = true;
    appState().linkInterrupted = true;
    if (reason < 0)
        linkWatch.readsFailed(reason);
    resetLinkSide(true);
}

bool AccessoryCommunicationDelegate::holdLinkForReturn(AccessoryCommunication* link)
{
    DeviceControllerState& c = *controller;
    // A loose connector drops an instrument off the bus for a moment: the
    // demo, a new history and a capture would each cost the person the
    // recording's continuity. One that came back and leaves again before
    // it streams is still awaited, from its first departure.
    const bool streamed = (c.identified && c.ready) || c.linkReopening || c.awaitingReturn;
    if (!streamed || appState().captureReplayMode || !link || !link->awaitReturn())
        return false;
    if (!c.awaitingReturn.exchange(true)) {
        c.departedAt = services.now();
        linkWatch.leftTheBus(StreamStartSteps::reconnectionBoundMs);
    }
    // After the wait itself: a demo picked on seeing the flag finds the
    // wait to give up.
    appState().instrumentAwaited = true;
    c.departedFrom = link;
    c.linkReopening = false;
    appState().linkInterrupted = true;
    resetLinkSide(true);
    return true;
}

void AccessoryCommunicationDelegate::sayTakenInPlace(const VarnelAccessoryDevice& device)
{
    DeviceControllerState& c = *controller;
    std::string abandoned;
    {
        std::lock_guard<std::mutex> lock(c.departureMutex);
        if (!c.abandonedPlace.empty() && services.now() - c.abandonedAt <= takenInPlaceNoteMs)
            abandoned.swap(c.abandonedPlace);
        c.abandonedPlace.clear();
    }
    if (abandoned.empty())
        return;
    const std::string minutes = std::to_string(StreamStartSteps::reconnectionBoundMs / 60000);
    services.tell(ScreenLogLevel::warning,
                  LOCALIZE_FORMAT("CONNECTION_INSTRUMENT_REPLACED_MSG", "%s %s %s", abandoned.c_str(), minutes.c_str(),
                                  usbPlaceOf(device).c_str()));
}

void AccessoryCommunicationDelegate::noteDeparture()
{
    DeviceControllerState& c = *controller;
    // While the link reopens it the instrument may leave again before it
    // has identified itself anew: the hardware record is still its own.
    // One awaited keeps the time it first left.
    if (!(c.identified || c.linkReopening) || !c.instrumentRecorded || c.awaitingReturn)
        return;
    std::lock_guard<std::mutex> lock(c.departureMutex);
    c.departedInstrument = instrumentIdentity(appState().hardware);
    c.departedAt = services.now();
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

void AccessoryCommunicationDelegate::onWriteCompleted(AccessoryCommunication*, VarnelAccessoryDevice* device, int,
                                                      int result)
{
    // A command that never reached the instrument is never answered: the
    // link fails as surely as when its reads do. Writes discarded with no
    // device open are nobody's.
    if (result < 0 && device && device == controller->device)
        linkWatch.writesFailed(result);
}

void AccessoryCommunicationDelegate::resetLinkSide(bool stillConnected)
{
    AppState& state = appState();
    DeviceControllerState& c = *controller;
    c.communication = nullptr;
    c.device = nullptr;
    c.requestBufferResets();
    c.state = LinkState::discover;
    c.identified = false;
    state.deviceConnected = stillConnected;
    clearScanState(c, state);
    c.ssidRequestOutstanding = false;
    // A data log a person started goes on in the same file across a
    // reopen of the same instrument.
    if (!stillConnected)
        dataLog.closeAndStop();
    state.connectionChanged = true;
    state.connecting = false;
}

std::string AccessoryCommunicationDelegate::getDeviceDescription() const
{
    std::shared_ptr<AccessoryProtocol> protocol = controller->currentProtocol();
    return protocol ? protocol->describeDevice() : std::string();
}

bool AccessoryCommunicationDelegate::isDeviceAttached() const { return controller->device != nullptr; }

LinkState AccessoryCommunicationDelegate::getConnectionState() const { return controller->state; }

void AccessoryCommunicationDelegate::runTick() { stateMachine.tick(); }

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
        c.thread = std::thread(&ConnectionStateMachine::runThread, &stateMachine);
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

void AccessoryCommunicationDelegate::onDataReceived(AccessoryCommunication*, VarnelAccessoryDevice* device,
                                                    unsigned char* data, unsigned length)
{
    dataHandler.onData(device, data, length);
}

void AccessoryCommunicationDelegate::setConnectionState(LinkState state) { steering.setConnectionState(state); }

void AccessoryCommunicationDelegate::pauseStreaming() { steering.pauseStreaming(); }

void AccessoryCommunicationDelegate::resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints)
{
    steering.resumeStreaming(restart, clearTraces, keepAccessPoints);
}

void AccessoryCommunicationDelegate::requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints)
{
    steering.requestSettingsChange(resendSettings, clearTraces, keepAccessPoints);
}

void AccessoryCommunicationDelegate::requestSettingsChangeWithSsidScan(bool resendSettings, bool clearTraces,
                                                                       bool keepAccessPoints)
{
    steering.requestSettingsChangeWithSsidScan(resendSettings, clearTraces, keepAccessPoints);
}

void AccessoryCommunicationDelegate::requestBatteryVoltage() { steering.requestBatteryVoltage(); }

void AccessoryCommunicationDelegate::sendSsidScanRequest2p4GHz() { steering.sendSsidScanRequest2p4GHz(); }

void AccessoryCommunicationDelegate::sendSsidScanRequest5GHz() { steering.sendSsidScanRequest5GHz(); }

void AccessoryCommunicationDelegate::sendSsidScanRequestAllChannels() { steering.sendSsidScanRequestAllChannels(); }

void AccessoryCommunicationDelegate::sendStreamControlStop() { steering.sendStreamControlStop(); }

void AccessoryCommunicationDelegate::sendStreamControlStart() { steering.sendStreamControlStart(); }

void AccessoryCommunicationDelegate::handlePowerPacket(const unsigned char* packet, int length)
{
    measurements.handlePowerPacket(packet, length);
}

void AccessoryCommunicationDelegate::handleSpectrumPacket(const unsigned char* packet, int length)
{
    measurements.handleSpectrumPacket(packet, length);
}

void AccessoryCommunicationDelegate::runDemoTick() { demo.tick(); }

bool AccessoryCommunicationDelegate::resetLiveHistory() { return streamStart.resetLiveHistory(); }

void AccessoryCommunicationDelegate::updateAccessPoints(const std::vector<AccessPoint*>* scanned)
{
    dataHandler.updateAccessPoints(scanned);
}
