/*
 * Searches 802.11 information elements, keeps a short history of channels and renders an access
 * point as one line of text. addChannelHistory fills the history, and recommendedChannel picks its
 * most frequent usable entry without changing it. description turns enumeration values into words
 * through the tables below.
 */
#include "radio/AccessPoint.h"

#include <algorithm>
#include <iomanip>
#include <span>
#include <sstream>
#include <utility>

namespace {

// The text of an enumeration value, or `fallback` outside the table.
const char* textFor(std::span<const char* const> texts, int64_t value, const char* fallback)
{
    // SecurityUnknown and CipherUnknown are -1 and NetworkUnknown is one past its table, so they
    // all end up at the fallback.
    if (value < 0 || value >= static_cast<int64_t>(texts.size())) {
        return fallback;
    }
    return texts[static_cast<size_t>(value)];
}

// In these tables a text's position is its enumeration value, so a change to the enumerations in
// AccessPoint must be repeated here.
constexpr const char* kBandTexts[] = {"2.4 GHz", "5 GHz", "6E"};
constexpr const char* kNetworkTypeTexts[] = {"AD-HOC", "INFRASTRUCTURE", "ANY"};
constexpr const char* kSecurityTexts[] = {"OPEN", "WPS", "WEP", "WPA", "WPA2"};
constexpr const char* kCipherTexts[] = {"NONE", "TKIP", "AES (CCMP)", "MIXED"};
constexpr const char* kSecondaryTexts[] = {"N", "L", "U"};

struct ProtocolText {
    uint8_t bit;
    const char* text;
};
// The order here is the printed order, and each text brings its own comma: ProtocolG with
// ProtocolN prints "g,n,".
constexpr ProtocolText kProtocolTexts[] = {
    {AccessPoint::ProtocolA, "a,"}, {AccessPoint::ProtocolB, "b,"},   {AccessPoint::ProtocolG, "g,"},
    {AccessPoint::ProtocolN, "n,"}, {AccessPoint::ProtocolAc, "ac,"}, {AccessPoint::ProtocolAx, "ax,"},
};

const char* widthText(int32_t widthMhz)
{
    switch (widthMhz) {
    case 10:
        return "10 MHz";
    case 20:
        return "20 MHz";
    case 40:
        return "40 MHz";
    case 80:
        return "80 MHz";
    case 160:
        return "160 MHz";
    default:
        return "UNKNOWN";
    }
}

} // namespace

const uint8_t* AccessPoint::findInformationElement(const uint8_t* elements, unsigned length, uint8_t id)
{
    if (elements == nullptr || length < 2) {
        return nullptr;
    }
    unsigned offset = 0;
    while (offset < length) {
        // A lone trailing byte has no length byte to read.
        if (length - offset < 2) {
            return nullptr;
        }
        const unsigned bodyLength = elements[offset + 1];
        if (elements[offset] == id) {
            // In the bytes 00 03 61 62 63 03 01 06, a search for id 3 skips 3 + 2 bytes to offset
            // 5, where 1 + 2 fits the 3 bytes left.
            return bodyLength + 2 <= length - offset ? elements + offset : nullptr;
        }
        // An oversized element with another id moves the offset past `length`, which ends the
        // loop. That check also keeps `length - offset` from wrapping below zero.
        offset += bodyLength + 2;
    }
    return nullptr;
}

// The channel history isn't touched, so recommendedChannel gives the same answer after a reset.
void AccessPoint::resetAnalysis()
{
    utilizationPercent = 0.0f;
    coChannelCount = 0;
    overlapCount = 0;
    overlapScore = 0.0f;
    coChannelScore = 0.0f;
    grade = 0.0f;
    analyzed = false;
    bestChannelScore = 0.0f;
    bestChannel = 0;
}

void AccessPoint::clearChannelHistory() { channelHistory.clear(); }

