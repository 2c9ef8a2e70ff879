#include "state/PowerChannel.h"

#include <algorithm>

namespace {

// Removes the first min(size, keepFrom) - 1 entries: with keepFrom traces
// faded in, the newest of them stays.
template <typename T>
void dropAllButNewestOf(std::vector<T>& list, size_t keepFrom)
{
    const size_t n = std::min(list.size(), keepFrom);
    if (n > 1)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n - 1));
}

} // namespace

bool PowerChannel::appendTrace(const std::vector<float>& trace)
{
    history.push_back(trace);
    dirty = true;
    return true;
}

bool PowerChannel::appendRollingSamples(const std::vector<float>& samples)
{
    if (samples.empty())
        return false;
    rollingHistory.insert(rollingHistory.end(), samples.begin(), samples.end());
    dirty = true;
    return true;
}

void PowerChannel::clearLists()
{
    history.clear();
    processedHistory.clear();
    alpha.clear();
    rollingHistory.clear();
    processedRollingHistory.clear();
}

void PowerChannel::clearReference()
{
    clearLists();
    maxRollPointsNeeded = 0;
    timeScaleIndex = -1;
    amplitudeScaleIndex = -1;
    isValid = false;
}

void PowerChannel::grabFrom(const PowerChannel& live, int32_t tracePoints, int32_t timeScale, int32_t amplitudeScale)
{
    clearReference();
    history = live.history;
    processedHistory = live.processedHistory;
    alpha = live.alpha;
    rollingHistory = live.rollingHistory;
    processedRollingHistory = live.processedRollingHistory;

    // Keep only the newest processed trace: older ones are fading out. The
    // traces beyond the processed ones have no opacity yet and stay.
    const size_t a = alpha.size();
    if (a > 1) {
        dropAllButNewestOf(alpha, a);
        dropAllButNewestOf(history, a);
        dropAllButNewestOf(processedHistory, a);
    }
    maxRollPointsNeeded = tracePoints;
    timeScaleIndex = timeScale;
    amplitudeScaleIndex = amplitudeScale;
    isValid = true;
}
