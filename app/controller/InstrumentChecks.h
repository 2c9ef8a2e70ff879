#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

struct HardwareInfo;

// What an instrument says of itself and how fast it says it, checked before
// anything of it is shown or recorded.

// A discover reply the link does not take, and why.
struct RefusedReply {
    enum class Reason { none, unknownFamily, unusableCalibration };
    Reason reason = Reason::none;
    int family = 0;
    // The localisation key of the band or path whose calibration cannot be
    // used, and that calibration.
    const char* pathKey = nullptr;
    float multiplier = 0.0f;
    float offset = 0.0f;
};

// The first calibration of a band or path the instrument says it has that
// cannot turn its bytes into levels (records/CalibrationCheck.h); a refusal
// of Reason::none when every one can.
RefusedReply unusableCalibrationOf(const HardwareInfo& hardware);

// The line that says why the analyzer at usbPlace is not taken, in the
// person's language.
std::string refusedReplyLine(const RefusedReply& refused, const std::string& usbPlace);

// How many spectrum sweeps of each band are recorded: an instrument cannot
// sweep faster than its own sweep period, so at most sweepRateMargin times
// its rate is taken, with bursts of up to burstSeconds of that rate (USB
// hands sweeps over in clumps); the rest is dropped and counted. Only the
// thread that feeds the data handler uses it, but for dropped().
class SweepRateBound {
public:
    static constexpr float sweepRateMargin = 4.0f;
    static constexpr float burstSeconds = 2.0f;
    static constexpr float minimumBurst = 20.0f;

    // Starts over, full, for an instrument with these sweep periods.
    void reset(const HardwareInfo& hardware);
    // Whether a sweep of the band slot that came at nowMs may be recorded.
    bool admit(size_t slot, int64_t nowMs);
    // Any thread.
    uint64_t dropped() const { return dropped_; }
    // The most sweeps a second the bound takes of the slot.
    float ratePerSecond(size_t slot) const { return rates_[slot]; }

private:
    std::array<float, 4> rates_{};
    std::array<float, 4> tokens_{};
    std::array<int64_t, 4> lastMs_{};
    std::array<bool, 4> started_{};
    std::atomic<uint64_t> dropped_{0};
};

// The line that says once that the analyzer at usbPlace sends more sweeps
// than it can measure.
std::string floodLine(const std::string& usbPlace, float ratePerSecond);

// Why a USB transfer or open failed (a libusb result code), in the
// person's language: libusb's own words are English only.
std::string usbReasonText(int error);