void AccessPoint::addChannelHistory(uint8_t newChannel)
{
    if (channelHistory.size() >= kChannelHistoryLength) {
        // Keeps the newest nine entries, so the push below brings the list back to ten.
        channelHistory.erase(channelHistory.begin(),
                             channelHistory.end() - static_cast<std::ptrdiff_t>(kChannelHistoryLength - 1));
    }
    channelHistory.push_back(newChannel);
}

uint8_t AccessPoint::recommendedChannel() const
{
    std::vector<std::pair<uint8_t, int>> counts; // (channel, count) in order of first appearance
    for (uint8_t entry : channelHistory) {
        // addChannelHistory stores any value; 0 and 255 are left out only here, and a history of
        // nothing else yields 0.
        if (entry == 0 || entry == 255) {
            continue;
        }
        auto found = std::find_if(counts.begin(), counts.end(), [entry](const auto& c) { return c.first == entry; });
        if (found != counts.end()) {
            ++found->second;
        } else {
            counts.emplace_back(entry, 1);
        }
    }
    if (counts.empty()) {
        return 0;
    }

    // Bottom-up max-heap by count. Equal counts move up, which settles ties
    // the same way every time: of two equally frequent channels the later wins.
    const int n = static_cast<int>(counts.size());
    for (int i = (n - 2) / 2; i >= 0; --i) {
        // The item is held aside while larger or equal children move up into the gap, then written
        // where the gap ends.
        const auto item = counts[static_cast<size_t>(i)];
        int pos = i;
        for (int child = 2 * pos + 1; child < n; child = 2 * pos + 1) {
            // The strict comparison keeps the left child when siblings tie: channels 1, 6 and 11
            // seen once each give 6.
            if (child + 1 < n &&
                counts[static_cast<size_t>(child + 1)].second > counts[static_cast<size_t>(child)].second) {
                ++child;
            }
            if (counts[static_cast<size_t>(child)].second < item.second) {
                break;
            }
            counts[static_cast<size_t>(pos)] = counts[static_cast<size_t>(child)];
            pos = child;
        }
        counts[static_cast<size_t>(pos)] = item;
    }
    return counts.front().first;
}

std::string AccessPoint::description() const
{
    std::ostringstream out;
    out << "SSID:";
    if (ssidLength == 0) {
        out << "[NONE]";
    } else {
        // The SSID is raw octets, possibly with zero bytes: print by length.
        out.write(reinterpret_cast<const char*>(ssid.data()), std::min<unsigned>(ssidLength, kMaxSsidLength));
    }

    out << " | BSSID: [" << std::hex << std::setfill('0');
    for (size_t i = 0; i < bssid.size(); ++i) {
        // The width applies to one output only, so it's set for each byte. Without the cast a byte
        // would print as a character.
        out << (i ? ":" : "") << std::setw(2) << static_cast<unsigned>(bssid[i]);
    }
    // Base and fill persist in the stream, so without this the channel and data rate would print
    // in hexadecimal.
    out << std::dec << std::setfill(' ') << "]";

    out << " | BAND: " << textFor(kBandTexts, band, "UNKNOWN");

    out << " | Protocol: ";
    if (protocols == 0) {
        out << "unknown";
    }
    for (const auto& p : kProtocolTexts) {
        if (protocols & p.bit) {
            out << p.text;
        }
    }

    out << " | CH: " << channel;
    out << " | BW: " << widthText(widthMhz);
    out << " |  SB: " << textFor(kSecondaryTexts, secondaryChannel, "?");
    out << " | CH Seg: (1:" << segment1 << " 2: " << segment2 << ")";
    out << " | TYPE: " << textFor(kNetworkTypeTexts, networkType, "UNKNOWN");
    out << " | SECURITY: " << textFor(kSecurityTexts, security, "UNKNOWN");
    out << " | CIPHER: " << textFor(kCipherTexts, cipher, "UNKNOWN");
    out << " | DATA RATE: " << maxDataRateKbps;
    return out.str();
}
