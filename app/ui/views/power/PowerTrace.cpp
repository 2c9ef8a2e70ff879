/*
 * Does the arithmetic behind the power traces, without locking or drawing. New samples pass
 * through processTraces() into x, level vertices kept in the channel; fadeTraces() then lists what
 * to draw and ages the alphas, and dropFaded() removes what has gone. History, processed history
 * and alpha run in parallel, oldest first, so an index means the same trace in all three. Callers
 * must keep the channel from changing meanwhile.
 */
#include "ui/views/power/PowerTrace.h"

#include "nrutil/nrutil.h"
#include "state/PowerChannel.h"
#include "ui/views/common/ParametricSpline.h"

#include <algorithm>
#include <cmath>

namespace power {

namespace {

// c[0] is the constant term, so the curve starts at c[0] and ends, at t = 1, at the sum of all
// four.
float cubic(const std::array<float, 4>& c, float t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

// 1 is left out because a segment's end is the start of the next; traceVertices() adds the very
// last point itself.
constexpr std::array<float, 4> steps{0.0f, 0.25f, 0.5f, 0.75f};

// A segment whose curve leaves the span of its ends by more than 10 % of
// its rise is drawn straight; one with equal ends stays cubic.
void straightenOvershoot(std::array<float, 4>& c)
{
    const float y0 = c[0];
    const float y1 = c[3] + c[2] + c[1] + c[0];
    if (std::abs(y0 - y1) <= 1e-6f)
        return;
    const float lo = std::min(y0, y1);
    const float hi = std::max(y0, y1);
    float low = lo;
    float high = hi;
    for (const float t : steps) {
        low = std::min(low, cubic(c, t));
        high = std::max(high, cubic(c, t));
    }
    // From 0 to 10, a dip to -0.5 is 5 % of the rise and keeps the curve, while a dip to -2 is 20
    // % and gives the straight line {0, 10, 0, 0}.
    if ((lo > low && std::abs((lo - low) / (y0 - y1)) > 0.1f) ||
        (high > hi && std::abs((high - hi) / (y0 - y1)) > 0.1f))
        c = {y0, y1 - y0, 0.0f, 0.0f};
}

} // namespace

std::vector<float> traceVertices(const std::vector<float>& samples, float width)
{
    const size_t n = samples.size();
    std::vector<float> vertices;
    // One sample makes no line, and dx would divide by 0.
    if (n < 2)
        return vertices;
    const float dx = width / static_cast<float>(n - 1);
    // Above the limit the samples are joined as they are, without a spline.
    if (n > smoothedLimit) {
        vertices.reserve(2 * n);
        for (size_t i = 0; i < n; ++i) {
            vertices.push_back(static_cast<float>(i) * dx);
            vertices.push_back(samples[i]);
        }
        return vertices;
    }
    std::vector<float> points;
    points.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        points.push_back(static_cast<float>(i));
        points.push_back(samples[i]);
    }
    const long segments = static_cast<long>(n) - 1;
    // The matrix counts from 1: the row is the coefficient, the column the segment. It has to be
    // freed with the same bounds.
    float** y = nr::matrix(1, 4, 1, segments);
    computeParametricSpline(static_cast<unsigned>(n), points.data(), nullptr, y);
    // Four vertices per segment and one end point: 3 samples give 9 vertices, 18 floats.
    vertices.reserve(2 * (4 * (n - 1) + 1));
    // Declared outside the loop, since the end point is computed from the last segment's
    // coefficients.
    std::array<float, 4> c{};
    for (long k = 1; k <= segments; ++k) {
        c = {y[1][k], y[2][k], y[3][k], y[4][k]};
        straightenOvershoot(c);
        for (const float t : steps) {
            vertices.push_back((static_cast<float>(k - 1) + t) * dx);
            vertices.push_back(cubic(c, t));
        }
    }
    nr::free_matrix(y, 1, 4, 1, segments);
    vertices.push_back(static_cast<float>(n - 1) * dx);
    vertices.push_back(c[0] + (c[1] + (c[2] + c[3])));
    return vertices;
}

void processTraces(PowerChannel& channel, bool rolling, int32_t rollPoints, float width)
{
    // A clean channel costs nothing; the flag is cleared at the end, once its samples are
    // converted.
    if (!channel.dirty)
        return;
    if (rolling) {
        const size_t n = channel.rollingHistory.size();
        std::vector<float>& out = channel.processedRollingHistory;
        if (n < 2 || rollPoints < 1) {
            out.clear();
        } else {
            const size_t m = std::min(static_cast<size_t>(rollPoints), n);
            out.resize(2 * m);
            const float step = m > 1 ? width / static_cast<float>(m - 1) : 0.0f;
            const float offset = static_cast<float>(static_cast<size_t>(rollPoints) - m) * step;
            for (size_t j = 0; j < m; ++j) {
                out[2 * j] = static_cast<float>(j) * step + offset;
                // Takes the newest m samples: of 8 with m = 5, those from 3 to 7.
                // rollingVertices() uses only these levels and sets x anew.
                out[2 * j + 1] = channel.rollingHistory[n - m + j];
            }
        }
    } else {
        // Only traces not yet converted are added, each with full alpha. This relies on
        // dropFaded() shortening all three lists alike.
        while (channel.processedHistory.size() < channel.history.size()) {
            channel.processedHistory.push_back(traceVertices(channel.history[channel.processedHistory.size()], width));
            channel.alpha.push_back(1.0f);
        }
    }
    channel.dirty = false;
}

float fadeStep(float sinceDrawnSeconds, float persistenceSeconds, size_t traces)
{
    if (traces <= 1)
        return 0.0f;
    // Keeps the divisor above the minimum. With a persistence of 2 s, 0.5 s between draws gives a
    // step of 0.25.
    const float p =
        persistenceSeconds < minimumPersistenceSeconds ? minimumPersistenceSeconds + 1e-5f : persistenceSeconds;
    return sinceDrawnSeconds / p;
}

bool fadeStepDue(float sinceTraceSeconds, float sinceDrawnSeconds, float tracePeriodSeconds)
{
    // A period that is not a number or out of bounds never holds the fade
    // back for long.
    const float period = tracePeriodSeconds > 0.0f ? std::min(tracePeriodSeconds, longestTracePeriodSeconds) : 0.0f;
    const float late = lateTraceShare * period;
    return sinceTraceSeconds >= late && sinceDrawnSeconds >= 1.0f / fadeStepsPerSecond;
}

// Each trace is drawn with its alpha from before the step. At alpha 0.1 and step 0.25 it is drawn
// once more at 0.1, falls to -0.15 and counts as faded in the next call.
Fade fadeTraces(PowerChannel& channel, float step)
{
    Fade fade;
    const size_t count = channel.processedHistory.size();
    channel.alpha.resize(count, 1.0f);
    for (size_t i = 0; i < count; ++i) {
        const float a = channel.alpha[i];
        if (a > 0.0f) {
            if (channel.processedHistory[i].size() >= 4)
                fade.draws.push_back({i, a});
        } else {
            // Counts from the front up to the last trace without alpha, as the oldest fade first.
            fade.faded = i + 1;
        }
        // The newest trace is always put back to 1 and starts to fade only when another follows
        // it.
        channel.alpha[i] = i + 1 == count ? 1.0f : a - step;
    }
    return fade;
}

void dropFaded(PowerChannel& channel, size_t faded)
{
    const auto drop = [faded](auto& list) {
        // Limited to each list's own size, as the lists may differ in length.
        list.erase(list.begin(), list.begin() + static_cast<long>(std::min(faded, list.size())));
    };
    drop(channel.history);
    drop(channel.processedHistory);
    drop(channel.alpha);
}

// The range must not be empty, as the height is divided by it: 300 points over -80 to 20 give 3
// points per dB.
LevelMapping levelMapping(float height, float minimum, float maximum, float offsetDb)
{
    return {height / (maximum - minimum), minimum, offsetDb};
}

// The newest point sits at the right edge. With 3 points of 5 and a width of 100, the step is 25
// and the offset 50, so x runs 50, 75, 100.
std::vector<float> rollingVertices(const std::vector<float>& processed, int32_t rollPoints, float width)
{
    std::vector<float> vertices;
    const size_t pairs = processed.size() / 2;
    if (processed.size() <= 2 || rollPoints < 2)
        return vertices;
    const size_t m = std::min(pairs, static_cast<size_t>(rollPoints));
    const float step = width / static_cast<float>(rollPoints - 1);
    const float offset = static_cast<float>(static_cast<size_t>(rollPoints) - m) * step;
    vertices.reserve(2 * m);
    for (size_t i = 0; i < m; ++i) {
        vertices.push_back(static_cast<float>(i) * step + offset);
        vertices.push_back(processed[2 * (pairs - m + i) + 1]);
    }
    return vertices;
}

bool readCursors(CursorReading& reading, const std::vector<float>& vertices, std::array<float, 2> fractions,
                 float width, float scale, float shift, const LevelMapping& mapping)
{
    const size_t d = vertices.size() / 2;
    if (d < 2)
        return false;
    const float first = vertices[0];
    const float last = vertices[2 * (d - 1)];
    const float inverse = 1.0f / scale;
    // Undoes the layer's modelView(): from a position on the plot back to the x of the trace's own
    // vertices.
    const float offset = (1.0f - inverse) * width * 0.5f - shift;
    for (size_t k = 0; k < 2; ++k) {
        const float screen = fractions[k] * width * inverse + offset;
        // A fractional vertex index, which assumes evenly spaced vertices.
        float u = (screen - first) * static_cast<float>(d - 1) / (last - first);
        // 0 / 0 gives NaN, which must not reach the integer cast. A cursor beyond the trace reads
        // its nearest end.
        u = std::clamp(std::isnan(u) ? 0.0f : u, 0.0f, static_cast<float>(d - 1));
        const auto i = static_cast<size_t>(u);
        const float t = u - static_cast<float>(i);
        // At 2.25 this is 0.75 of vertex 2 plus 0.25 of vertex 3. The last vertex has no successor
        // and is read alone.
        const float level =
            i == d - 1 ? vertices[2 * i + 1] : (1.0f - t) * vertices[2 * i + 1] + t * vertices[2 * i + 3];
        reading.level[k] = level + mapping.offsetDb;
        reading.height[k] = mapping.y(level);
        reading.sample[k] = static_cast<int32_t>(i);
    }
    // Count and sample are in vertices, so a smoothed trace has four for each segment and one at
    // the end.
    reading.count = static_cast<int32_t>(d);
    return true;
}

} // namespace power
