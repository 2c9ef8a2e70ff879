/*
 * Rebuilds an instrument record from a stored hardware row. The row's calibrations are checked
 * first, band by band, and the verdicts steer everything after. A generic record is then filled
 * straight from the row, and for a known product a discover reply is encoded in that family's byte
 * layout and run through the family's own parser over the generic record. Bands that failed the
 * check are taken out in the generic record and again after the parser, since the parser may write
 * their fields.
 */
#include "replay/HistoryReplayLoaderHardware.h"

#include "console/Log.h"
#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/AccessoryProtocolSondu6E.h"
#include "protocols/AccessoryProtocolSonduS1G.h"
#include "protocols/CalibrationRanges.h"
#include "protocols/WireFormat.h"
#include "records/SpectrumBand.h"

#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// One band's stored calibration, checked once.
struct RowBand {
    // Starts false, and the check sets it last, so a band that was not supported or not checked
    // reads as unusable.
    bool usable = false; // supported by the row and able to scale bytes into levels
    float multiplier = 0.0f;
    float offset = 0.0f;
    uint8_t noiseByte = 0; // the raw level byte, 0..255

    // Takes the byte as unsigned: with multiplier 0.5 and offset -150, byte 200 gives 200 * 0.5 -
    // 150 = -50.
    float noiseFloor() const { return noiseByte * multiplier + offset; }
};

// The noise floor column holds the raw level byte as the signed byte the
// record keeps it in (200 is stored as -56); anything outside a byte, or
// not a number, cannot be one.
bool noiseByteOf(float stored, uint8_t* byte)
{
    // The limits are tested before the cast because converting a float outside the range of int is
    // undefined. Truncation goes toward zero, so -128.9 still becomes -128 and 255.9 becomes 255;
    // the first values refused are -129 and 256. A stored -56 wraps to byte 200.
    if (!std::isfinite(stored) || stored <= -129.0f || stored >= 256.0f)
        return false;
    *byte = static_cast<uint8_t>(static_cast<int>(std::trunc(stored)));
    return true;
}

// A zero multiplier would give every byte the same level, so it is refused. A negative one passes
// here and is left to the range test.
bool scalable(float multiplier, float offset)
{
    return std::isfinite(multiplier) && multiplier != 0.0f && std::isfinite(offset);
}

// The comparison is strict: a range whose ends are equal has no height to draw on and counts as
// empty.
bool spansLevels(AmplitudeRange range)
{
    return std::isfinite(range.minimum) && std::isfinite(range.maximum) && range.maximum > range.minimum;
}

void reportUnusable(const char* what, float multiplier, float offset, float noiseFloor)
{
    kite::logWarning(
        "History replay: the capture's %s calibration (multiplier %g, offset %g, noise floor %g) cannot be "
        "used; the band is left out",
        what, static_cast<double>(multiplier), static_cast<double>(offset), static_cast<double>(noiseFloor));
}

// An unsupported band returns without a log line, since its columns need not hold anything
// meaningful. A supported one that fails is logged, on each call for the row. The result keeps the
// row's multiplier and offset even when it is unusable, so callers have to look at the usable
// flag.
RowBand checkBand(const char* what, bool supported, const HistoryCalibration& c)
{
    RowBand band{false, c.multiplier, c.offset, 0};
    if (!supported)
        return band;
    // The order of the tests matters: the noise byte is filled in by the second one, and the third
    // computes the noise floor from it. A failure in an earlier test skips the rest.
    band.usable = scalable(c.multiplier, c.offset) && noiseByteOf(c.noiseFloor, &band.noiseByte) &&
                  spansLevels(spectrumRangeFor(band.multiplier, band.offset, band.noiseFloor()));
    if (!band.usable)
        reportUnusable(what, c.multiplier, c.offset, c.noiseFloor);
    return band;
}

