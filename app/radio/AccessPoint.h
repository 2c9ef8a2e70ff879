#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Display colour of an access point: red, green, blue and alpha bytes.
// A plain record so the radio model needs no engine type; the views convert it.
struct AccessPointColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const AccessPointColor&) const = default;
};

// One Wi-Fi network seen by the instrument: its identity, where it sits in the
// spectrum, what it speaks, how it is secured, how it is drawn and what the
// channel analysis concluded about it. Owned through a plain pointer by the
// parser's caller, then by the application state's access-point list.
struct AccessPoint {
    enum Band : int32_t {
        Band24Ghz = 0,
        Band5Ghz = 1,
        Band6Ghz = 2,
    };

    enum NetworkType : int32_t {
        NetworkAdHoc = 0,
        NetworkInfrastructure = 1,
        NetworkAny = 2,
        NetworkUnknown = 3,
    };

    enum Security : int32_t {
        SecurityUnknown = -1,
        SecurityOpen = 0,
        SecurityWps = 1,
        SecurityWep = 2,
        SecurityWpa = 3,
        SecurityWpa2 = 4,
    };

    enum Cipher : int32_t {
        CipherUnknown = -1,
        CipherNone = 0,
        CipherTkip = 1,
        CipherCcmp = 2,
        CipherMixed = 3,
    };

    enum SecondaryChannel : int32_t {
        SecondaryNone = 0,
        SecondaryAbove = 1, // primary is the lower half
        SecondaryBelow = 2, // primary is the upper half
    };

    // Bits of `protocols`; an empty set means undetermined.
    enum Protocol : uint8_t {
        ProtocolB = 0x01,
        ProtocolG = 0x02,
        ProtocolN = 0x04,
        ProtocolA = 0x08,
        ProtocolAc = 0x10,
        ProtocolAx = 0x20,
    };

    static constexpr unsigned kMaxSsidLength = 32;
    static constexpr size_t kChannelHistoryLength = 10;

    int64_t lastSeenMs = 0;
    uint32_t seenCount = 0;
    uint8_t ssidLength = 0;
    std::array<uint8_t, kMaxSsidLength> ssid{}; // not terminated; ssidLength bytes are valid
    std::array<uint8_t, 6> bssid{};
    int32_t networkType = NetworkUnknown;
    int32_t band = Band24Ghz;
    uint8_t protocols = 0;
    uint16_t channel = 0;
    uint32_t reservedWord = 0;
    int32_t segment1 = 0;
    int32_t segment2 = 0;
    uint32_t maxDataRateKbps = 0;
    int32_t widthMhz = -1;
    int32_t secondaryChannel = SecondaryNone;
    int32_t security = SecurityUnknown;
    int32_t cipher = CipherUnknown;
    float levelDbm = 0.0f;

    // Display state, animated each frame by the access-point views.
    float animStartDbm = 0.0f;
    float animLevelDbm = 0.0f;
    float animTargetDbm = 0.0f;
    float animProgress = 0.0f;
    AccessPointColor color;

    float channelNoiseDbm = std::numeric_limits<float>::quiet_NaN();

    // Results of the channel-utilisation analysis.
    float utilizationPercent = 0.0f;
    int32_t coChannelCount = 0;
    int32_t overlapCount = 0;
    float overlapScore = 0.0f;
    float coChannelScore = 0.0f;
    float grade = 0.0f;
    bool analyzed = false;
    float bestChannelScore = 0.0f;
    uint8_t bestChannel = 0;

    std::vector<uint8_t> channelHistory; // last recommended channels, oldest first

    AccessPoint() = default;

    // Returns the id byte of the first element with `id` in a run of 802.11
    // information elements, or null when there is none or when that first
    // element does not fit inside `length`.
    static const uint8_t* findInformationElement(const uint8_t* elements, unsigned length, uint8_t id);

    // Builds a record from a beacon frame starting at its frame-control byte,
    // received on `channel`; null when the frame is not a version-0 beacon.
    // The caller owns the result.
    static AccessPoint* fromBeaconFrame(const uint8_t* frame, unsigned length, unsigned channel);

    void resetAnalysis();
    void clearChannelHistory();
    void addChannelHistory(uint8_t channel);
    uint8_t recommendedChannel() const;

    std::string description() const;

    // Channel and frequency arithmetic. The overloads with channel arguments
    // ask about a candidate channel with this record's band, width and
    // secondary position; the others use the record's own channel fields.
    static bool frequencyRangeFor(int band, int widthMhz, int secondaryChannel, uint16_t channel, float* lowMhz,
                                  float* highMhz);
    bool frequencyRange(uint16_t channel, uint16_t segment1, uint16_t segment2, float* lowMhz, float* highMhz) const;
    bool frequencyRange(float* lowMhz, float* highMhz) const;
    bool channelRange(uint16_t channel, uint16_t segment1, uint16_t segment2, uint16_t* firstChannel,
                      uint16_t* lastChannel) const;
    bool channelRange(uint16_t* firstChannel, uint16_t* lastChannel) const;
    std::vector<uint16_t> occupiedChannels(uint16_t channel, uint16_t segment1, uint16_t segment2) const;
    std::vector<uint16_t> occupiedChannels() const;
    std::vector<uint16_t> overlappingChannels(uint16_t channel, uint16_t segment1, uint16_t segment2) const;
    std::vector<uint16_t> overlappingChannels() const;
};
