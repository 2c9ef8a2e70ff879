#pragma once

#include <vector>

class AccessoryProtocol;
struct AccessPoint;
struct ControllerServices;
struct DeviceControllerState;
class MeasurementPacketHandler;
struct RefusedReply;
class VarnelAccessoryDevice;

// The data handler: the bytes an instrument (or the demo) sends, gathered in
// the record's receive buffer, cut into packets on the sync byte and
// dispatched by type. A discover reply while unidentified creates the
// family's protocol and, while awaited, fills the hardware record and moves
// the link to `identified`; the authentication status, the settings
// acknowledgement, the battery voltage and the stream-control
// acknowledgement move the state machine on; SSID packets time the scan
// phase and go into the live history; power and spectrum packets go to the
// measurement packet handling.
//
// Each call holds the record's feedMutex: the USB I/O thread feeds it an
// instrument's reads, the connection thread the demo's (with a null device),
// and the receive buffer and the assemblies belong to whichever feeds it.
// The resets that other threads ask for (resetReceiveBuffer,
// resetAssemblies) are done here, before anything is framed.
class PacketDataHandler {
public:
    PacketDataHandler(const ControllerServices& services, DeviceControllerState& controller,
                      MeasurementPacketHandler& measurements);

    // device is null for the demo: its packets are not an instrument's
    // recording, and its discover reply is taken only while no instrument
    // is said to be connected.
    void onData(VarnelAccessoryDevice* device, unsigned char* data, unsigned length);

    // Merges scanned records (which pass to the list) into the access-point
    // list with the current time, under the access-point lock; null does
    // nothing. Any thread; the running system merges through the replay
    // loader instead.
    void updateAccessPoints(const std::vector<AccessPoint*>* scanned);

private:
    bool appendReceived(const unsigned char* data, unsigned length);
    void frameReceived(VarnelAccessoryDevice* device);
    void dispatchPacket(AccessoryProtocol& protocol, const unsigned char* packet, int length, bool fromDevice);
    void handleDiscoverReply(AccessoryProtocol& protocol, const unsigned char* packet, int length, bool fromDevice);
    void handleSsidPacket(AccessoryProtocol& protocol, const unsigned char* packet, int length);
    bool createProtocolForReply(const unsigned char* packet, VarnelAccessoryDevice* device);
    // Keeps why an instrument's discover reply was not taken, for the
    // connection thread to say.
    void refuseReply(const RefusedReply& refused);

    const ControllerServices& services_;
    DeviceControllerState& controller_;
    MeasurementPacketHandler& measurements_;
};