// The power path has no noise floor column, so its range comes from multiplier and offset alone
// and its noise byte stays 0.
RowBand checkPower(const HardwareInfoRow& row)
{
    RowBand power{false, row.powerMultiplier, row.powerOffset, 0};
    if (!row.supportsPower)
        return power;
    power.usable =
        scalable(power.multiplier, power.offset) && spansLevels(powerRangeFor(power.multiplier, power.offset));
    if (!power.usable)
        kite::logWarning(
            "History replay: the capture's power calibration (multiplier %g, offset %g) cannot be used; the "
            "power path is left out",
            static_cast<double>(power.multiplier), static_cast<double>(power.offset));
    return power;
}

// What the row lets a rebuild use, band by band (indexed by BandSlot).
struct RowBands {
    // Value defaults make each slot unusable until the check has filled it.
    std::array<RowBand, bandSlotCount> spectrum;
    RowBand power;

    const RowBand& operator[](BandSlot slot) const { return spectrum[slotIndex(slot)]; }
};

RowBands checkBands(const HardwareInfoRow& row)
{
    RowBands bands;
    // The three sub-GHz bands share one slot, so one calibration has to stand for them all. The
    // first supported band wins, in the order 900, 433, 315 MHz: a row with 433 and 315 uses the
    // 433 MHz calibration. With none supported the 315 MHz one is picked, but the check then
    // ignores it.
    const bool subGhz = row.supports900MHz || row.supports433MHz || row.supports315MHz;
    const HistoryCalibration& subGhzTriple = row.supports900MHz   ? row.calibration900MHz
                                             : row.supports433MHz ? row.calibration433MHz
                                                                  : row.calibration315MHz;
    bands.spectrum[slotIndex(BandSlot::SubGhz)] = checkBand("sub-GHz", subGhz, subGhzTriple);
    bands.spectrum[slotIndex(BandSlot::Ghz2p4)] = checkBand("2.4 GHz", row.supports2p4GHz, row.calibration2p4GHz);
    bands.spectrum[slotIndex(BandSlot::Ghz5)] = checkBand("5 GHz", row.supports5GHz, row.calibration5GHz);
    // The tri-band instrument scales its 6 GHz sweeps with its 2.4 GHz
    // calibration, and the row has no 6 GHz columns.
    bands.spectrum[slotIndex(BandSlot::Ghz6)] = checkBand("6 GHz", row.supports6GHz, row.calibration2p4GHz);
    bands.power = checkPower(row);
    return bands;
}

// Pointers to members let filling a band and taking it out share one mapping from slot to fields,
// so the two cannot drift apart.
struct BandFields {
    AmplitudeRange HardwareInfo::*range;
    Calibration HardwareInfo::*calibration;
};

BandFields fieldsOf(BandSlot slot)
{
    switch (slot) {
    case BandSlot::SubGhz:
        return {&HardwareInfo::subGhzRange, &HardwareInfo::subGhzCalibration};
    case BandSlot::Ghz5:
        return {&HardwareInfo::range5GHz, &HardwareInfo::calibration5GHz};
    case BandSlot::Ghz6:
        return {&HardwareInfo::range6GHz, &HardwareInfo::calibration6GHz};
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the enumeration.
    case BandSlot::Ghz2p4:
        break;
    }
    return {&HardwareInfo::range2p4GHz, &HardwareInfo::calibration2p4GHz};
}

// Expects a band that passed the check; it sets calibration, range and noise byte but no support
// flag, which the caller or the parser has set.
void setBand(HardwareInfo& h, BandSlot slot, const RowBand& band)
{
    const BandFields fields = fieldsOf(slot);
    h.*fields.calibration = Calibration{band.multiplier, band.offset};
    h.*fields.range = spectrumRangeFor(band.multiplier, band.offset, band.noiseFloor());
    // Back to the signed form of the record: byte 200 is kept as -56.
    h.noiseFloorRaw[slotIndex(slot)] = static_cast<int8_t>(band.noiseByte);
}

