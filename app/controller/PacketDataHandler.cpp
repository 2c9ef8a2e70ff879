#include "controller/PacketDataHandler.h"

#include "console/Log.h"
#include "controller/ControllerServices.h"
#include "controller/DeviceControllerState.h"
#include "controller/InstrumentChecks.h"
#include "controller/LinkWatch.h"
#include "controller/MeasurementPacketHandler.h"
#include "history/HistoryDatabase.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/FamilyProtocols.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "usb/AccessoryCommunication.h"
#include "usb/UsbDeviceIds.h"
#include "usb/VarnelAccessoryDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr unsigned char syncByte = 0xAA;
constexpr unsigned growthMargin = 100;

// The second maker's edition of family 10 announces itself by this
// accessory protocol, or by its own USB ids.
constexpr const char* partnerAccessoryProtocol = "com.lindqvistradio.sondu";

int packetType(const unsigned char* packet) { return packet[1] >> 5; }

bool isPartnerEdition(const VarnelAccessoryDevice& device)
{
    const std::vector<std::string> strings =
        device.hasProtocolStrings() ? device.getProtocolStrings() : std::vector<std::string>();
    if (std::find(strings.begin(), strings.end(), partnerAccessoryProtocol) != strings.end())
        return true;
    return isPartnerEditionUsbId(device.getVendorId(), device.getProductId());
}

// A reply moves the state on only from the states that wait for it; a
// state that another thread set meanwhile stays.
bool leaveWaiting(std::atomic<LinkState>& state, LinkState sending, LinkState waiting, LinkState next)
{
    LinkState expected = sending;
    if (state.compare_exchange_strong(expected, next))
        return true;
    return expected == waiting && state.compare_exchange_strong(expected, next);
}

} // namespace

PacketDataHandler::PacketDataHandler(const ControllerServices& services, DeviceControllerState& controller,
                                     MeasurementPacketHandler& measurements)
    : services_(services), controller_(controller), measurements_(measurements)
{}

void PacketDataHandler::onData(VarnelAccessoryDevice* device, unsigned char* data, unsigned length)
{
    if (!data || length == 0)
        return;
    DeviceControllerState& c = controller_;
    std::lock_guard<std::mutex> feeding(c.feedMutex);
    if (c.resetAssemblies.exchange(false))
        c.clearAssemblies();
    if (c.resetReceiveBuffer.exchange(false))
        c.receiveLength = 0;
    if (appendReceived(data, length))
        frameReceived(device);
}

bool PacketDataHandler::appendReceived(const unsigned char* data, unsigned length)
{
    DeviceControllerState& c = controller_;
    const uint64_t needed = uint64_t(c.receiveLength) + length;
    if (needed > c.receiveCapacity) {
        try {
            c.receiveBuffer.resize(needed + growthMargin);
        } catch (const std::bad_alloc&) {
            // Nothing can be framed without the bytes: start afresh with
            // the next read rather than parse a torn stream.
            kite::logError("Device controller: no memory for %llu received bytes; dropped",
                           static_cast<unsigned long long>(needed));
            c.receiveLength = 0;
            return false;
        }
        c.receiveCapacity = static_cast<uint32_t>(c.receiveBuffer.size());
    }
    std::memcpy(c.receiveBuffer.data() + c.receiveLength, data, length);
    c.receiveLength = static_cast<uint32_t>(needed);
    return true;
}

void PacketDataHandler::frameReceived(VarnelAccessoryDevice* device)
{
    DeviceControllerState& c = controller_;
    unsigned char* bytes = c.receiveBuffer.data();
    const uint32_t held = c.receiveLength;
    uint32_t p = 0;
    uint32_t stop = 0;
    for (;;) {
        const void* found = std::memchr(bytes + p, syncByte, held - p);
        if (!found) {
            c.receiveLength = 0;
            return;
        }
        const uint32_t i = static_cast<uint32_t>(static_cast<const unsigned char*>(found) - bytes);
        const uint32_t available = held - i;
        if (available < 3) {
            stop = i;
            break;
        }
        if (!c.identified) {
            if (packetType(bytes + i) != codeDiscover) {
                p = i + 1;
                if (p >= held) {
                    stop = p;
                    break;
                }
                continue;
            }
            if (!createProtocolForReply(bytes + i, device)) {
                c.receiveLength = 0;
                return;
            }
        }
        std::shared_ptr<AccessoryProtocol> protocol = c.currentProtocol();
        if (!protocol) {
            c.receiveLength = 0;
            return;
        }
        const int n = protocol->getFrameLength(bytes + i, available);
        if (n > 0 && static_cast<uint32_t>(n) <= available) {
            dispatchPacket(*protocol, bytes + i, n, device != nullptr);
            p = i + n;
        } else if (n == FrameLength::noSync) {
            p = i + 1;
        } else if (n == FrameLength::unusedType) {
            p = std::min(i + 2, held);
        } else if (n == FrameLength::outOfRange) {
            c.receiveLength = 0;
            return;
        } else {
            stop = i;
            break;
        }
        if (p >= held) {
            stop = held;
            break;
        }
    }
    std::memmove(bytes, bytes + stop, held - stop);
    c.receiveLength = held - stop;
}

