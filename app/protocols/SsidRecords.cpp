/*
 * Checks access-point packets and decodes their records into AccessPoint objects. checkPacket
 * comes first, because the other functions index into a record without a bounds check.
 * commonFields doesn't look at the checksum, so checksumValid is a separate call. It takes width
 * and secondary channel from the 16-bit word at byte 10, and security and cipher from the 32-bit
 * word at byte 52.
 */
#include "protocols/SsidRecords.h"

#include "console/Log.h"
#include "protocols/WireFormat.h"
#include "radio/AccessPoint.h"
#include "records/Format.h"

#include <algorithm>
#include <numeric>

namespace ssid {

int checkPacket(const uint8_t* data, unsigned length)
{
    if (data == nullptr)
        return ParseStatus::nullArgument;
    // Bytes 0 and 2 are read below, so the header has to be present first.
    if (length < headerSize)
        return ParseStatus::tooShort;
    if (data[0] != wire::sync)
        return ParseStatus::noSync;
    // A count of 3 needs 4 + 3 * 64 = 196 bytes. Extra trailing bytes are accepted, and so is a
    // count of 0.
    if (length < headerSize + recordCount(data) * recordSize)
        return ParseStatus::tooShort;
    return ParseStatus::ok;
}

bool checksumValid(const uint8_t* record) { return std::accumulate(record, record + recordSize, 0u) % 256 == 0; }

void reportChecksumFailure(unsigned i) { kite::log("!!!!!SSID: %u Checksum failed.", i); }

uint16_t channelFlags(const uint8_t* record) { return wire::readU16(record + 10); }

int securityFromFlags(uint32_t s)
{
    // All ones has to be caught before the bit tests, which would otherwise report it as WPS.
    if (s == 0xFFFFFFFFu)
        return AccessPoint::SecurityUnknown;
    if (s == 0)
        return AccessPoint::SecurityOpen;
    // The first matching bit wins, so a word with bits 21 and 22 both set yields SecurityWpa.
    if (s & (1u << 20))
        return AccessPoint::SecurityWps;
    if (s & (1u << 21))
        return AccessPoint::SecurityWpa;
    if (s & (1u << 22))
        return AccessPoint::SecurityWpa2;
    if (s & 1u)
        return AccessPoint::SecurityWep;
    return AccessPoint::SecurityUnknown;
}

int cipherFromFlags(uint32_t s)
{
    if (s == 0xFFFFFFFFu)
        return AccessPoint::CipherUnknown;
    if (s == 0)
        return AccessPoint::CipherNone;
    const bool tkip = s & (1u << 1);
    const bool ccmp = s & (1u << 2);
    if (tkip && ccmp)
        return AccessPoint::CipherMixed;
    if (tkip)
        return AccessPoint::CipherTkip;
    if (ccmp)
        return AccessPoint::CipherCcmp;
    // Bit 20 without either cipher bit means no cipher; other leftover values are unknown.
    if (s & (1u << 20))
        return AccessPoint::CipherNone;
    return AccessPoint::CipherUnknown;
}

namespace {

int networkTypeFrom(uint8_t code)
{
    // The wire code differs from the enumeration, where ad hoc is 0, so it needs translating.
    static constexpr int types[] = {AccessPoint::NetworkInfrastructure, AccessPoint::NetworkAdHoc,
                                    AccessPoint::NetworkAny};
    return code < 3 ? types[code] : AccessPoint::NetworkUnknown;
}

int widthFrom(uint16_t flags)
{
    // Flags 0x0900 have 2 in bits 10-11, giving 20 MHz, and 1 in bits 8-9, giving SecondaryAbove.
    static constexpr int widths[] = {-1, 10, 20, 40};
    return widths[(flags >> 10) & 3];
}

int secondaryFrom(uint16_t flags)
{
    static constexpr int positions[] = {AccessPoint::SecondaryNone, AccessPoint::SecondaryAbove,
                                        AccessPoint::SecondaryBelow, AccessPoint::SecondaryNone};
    return positions[(flags >> 8) & 3];
}

} // namespace

std::unique_ptr<AccessPoint> commonFields(const uint8_t* r)
{
    auto ap = std::make_unique<AccessPoint>();
    ap->lastSeenMs = 0;
    // A length beyond the 32-byte field would let readers run past it.
    ap->ssidLength = std::min<uint8_t>(r[12], AccessPoint::kMaxSsidLength);
    std::copy(r + 13, r + 13 + AccessPoint::kMaxSsidLength, ap->ssid.begin());
    // A nonzero length with a leading zero byte counts as a hidden name.
    if (ap->ssidLength != 0 && ap->ssid[0] == 0) {
        ap->ssidLength = 0;
        ap->ssid.fill(0);
    }
    std::copy(r + 4, r + 10, ap->bssid.begin());
    // The cast restores the sign: 0xFFC4 becomes -60.
    ap->levelDbm = static_cast<int16_t>(wire::readU16(r + 2));
    ap->networkType = networkTypeFrom(r[47]);
    ap->band = r[46] == 0 ? AccessPoint::Band5Ghz : AccessPoint::Band24Ghz;
    const uint16_t flags = channelFlags(r);
    ap->widthMhz = widthFrom(flags);
    ap->secondaryChannel = secondaryFrom(flags);
    ap->channel = r[1];
    ap->segment1 = 0;
    ap->segment2 = 0;
    const uint32_t security = wire::readU32(r + 52);
    ap->security = securityFromFlags(security);
    ap->cipher = cipherFromFlags(security);
    ap->maxDataRateKbps = wire::readU32(r + 56);
    return ap;
}

std::string logLine(unsigned index, const AccessPoint& ap)
{
    return formatString("%u) %.*s CH: %d BW:%d SB:%d Alt: %d %d Sec %d Enc: %d", index, static_cast<int>(ap.ssidLength),
                        reinterpret_cast<const char*>(ap.ssid.data()), static_cast<int>(ap.channel), ap.widthMhz,
                        ap.secondaryChannel, ap.segment1, ap.segment2, ap.security, ap.cipher);
}

} // namespace ssid
