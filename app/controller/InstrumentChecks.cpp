/*
 * Judges what an instrument says of itself and how fast it sends, and words the lines that report
 * trouble with it. unusableCalibrationOf fills a RefusedReply, which refusedReplyLine later turns
 * into text. SweepRateBound keeps a token bucket for each band slot: reset sets the rates from the
 * sweep periods, then admit spends one token on each sweep it lets through. Without a reset the
 * rates are zero, so a slot would take 20 sweeps and then no more.
 */
#include "controller/InstrumentChecks.h"

#include "records/CalibrationCheck.h"
#include "records/HardwareInfo.h"
#include "services/Localization.h"
#include "usb/UsbBackend.h"

#include <algorithm>
#include <cstdio>

namespace {

// The bands and the power path an instrument may say it has, each with
// the calibration that scales its bytes.
struct CalibratedPath {
    // A string literal, so RefusedReply can keep the bare pointer after the check returns.
    const char* key;
    uint8_t HardwareInfo::*supported;
    Calibration HardwareInfo::*calibration;
};

// The order decides which path is named when several calibrations are unusable: the first match
// ends the search.
constexpr CalibratedPath calibratedPaths[] = {
    {"CALIBRATION_PATH_SUB_GHZ", &HardwareInfo::supportsSubGhz, &HardwareInfo::subGhzCalibration},
    {"CALIBRATION_PATH_2P4_GHZ", &HardwareInfo::supports2p4GHz, &HardwareInfo::calibration2p4GHz},
    {"CALIBRATION_PATH_5_GHZ", &HardwareInfo::supports5GHz, &HardwareInfo::calibration5GHz},
    {"CALIBRATION_PATH_6_GHZ", &HardwareInfo::supports6GHz, &HardwareInfo::calibration6GHz},
    {"CALIBRATION_PATH_POWER", &HardwareInfo::supportsPower, &HardwareInfo::powerCalibration},
};

std::string formattedNumber(const char* format, double value)
{
    // A float at its largest has 39 digits under "%.0f" and fits; longer text would be cut short,
    // not written past the end.
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

RefusedReply unusableCalibrationOf(const HardwareInfo& hardware)
{
    for (const CalibratedPath& path : calibratedPaths) {
        const Calibration& c = hardware.*(path.calibration);
        // A path the instrument does not claim is passed over, whatever its calibration holds.
        if (hardware.*(path.supported) && !calibrationUsable(c.multiplier, c.offset))
            return {RefusedReply::Reason::unusableCalibration, hardware.product, path.key, c.multiplier, c.offset};
    }
    return {};
}

std::string refusedReplyLine(const RefusedReply& refused, const std::string& usbPlace)
{
    const std::string family = std::to_string(refused.family);
    // Every other reason, none included, falls through to the calibration line, so the caller must
    // have a real refusal in hand.
    if (refused.reason == RefusedReply::Reason::unknownFamily)
        return LOCALIZE_FORMAT("INSTRUMENT_UNKNOWN_FAMILY_MSG", "%s %s", usbPlace.c_str(), family.c_str());
    const std::string path = localize(refused.pathKey ? refused.pathKey : "");
    const std::string multiplier = formattedNumber("%g", refused.multiplier);
    const std::string offset = formattedNumber("%g", refused.offset);
    const std::string lowest = formattedNumber("%.0f", lowestMeasurableDbm);
    const std::string highest = formattedNumber("%+.0f", highestMeasurableDbm);
    return LOCALIZE_FORMAT("INSTRUMENT_UNUSABLE_CALIBRATION_MSG", "%s %s %s %s %s %s %s", usbPlace.c_str(),
                           family.c_str(), path.c_str(), multiplier.c_str(), offset.c_str(), lowest.c_str(),
                           highest.c_str());
}

void SweepRateBound::reset(const HardwareInfo& hardware)
{
    for (size_t slot = 0; slot < rates_.size(); ++slot) {
        const float period = hardware.sweepPeriodSeconds[slot];
        // A period the instrument did not give sensibly bounds nothing
        // away: the default period's rate stands in for it.
        const float seconds = period > 0.0f && period < 3600.0f ? period : 0.1f;
        // The default 0.1 s gives 40 sweeps a second and a bucket of 80; a 1 s period gives 4 a
        // second, whose burst of 8 is raised to 20. A NaN period fails both comparisons above and
        // takes the default too.
        rates_[slot] = sweepRateMargin / seconds;
        tokens_[slot] = std::max(minimumBurst, rates_[slot] * burstSeconds);
        started_[slot] = false;
    }
    dropped_ = 0;
}

bool SweepRateBound::admit(size_t slot, int64_t nowMs)
{
    // A slot outside the arrays is let through unbounded and uncounted.
    if (slot >= rates_.size())
        return true;
    const float burst = std::max(minimumBurst, rates_[slot] * burstSeconds);
    // reset leaves lastMs_ as it was, so the first sweep sets the clock here before any time is
    // credited.
    if (!started_[slot]) {
        started_[slot] = true;
        tokens_[slot] = burst;
        lastMs_[slot] = nowMs;
    } else if (nowMs > lastMs_[slot]) {
        // At 40 sweeps a second, 50 ms earns 2 tokens; a long silence earns no more than a full
        // bucket.
        const float earned = static_cast<float>(nowMs - lastMs_[slot]) / 1000.0f * rates_[slot];
        tokens_[slot] = std::min(burst, tokens_[slot] + earned);
    }
    // A clock that steps back earns nothing and does not move this mark, so the same stretch of
    // time is not credited twice.
    lastMs_[slot] = std::max(lastMs_[slot], nowMs);
    // Fractions of a token stay in the bucket and add up across calls.
    if (tokens_[slot] >= 1.0f) {
        tokens_[slot] -= 1.0f;
        return true;
    }
    ++dropped_;
    return false;
}

std::string floodLine(const std::string& usbPlace, float ratePerSecond)
{
    const std::string rate = formattedNumber("%.0f", ratePerSecond);
    return LOCALIZE_FORMAT("INSTRUMENT_FLOOD_MSG", "%s %s", usbPlace.c_str(), rate.c_str());
}

std::string usbReasonText(int error)
{
    // libusb's result codes, which its own texts name.
    static constexpr struct {
        int code;
        const char* key;
    } reasons[] = {
        {-1, "USB_ERROR_IO"},           {-2, "USB_ERROR_INVALID_PARAM"}, {-3, "USB_ERROR_ACCESS"},
        {-4, "USB_ERROR_NO_DEVICE"},    {-5, "USB_ERROR_NOT_FOUND"},     {-6, "USB_ERROR_BUSY"},
        {-7, "USB_ERROR_TIMEOUT"},      {-8, "USB_ERROR_OVERFLOW"},      {-9, "USB_ERROR_PIPE"},
        {-10, "USB_ERROR_INTERRUPTED"}, {-11, "USB_ERROR_NO_MEM"},       {-12, "USB_ERROR_NOT_SUPPORTED"},
        {-99, "USB_ERROR_OTHER"},
    };
    // A code missing from the table, 0 included, gets usbErrorText alone.
    for (const auto& reason : reasons)
        if (reason.code == error)
            return localizeOr(reason.key, usbErrorText(error));
    return usbErrorText(error);
}