bool PacketDataHandler::createProtocolForReply(const unsigned char* packet, VarnelAccessoryDevice* device)
{
    std::unique_ptr<AccessoryProtocol> created = createFamilyProtocol(packet[2]);
    if (!created) {
        controller_.replaceProtocol(nullptr);
        if (device)
            refuseReply({RefusedReply::Reason::unknownFamily, packet[2]});
        return false;
    }
    if (device && packet[2] == AccessoryProtocolSondu25_v2::familyCode && isPartnerEdition(*device))
        static_cast<AccessoryProtocolSondu25_v2&>(*created).setPartnerEdition(true);
    created->setScreenLog(services_.screenLog);
    controller_.replaceProtocol(std::move(created));
    return true;
}

void PacketDataHandler::dispatchPacket(AccessoryProtocol& protocol, const unsigned char* packet, int length,
                                       bool fromDevice)
{
    DeviceControllerState& c = controller_;
    const unsigned size = static_cast<unsigned>(length);
    const int type = packetType(packet);
    if (fromDevice && (type == codePower || type == codeSpectrum || type == codeSsid)) {
        c.instrumentRecorded = true;
        // Only a stream brings an open back to life: a reopen whose
        // handshake works while its stream fails waits longer each time.
        if (AccessoryCommunication* link = c.communication)
            link->noteStreamed();
        // The old stream's sweeps while a change waits for its answers
        // show nothing of the change.
        if (streamAnswersTheLink(c.state, c.changePending)) {
            c.changeAwaited = false;
            noteStreamData(c, services_.now());
        }
    }
    switch (type) {
    case codeAuthentication: {
        bool accepted = false;
        if (c.state == LinkState::awaitingAuthentication &&
            protocol.parseAuthenticationStatus(packet, size, &accepted) == ParseStatus::ok) {
            c.ready = accepted;
            LinkState expected = LinkState::awaitingAuthentication;
            c.state.compare_exchange_strong(expected, accepted ? LinkState::authenticationAccepted
                                                               : LinkState::authenticationRejected);
        }
        break;
    }
    case codePower:
        measurements_.handlePowerPacket(packet, length);
        break;
    case codeSettings:
        // Only the acknowledgement the link waits for starts the stream:
        // bytes that happen to look like one while it streams would start
        // it again and record the settings once more each time.
        if (c.state == LinkState::awaitingSettingsAck && protocol.checkSettingsAck(packet, size) == ParseStatus::ok) {
            c.clearAssemblies();
            c.lastAnswerAt = services_.now();
            c.state = LinkState::startStream;
        }
        break;
    case codeDiscover:
        if (c.state == LinkState::awaitingDiscoverReply)
            handleDiscoverReply(protocol, packet, length, fromDevice);
        break;
    case codeBattery: {
        float volts = 0.0f;
        if (protocol.parseBatteryVoltage(packet, size, &volts) == ParseStatus::ok) {
            services_.appState->batteryVoltage = volts;
            leaveWaiting(c.state, LinkState::queryBattery, LinkState::awaitingBatteryReply, LinkState::batteryAnswered);
        }
        break;
    }
    case codeSpectrum:
        measurements_.handleSpectrumPacket(packet, length, fromDevice);
        break;
    case codeStreamControl:
        if (protocol.checkStreamControlAck(packet, size) == ParseStatus::ok &&
            leaveWaiting(c.state, LinkState::stopStream, LinkState::awaitingStreamStop, LinkState::stopped))
            c.lastAnswerAt = services_.now();
        break;
    case codeSsid:
        handleSsidPacket(protocol, packet, length);
        break;
    }
}

