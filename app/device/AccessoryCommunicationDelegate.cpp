/*
 * Provides a connection delegate that stays inert: its callbacks and commands do nothing, and its
 * queries answer false, zero or an empty string whatever was called before. Its own work is to
 * hold the services it is given, own a controller state for its lifetime and read the time through
 * the environment. Built without arguments it takes the application's services; otherwise the
 * caller chooses them.
 */
#include "device/AccessoryCommunicationDelegate.h"

#include "core/AppState.h"
#include "device/AccessoryProtocol.h"
#include "device/ConnectionEnvironment.h"

void AccessoryCommunicationDelegate::registerCallbacks(AccessoryCommunication&) { }
bool AccessoryCommunicationDelegate::onDeviceFilter(AccessoryCommunication*, VarnelAccessoryDevice*) { return false; }
void AccessoryCommunicationDelegate::onDeviceConnected(AccessoryCommunication*, VarnelAccessoryDevice*) { }
void AccessoryCommunicationDelegate::onDeviceDisconnected(AccessoryCommunication*, VarnelAccessoryDevice*, int) { }
void AccessoryCommunicationDelegate::onDeviceOpenFailed(AccessoryCommunication*, VarnelAccessoryDevice*, int) { }
void AccessoryCommunicationDelegate::onDataReceived(AccessoryCommunication*, VarnelAccessoryDevice*, unsigned char*, unsigned) { }
void AccessoryCommunicationDelegate::onWriteCompleted(AccessoryCommunication*, VarnelAccessoryDevice*, int, int) { }
std::string AccessoryCommunicationDelegate::getDeviceDescription() const { return {}; }
bool AccessoryCommunicationDelegate::isDeviceAttached() const { return false; }
// Fixed at 0: setConnectionState stores nothing, so a state set there is not seen here.
int AccessoryCommunicationDelegate::getConnectionState() const { return 0; }
void AccessoryCommunicationDelegate::setDeviceConnectedFlag(bool) { }
void AccessoryCommunicationDelegate::closeDataLog() { }
void AccessoryCommunicationDelegate::setCountdown(int) { }
bool AccessoryCommunicationDelegate::tickCountdown(bool) { return false; }
void AccessoryCommunicationDelegate::threadEntry(AccessoryCommunicationDelegate*) { }
// No thread is created, so threadEntry and runTick are not reached from here and stopThread has
// nothing to join.
void AccessoryCommunicationDelegate::startThread() { }
void AccessoryCommunicationDelegate::stopThread() { }
void AccessoryCommunicationDelegate::runTick() { }
void AccessoryCommunicationDelegate::setConnectionState(int) { }
void AccessoryCommunicationDelegate::pauseStreaming() { }
void AccessoryCommunicationDelegate::resumeStreaming(bool, bool, bool) { }
void AccessoryCommunicationDelegate::requestSettingsChange(bool, bool, bool) { }
void AccessoryCommunicationDelegate::requestSettingsChangeWithSsidScan(bool, bool, bool) { }
void AccessoryCommunicationDelegate::requestBatteryVoltage() { }
void AccessoryCommunicationDelegate::sendSsidScanRequest2p4GHz() { }
void AccessoryCommunicationDelegate::sendSsidScanRequest5GHz() { }
void AccessoryCommunicationDelegate::sendSsidScanRequestAllChannels() { }
void AccessoryCommunicationDelegate::sendStreamControlStop() { }
void AccessoryCommunicationDelegate::sendStreamControlStart() { }
void AccessoryCommunicationDelegate::openDataLog() { }
bool AccessoryCommunicationDelegate::isDataLogModeChanged() const { return false; }
std::string AccessoryCommunicationDelegate::buildDataLogHeader(bool, bool, SpectrumBand, SubGhzRegion) const { return {}; }
std::string AccessoryCommunicationDelegate::buildDataLogInfoLine() const { return {}; }
std::string AccessoryCommunicationDelegate::formatDataLogTimestamp(bool, int64_t) { return {}; }
std::string AccessoryCommunicationDelegate::formatDataLogValues(const float*, size_t, unsigned) const { return {}; }
void AccessoryCommunicationDelegate::resetTracesForStreamStart() { }
void AccessoryCommunicationDelegate::resetLiveHistory() { }
void AccessoryCommunicationDelegate::resetTimeline() { }
void AccessoryCommunicationDelegate::recordSettingsInHistory() { }
// The function passed in is not called, so no command bytes are built, and the caller gets false
// each time.
bool AccessoryCommunicationDelegate::queueCommand(int, const std::function<int(uint8_t*, unsigned)>&, int) { return false; }

ControllerServices ControllerServices::application()
{
    // Only the state and the environment are set below; other members stay as default construction
    // leaves them, so a caller that needs more must fill them in.
    ControllerServices services;
    services.appState = AppState::getInstance();
    services.environment = systemConnectionEnvironment();
    return services;
}

AccessoryCommunicationDelegate::AccessoryCommunicationDelegate() : AccessoryCommunicationDelegate(ControllerServices::application()) {}

// services_ is moved from, so code added to the body must use the member services instead.
AccessoryCommunicationDelegate::AccessoryCommunicationDelegate(ControllerServices services_)
    : services(std::move(services_)), controller(new DeviceControllerState)
{
}

// controller is an owning raw pointer: two delegates sharing one, as after a memberwise copy,
// would delete it twice.
AccessoryCommunicationDelegate::~AccessoryCommunicationDelegate() { delete controller; }

// environment is followed without a check, so services passed to the constructor must have it set
// before now is called. A different environment brings its own clock.
int64_t AccessoryCommunicationDelegate::now() const { return services.environment->now(); }