// Takes a band out of the record: no support, no scanning on it, no
// calibration, no range.
void leaveOut(HardwareInfo& h, BandSlot slot)
{
    const BandFields fields = fieldsOf(slot);
    h.*fields.calibration = Calibration{};
    h.*fields.range = absentRange;
    h.noiseFloorRaw[slotIndex(slot)] = 0;
    switch (slot) {
    case BandSlot::SubGhz:
        // One slot stands for all three sub-GHz bands, so they are lost together, along with the
        // scan flag, which the generic record sets just for sub-GHz instruments.
        h.supportsSubGhz = h.supports900MHz = h.supports433MHz = h.supports315MHz = 0;
        h.supportsSsid = 0;
        break;
    case BandSlot::Ghz2p4:
        h.supports2p4GHz = h.ssid2p4GHz = 0;
        break;
    case BandSlot::Ghz5:
        h.supports5GHz = h.ssid5GHz = 0;
        break;
    case BandSlot::Ghz6:
        h.supports6GHz = h.ssid6GHz = 0;
        break;
    }
}

// Handles both outcomes itself, unlike the bands, where the caller chooses between filling and
// leaving out.
void setPower(HardwareInfo& h, const RowBand& power)
{
    if (power.usable) {
        h.powerCalibration = Calibration{power.multiplier, power.offset};
        h.powerRange = powerRangeFor(power.multiplier, power.offset);
    } else {
        h.supportsPower = 0;
        h.powerCalibration = Calibration{};
        h.powerRange = absentRange;
    }
}

// The record of a product this application has no discover parser for: the
// row's identity, capabilities and calibrations over the defaults.
HardwareInfo genericRecord(const HardwareInfoRow& row, const RowBands& bands)
{
    HardwareInfo h;
    h.product = row.product;
    h.version = row.version;
    h.candidate = row.candidate;
    h.fpgaProtocol = row.fpgaProtocol;
    h.fpgaVersion = row.fpgaVersion;
    h.siliconId = row.siliconId;

    h.supports900MHz = row.supports900MHz;
    h.supports433MHz = row.supports433MHz;
    h.supports315MHz = row.supports315MHz;
    h.supports2p4GHz = row.supports2p4GHz;
    h.supports5GHz = row.supports5GHz;
    h.supports6GHz = row.supports6GHz;
    h.supportsPower = row.supportsPower;
    h.supportsRssiZoom = row.supportsRssiZoom;
    h.supportsSubGhz = row.supports900MHz || row.supports433MHz || row.supports315MHz;
    // The row has one scan flag, the record one per band group, so it is combined with the band
    // support. A scanning row with 2.4 GHz alone gives 0 here, 1 for 2.4 GHz and 0 for 5 GHz.
    h.supportsSsid = row.supportsSsid && h.supportsSubGhz;
    h.ssid2p4GHz = row.supportsSsid && row.supports2p4GHz;
    h.ssid5GHz = row.supportsSsid && row.supports5GHz;
    h.ssidWithoutScanPhases = 0;

    // The row keeps the steps as raw 32-bit words; reinterpreting the bits gives back the exact
    // float, where a numeric conversion would not. The loop runs over the record's table, so the
    // row must hold at least as many words.
    for (size_t i = 0; i < h.attenuationSteps.size(); ++i)
        h.attenuationSteps[i] = std::bit_cast<float>(row.attenuationWords[i]);

    // Comes after the support flags were copied from the row, because leaving a band out has to
    // clear them again.
    for (size_t i = 0; i < bandSlotCount; ++i) {
        const auto slot = static_cast<BandSlot>(i);
        if (bands[slot].usable)
            setBand(h, slot, bands[slot]);
        else
            leaveOut(h, slot);
    }
    setPower(h, bands.power);
    return h;
}