void PacketDataHandler::handleDiscoverReply(AccessoryProtocol& protocol, const unsigned char* packet, int length,
                                            bool fromDevice)
{
    HardwareInfo info;
    if (protocol.parseDiscoverReply(packet, static_cast<unsigned>(length), &info) != ParseStatus::ok)
        return;
    // Levels from a calibration that cannot be used are all NaN, all the
    // same or all saturated: such an instrument is not taken, so nothing
    // derived from it is shown or recorded.
    if (const RefusedReply refused = unusableCalibrationOf(info); refused.reason != RefusedReply::Reason::none) {
        if (fromDevice)
            refuseReply(refused);
        return;
    }
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    if (fromDevice)
        refuseReply({});
    c.sweepRate.reset(info);
    // Said once for the instrument, not again at each reopen of its link.
    if (!c.linkReopening)
        c.floodSaid = false;
    {
        // The views read the hardware record while they draw; replace it
        // while they are kept out.
        StateLocks locks(state, StateLocks::all);
        state.hardware = std::move(info);
    }
    const HardwareInfo& hardware = state.hardware;
    if (state.powerSettings.timeScaleIndex < 0 && !hardware.powerTimeScales.empty())
        state.powerSettings.timeScaleIndex = 14;
    if (state.powerSettings.amplitudeScaleIndex < 0 && !hardware.powerAmplitudeScales.empty())
        state.powerSettings.amplitudeScaleIndex = 0;
    const bool anySpectrum = hardware.supportsSubGhz || hardware.supports2p4GHz || hardware.supports5GHz ||
                             hardware.supports6GHz || hardware.supportsSsid || hardware.ssid2p4GHz || hardware.ssid5GHz;
    if (state.commonSettings.displayMode == DisplayMode::spectrum && !anySpectrum) {
        state.commonSettings.displayMode = DisplayMode::power;
        state.layoutChanged = true;
    } else if (state.commonSettings.displayMode == DisplayMode::power && !hardware.supportsPower) {
        state.commonSettings.displayMode = DisplayMode::spectrum;
        state.layoutChanged = true;
    }
    {
        StateLocks locks(state, StateLocks::all);
        state.resetAllTraces(false);
    }
    state.resetAmplitudeAxis();
    // Identified last, so that the connection thread finds the hardware
    // record and the settings complete when it moves on.
    if (state.deviceConnected == fromDevice) {
        c.identified = true;
        c.state = LinkState::identified;
    }
}

void PacketDataHandler::refuseReply(const RefusedReply& refused)
{
    DeviceControllerState& c = controller_;
    std::lock_guard<std::mutex> lock(c.refusedReplyMutex);
    c.refusedReply = refused;
}

void PacketDataHandler::handleSsidPacket(AccessoryProtocol& protocol, const unsigned char* packet, int length)
{
    bool startFlag = false;
    bool scanComplete = false;
    AccessPointList records;
    if (protocol.parseSsidRecords(packet, static_cast<unsigned>(length), &startFlag, &scanComplete, &records) !=
        ParseStatus::ok)
        return;
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    const SpectrumSettings& spectrum = state.spectrumSettings;
    if (startFlag) {
        LinkState expected = LinkState::awaitingData;
        c.state.compare_exchange_strong(expected, LinkState::streaming);
        c.ssidPacketCount = 0;
    } else {
        ++c.ssidPacketCount;
        if (spectrum.ssidScanOn && state.hardware.ssidWithoutScanPhases && state.ssidScanPending)
            state.ssidScanPending = false;
        c.lastSsidPacketTime = services_.now();
        if (scanComplete && state.commonSettings.displayMode == DisplayMode::spectrum &&
            (spectrum.viewMode == ViewMode::waterfall || (spectrum.ssidScanOn && spectrum.ssidRefreshSeconds > 0)) &&
            !state.hardware.ssidWithoutScanPhases) {
            c.ssidScanActive = false;
            // The state before the flag: the connection thread settles a
            // pending change only in `stopped`, and must not settle this
            // one before the stream has been stopped for it.
            c.state = LinkState::stopStream;
            c.changePending = true;
            c.changeAwaited = true;
        }
    }
    if (records.empty())
        return;
    std::vector<AccessPoint*> accessPoints;
    accessPoints.reserve(records.size());
    for (const auto& record : records)
        accessPoints.push_back(record.get());
    if (state.liveHistory && state.liveHistory->isOpen())
        state.liveHistory->insertAccessPointEvent(accessPoints);
    ++state.ssidScanCount;
}

void PacketDataHandler::updateAccessPoints(const std::vector<AccessPoint*>* scanned)
{
    if (!scanned)
        return;
    AppState& state = *services_.appState;
    StateLocks locks(state, StateLocks::accessPoint);
    state.mergeAccessPoints(scanned, false);
}
