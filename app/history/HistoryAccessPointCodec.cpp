// The data of an AccessPointList event: the header word 1, a big-endian
// record count, then one 68-byte record per access point.
#include <algorithm>
#include <array>
#include <cstring>

#include "history/HistoryDatabaseConnection.h"
#include "radio/AccessPoint.h"

namespace {

// The offset of the first record: two bytes of header word, then two bytes of count.
constexpr size_t headerSize = 4;
constexpr size_t recordSize = 68;
constexpr size_t maxRecords = 0xFFFF; // the count is 16 bits

// The stored code is the position in this table, so 40 MHz is stored as 2. Reordering entries
// would change the meaning of files already written.
constexpr std::array<int32_t, 5> widthOfCode{10, 20, 40, 80, 160};
constexpr uint8_t unknownCode = 255;

uint8_t widthCode(int32_t widthMhz)
{
    const auto found = std::find(widthOfCode.begin(), widthOfCode.end(), widthMhz);
    return found == widthOfCode.end() ? unknownCode : static_cast<uint8_t>(found - widthOfCode.begin());
}

// Anything outside 0..highest, -1 included, is stored as 255, which codeValue turns back into -1.
uint8_t rangeCode(int32_t value, int32_t highest)
{
    return value >= 0 && value <= highest ? static_cast<uint8_t>(value) : unknownCode;
}

int32_t codeValue(uint8_t code, int32_t highest) { return code <= highest ? code : -1; }

void putBigEndian(uint8_t* out, uint32_t value, int bytes)
{
    // Highest byte first: 0x1234 in two bytes gives 0x12, then 0x34. Bits that don't fit in the
    // given bytes are dropped.
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    }
}

uint32_t bigEndian(const uint8_t* in, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | in[i];
    }
    return value;
}

// Fills all 68 bytes at out. The offsets are the stored format and must stay in step with
// decodeRecord.
void encodeRecord(const AccessPoint& ap, uint8_t* out)
{
    std::memcpy(out, ap.bssid.data(), 6);
    out[6] = static_cast<uint8_t>(ap.networkType);
    out[7] = ap.ssidLength;
    std::memcpy(out + 8, ap.ssid.data(), 32);
    out[40] = static_cast<uint8_t>(ap.band);
    out[41] = ap.protocols;
    out[42] = widthCode(ap.widthMhz);
    out[43] = static_cast<uint8_t>(ap.secondaryChannel);
    out[44] = rangeCode(ap.security, AccessPoint::SecurityWpa2);
    out[45] = rangeCode(ap.cipher, AccessPoint::CipherMixed);
    putBigEndian(out + 46, ap.channel, 2);
    putBigEndian(out + 48, ap.reservedWord, 4);
    putBigEndian(out + 52, static_cast<uint32_t>(ap.segment1), 4);
    putBigEndian(out + 56, static_cast<uint32_t>(ap.segment2), 4);
    putBigEndian(out + 60, ap.maxDataRateKbps, 4);
    // The level's bit pattern is stored as an integer, so it comes back exactly and its byte order
    // doesn't depend on the machine.
    uint32_t level;
    std::memcpy(&level, &ap.levelDbm, sizeof level);
    putBigEndian(out + 64, level, 4);
}

// The caller owns the returned object. The 68 bytes at in must be readable, since no size is
// checked here.
AccessPoint* decodeRecord(const uint8_t* in)
{
    auto* ap = new AccessPoint();
    std::memcpy(ap->bssid.data(), in, 6);
    ap->networkType = in[6];
    // The length comes from the file, so it is capped before it sizes the copy below.
    ap->ssidLength = std::min<uint8_t>(in[7], AccessPoint::kMaxSsidLength);
    std::memcpy(ap->ssid.data(), in + 8, ap->ssidLength);
    ap->band = in[40];
    ap->protocols = in[41];
    // Code 3 gives 80 MHz; 255 and any other code past the table give -1.
    ap->widthMhz = in[42] < widthOfCode.size() ? widthOfCode[in[42]] : -1;
    ap->secondaryChannel = in[43];
    ap->security = codeValue(in[44], AccessPoint::SecurityWpa2);
    ap->cipher = codeValue(in[45], AccessPoint::CipherMixed);
    ap->channel = static_cast<uint16_t>(bigEndian(in + 46, 2));
    ap->reservedWord = bigEndian(in + 48, 4);
    ap->segment1 = static_cast<int32_t>(bigEndian(in + 52, 4));
    ap->segment2 = static_cast<int32_t>(bigEndian(in + 56, 4));
    ap->maxDataRateKbps = bigEndian(in + 60, 4);
    const uint32_t level = bigEndian(in + 64, 4);
    std::memcpy(&ap->levelDbm, &level, sizeof level);
    return ap;
}

} // namespace

std::vector<uint8_t> HistoryDatabaseConnection::encodeAccessPointList(const std::vector<AccessPoint*>& accessPoints)
{
    // A list longer than the count can say is cut at the largest count
    // rather than stored with a count that disagrees with its records.
    const size_t count = std::min(accessPoints.size(), maxRecords);
    // Three records take 4 + 3 * 68 = 208 bytes. An empty list still gets its header, with count
    // 0.
    std::vector<uint8_t> data(headerSize + recordSize * count);
    putBigEndian(data.data(), 1, 2);
    putBigEndian(data.data() + 2, static_cast<uint32_t>(count), 2);
    for (size_t i = 0; i < count; ++i) {
        encodeRecord(*accessPoints[i], data.data() + headerSize + recordSize * i);
    }
    return data;
}

// Appends to out without clearing it; the new objects belong to the caller.
void HistoryDatabaseConnection::decodeAccessPointList(std::vector<AccessPoint*>& out, const uint8_t* data,
                                                      unsigned size)
{
    // The size is tested before the header word is read, so short data is never read past its end.
    if (!data || size < headerSize || bigEndian(data, 2) != 1) {
        return;
    }
    const size_t count = bigEndian(data + 2, 2);
    // Data too short for its count is refused whole: two records need 140 bytes. Extra bytes at
    // the end are ignored.
    if (count == 0 || size < headerSize + recordSize * count) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        out.push_back(decodeRecord(data + headerSize + recordSize * i));
    }
}

void HistoryDatabaseConnection::decodeAccessPointEvent(std::vector<AccessPoint*>& out, const HistoryEvent& event)
{
    if (event.type != HistoryEventType::AccessPointList) {
        return;
    }
    // The records hold no time, so the event's is given to the entries added here; those already
    // in out keep theirs.
    const size_t first = out.size();
    decodeAccessPointList(out, event.data.data(), static_cast<unsigned>(event.data.size()));
    for (size_t i = first; i < out.size(); ++i) {
        out[i]->lastSeenMs = event.timestamp;
    }
}