// Discover replies built from a row, laid out as each family sends them, so
// that the family's own parser decides every field it knows.
void putFloat(uint8_t* at, float value) { wire::writeU32(at, std::bit_cast<uint32_t>(value)); }

// A usable band's multiplier and offset at `pair` and its noise byte at
// `noise`; an unusable band leaves zeros.
void putBand(uint8_t* reply, const RowBand& band, unsigned pair, unsigned noise)
{
    if (!band.usable)
        return;
    putFloat(reply + pair, band.multiplier);
    putFloat(reply + pair + 4, band.offset);
    reply[noise] = band.noiseByte;
}

// These layouts mark a capability with the letter S and its absence with a zero byte, where the
// single-band layouts use 1 and 0.
uint8_t letterFlag(bool set) { return set ? 'S' : 0; }

// Families 2 and 6: single-band 2.4 GHz with a power path.
void putSingleBand(uint8_t* r, const HardwareInfoRow& row, const RowBands& b, unsigned fpgaAt)
{
    // The flags come from the checked bands, not the row's support columns, so a band with a bad
    // calibration is announced as absent.
    r[8] = b[BandSlot::Ghz2p4].usable;
    r[9] = b.power.usable;
    r[fpgaAt] = row.fpgaProtocol;
    r[fpgaAt + 1] = row.fpgaVersion;
}

// The attenuation words start at byte 12, four bytes each, so eight fit before the power pair:
// word 7 fills bytes 40 to 43 and the multiplier starts at 44. Of the 2.4 GHz band this layout
// takes the noise byte alone.
void encodeFamily2(uint8_t* r, const HardwareInfoRow& row, const RowBands& b)
{
    putSingleBand(r, row, b, 10);
    for (size_t i = 0; i < row.attenuationWords.size(); ++i)
        wire::writeU32(r + 12 + 4 * i, row.attenuationWords[i]);
    putFloat(r + 44, b.power.multiplier);
    putFloat(r + 48, b.power.offset);
    r[64] = b[BandSlot::Ghz2p4].noiseByte;
}

// No power calibration is written here; the rebuild puts it back from the row after parsing.
void encodeFamily6(uint8_t* r, const HardwareInfoRow& row, const RowBands& b)
{
    putSingleBand(r, row, b, 14);
    putBand(r, b[BandSlot::Ghz2p4], 44, 56);
}

// Families 7 and 10: dual-band, with an access-point scan.
void encodeDualBand(uint8_t* r, const HardwareInfoRow& row, const RowBands& b)
{
    r[8] = letterFlag(row.supportsSsid);
    r[9] = letterFlag(b[BandSlot::Ghz2p4].usable);
    r[10] = letterFlag(b[BandSlot::Ghz5].usable);
    putBand(r, b[BandSlot::Ghz2p4], 24, 36);
    putBand(r, b[BandSlot::Ghz5], 40, 52);
}

// The two flags split the shared sub-GHz slot again, 900 MHz in byte 8 and 433 or 315 MHz in byte
// 9, while a single calibration serves both.
void encodeFamily11(uint8_t* r, const HardwareInfoRow& row, const RowBands& b)
{
    const RowBand& subGhz = b[BandSlot::SubGhz];
    r[8] = letterFlag(subGhz.usable && row.supports900MHz);
    r[9] = letterFlag(subGhz.usable && (row.supports433MHz || row.supports315MHz));
    putBand(r, subGhz, 24, 36);
}

// Writes no capability flags: an unusable band shows as zeros in its calibration and noise bytes.
void encodeFamily12(uint8_t* r, const HardwareInfoRow&, const RowBands& b)
{
    putBand(r, b[BandSlot::Ghz2p4], 20, 32);
    putBand(r, b[BandSlot::Ghz5], 36, 48);
}

