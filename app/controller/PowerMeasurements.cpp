/*
 * Measures a power trace in two passes: the first finds the extremes and the overall sums, the
 * second uses levels derived from those extremes to time the first rise and fall, cut the trace
 * into cycles and count the first period. The passes cannot be merged, since the levels need the
 * whole trace. The target is written only after both, with NaN where no edge, crossing or period
 * was found.
 */
#include "controller/PowerMeasurements.h"

#include <cmath>
#include <limits>

namespace {

constexpr float notMeasured = std::numeric_limits<float>::quiet_NaN();

// One edge between two levels: armed on the sample that leaves the start
// level, done on the sample that reaches the end level. A sample never arms
// and completes an edge in the same step.
struct Edge {
    bool armed = false;
    bool done = false;
    size_t start = 0;
    size_t end = 0;

    // Once done is set neither branch runs again, so later edges leave the first one's times
    // alone. An armed edge stays armed when the signal turns back, and start keeps the first
    // departure.
    template <typename Leaves, typename Reaches>
    void step(size_t j, Leaves leaves, Reaches reaches)
    {
        if (!armed && !done) {
            armed = leaves();
            if (armed)
                start = j;
        } else if (armed && !done && reaches()) {
            done = true;
            end = j;
        }
    }

    // Samples 0, 0.5, 1 arm a rise at index 1 and finish it at index 2, which gives one dt.
    float duration(float dt) const { return done ? static_cast<float>(end - start) * dt : notMeasured; }
};

} // namespace

void computePowerMeasurements(PowerMeasurementBlock* target, std::span<const float> x, float dt)
{
    // Written as a negation so that a NaN dt is turned away too; x[0] below needs at least one
    // sample.
    if (target == nullptr || !(dt > 0.0f) || x.empty())
        return;
    PowerMeasurementBlock& m = *target;
    const size_t n = x.size();

    float minimum = x[0];
    float maximum = x[0];
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (float v : x) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        sum += v;
        sumOfSquares += static_cast<double>(v) * v;
    }
    const float range = std::fabs(maximum - minimum);
    const float mid = (maximum + minimum) / 2.0f;
    // With extremes -60 and -20 the range is 40, so low is -56, high is -24 and mid is -40.
    const float low = minimum + 0.1f * range;
    const float high = minimum + 0.9f * range;

    Edge rise;
    Edge fall;
    double segmentSum = x[0];
    double segmentSquares = static_cast<double>(x[0]) * x[0];
    size_t segmentCount = 1;
    double rmsSum = 0.0;
    double meanSum = 0.0;
    size_t closures = 0;
    size_t firstCrossing = 0;
    bool toggle = false;
    bool started = false;
    bool ended = false;
    size_t period = 0;
    size_t highCount = 0;

    for (size_t j = 1; j < n; ++j) {
        const float prev = x[j - 1];
        const float cur = x[j];
        // A trace that begins between the levels cannot arm a rise until it has first dropped
        // below low.
        rise.step(
            j, [&] { return prev < low && low <= cur; }, [&] { return high <= cur; });
        fall.step(
            j, [&] { return high < prev && cur <= high; }, [&] { return cur <= low; });

        segmentSum += cur;
        segmentSquares += static_cast<double>(cur) * cur;
        ++segmentCount;

        // A sample exactly at mid counts as below it, so touching mid from below and turning back
        // is no crossing.
        const bool crossing = (prev <= mid) != (cur <= mid);
        if (crossing) {
            // Segments close at the first crossing and then at every second
            // one, so each later segment is one full cycle.
            if (!toggle) {
                rmsSum += std::sqrt(segmentSquares / static_cast<double>(segmentCount));
                meanSum += segmentSum / static_cast<double>(segmentCount);
                if (closures++ == 0)
                    firstCrossing = j;
                segmentSum = segmentSquares = 0.0;
                segmentCount = 0;
            }
            toggle = !toggle;
        }

        // The period opens on the first upward crossing, runs through the downward one and ends on
        // the next upward one, which is not counted. Samples 0, 1, 1, 0, 0, 1 count indexes 1 to
        // 4, two of them high: 50 % duty and both widths 2 dt.
        bool counted = false;
        if (crossing) {
            if (!started && !ended && cur > mid) {
                started = true;
                counted = true;
            } else if (started && !ended) {
                if (prev > mid)
                    counted = true;
                else
                    ended = true;
            }
        } else {
            counted = started && !ended;
        }
        if (counted) {
            ++period;
            if (cur > mid)
                ++highCount;
        }
    }

    m[measureMinimum] = minimum;
    m[measureMaximum] = maximum;
    m[measureMean] = static_cast<float>(sum / static_cast<double>(n));
    m[measurePeakToPeak] = range;
    m[measureRms] = static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(n)));

    if (period != 0) {
        const float ratio = static_cast<float>(highCount) / static_cast<float>(period);
        m[measurePositiveDuty] = ratio * 100.0f;
        m[measureNegativeDuty] = (1.0f - ratio) * 100.0f;
        m[measurePositiveWidth] = static_cast<float>(highCount) * dt;
        m[measureNegativeWidth] = static_cast<float>(period - highCount) * dt;
    } else {
        m[measurePositiveDuty] = m[measureNegativeDuty] = notMeasured;
        m[measurePositiveWidth] = m[measureNegativeWidth] = notMeasured;
    }

    if (closures != 0) {
        m[measureCycleRms] = static_cast<float>(rmsSum / static_cast<double>(closures));
        m[measureCycleMean] = static_cast<float>(meanSum / static_cast<double>(closures));
        m[measureFirstCrossingTime] = static_cast<float>(firstCrossing) * dt;
        // firstCrossing is at least 1 and dt is above 0, so the divisor is not zero.
        m[measureFrequency] = 1.0f / m[measureFirstCrossingTime];
    } else {
        m[measureCycleRms] = m[measureCycleMean] = notMeasured;
        m[measureFirstCrossingTime] = m[measureFrequency] = notMeasured;
    }

    m[measureRiseTime] = rise.duration(dt);
    m[measureFallTime] = fall.duration(dt);
}