// Ties a product code to its parser and its reply layout. The encoders write at fixed offsets
// without checking the length, so replyLength has to reach past the highest one: byte 64 for
// family 2 needs at least 65 bytes.
struct ReplayFamily {
    uint8_t product;
    unsigned replyLength;
    std::unique_ptr<AccessoryProtocol> (*make)();
    void (*encode)(uint8_t* reply, const HardwareInfoRow& row, const RowBands& bands);
};

template <typename Protocol>
std::unique_ptr<AccessoryProtocol> makeProtocol()
{
    return std::make_unique<Protocol>();
}

// The authenticated families need no key to describe themselves.
template <typename Protocol>
std::unique_ptr<AccessoryProtocol> makeWithoutKey()
{
    return std::make_unique<Protocol>(std::nullopt);
}

// The two dual-band families share an encoder, as their replies have the same layout. The lookup
// takes the first match, so each product code should appear once.
constexpr ReplayFamily replayFamilies[] = {
    {AccessoryProtocolSondu::familyCode, AccessoryProtocolSondu::discoverLength, makeProtocol<AccessoryProtocolSondu>,
     encodeFamily2},
    {AccessoryProtocolSondu2::familyCode, AccessoryProtocolSondu2::discoverLength,
     makeProtocol<AccessoryProtocolSondu2>, encodeFamily6},
    {AccessoryProtocolSondu25::familyCode, AccessoryProtocolSondu25::discoverLength,
     makeProtocol<AccessoryProtocolSondu25>, encodeDualBand},
    {AccessoryProtocolSondu25_v2::familyCode, AccessoryProtocolSondu25_v2::discoverLength,
     makeWithoutKey<AccessoryProtocolSondu25_v2>, encodeDualBand},
    {AccessoryProtocolSonduS1G::familyCode, AccessoryProtocolSonduS1G::discoverLength,
     makeProtocol<AccessoryProtocolSonduS1G>, encodeFamily11},
    {AccessoryProtocolSondu6E::familyCode, AccessoryProtocolSondu6E::discoverLength,
     makeWithoutKey<AccessoryProtocolSondu6E>, encodeFamily12},
};

// Null means an unknown product, for which the caller keeps the generic record.
const ReplayFamily* familyOf(uint8_t product)
{
    for (const ReplayFamily& family : replayFamilies) {
        if (family.product == product)
            return &family;
    }
    return nullptr;
}

} // namespace

HardwareInfo hardwareInfoFromRow(const HardwareInfoRow& row)
{
    const RowBands bands = checkBands(row);
    // Built before the parser runs, as it is both the fallback and the base the parser writes
    // over; fields a parser does not touch keep the row's values.
    HardwareInfo h = genericRecord(row, bands);
    const ReplayFamily* family = familyOf(row.product);
    if (!family)
        return h;

    // Zero-filled, so whatever the encoder leaves out reads as absent or unsupported.
    std::vector<uint8_t> reply(family->replyLength, 0);
    reply[0] = wire::sync;
    // The message code sits in the top three bits of the byte, with the lower five left at zero.
    reply[1] = static_cast<uint8_t>(codeDiscover << 5);
    reply[2] = row.product;
    reply[3] = row.version;
    reply[4] = row.candidate;
    family->encode(reply.data(), row, bands);
    if (family->make()->parseDiscoverReply(reply.data(), static_cast<unsigned>(reply.size()), &h) != ParseStatus::ok)
        return h; // the parser rejects a reply before writing anything

    // What the reply cannot carry exactly: the silicon id as the record kept
    // it, and the power calibration (a family may adjust the offset it reads).
    h.siliconId = row.siliconId;
    // Support is read after parsing, so power that the parser turned off stays off.
    if (h.supportsPower)
        setPower(h, bands.power);
    // A second pass is needed because the parser may have filled an unusable band from the zeros
    // in the reply, or from fixed knowledge of its family.
    for (size_t i = 0; i < bandSlotCount; ++i) {
        const auto slot = static_cast<BandSlot>(i);
        if (!bands[slot].usable)
            leaveOut(h, slot);
    }
    return h;
}
