/*
 * Builds power traces as noise with pulses laid over it. Each call fills a trace with noise, then
 * places the scene's pulses relative to the trigger sample or at random shares of the trace. The
 * random generator carries on from one trace to the next, so the order of calls shapes the
 * results.
 */
#include "PowerScene.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

constexpr float noiseDbm = -88.0f;

} // namespace

// samples must be at least 1, because samples - 1 is unsigned; the trigger is pulled back to the
// last sample if it lies beyond.
PowerScene::PowerScene(unsigned samples, unsigned triggerSample, Scene scene, uint32_t seed)
    : samples_(samples), triggerSample_(std::min(triggerSample, samples - 1)), scene_(scene), random_(seed)
{}

void PowerScene::addPulse(std::vector<float>& trace, unsigned from, unsigned to, float level, float jitterDb)
{
    std::normal_distribution<float> jitter(0.0f, jitterDb);
    to = std::min<unsigned>(to, samples_);
    for (unsigned i = from; i < to; ++i) {
        // A rise and fall over two samples, as the detector smooths them.
        const unsigned edge = std::min(i - from, to - 1 - i);
        const float rise = edge == 0 ? -6.0f : edge == 1 ? -1.5f : 0.0f;
        trace[i] = std::max(trace[i], level + rise + jitter(random_));
    }
}

PowerTrace PowerScene::nextTrace()
{
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    PowerTrace trace;
    trace.samples.resize(samples_);
    for (float& s : trace.samples)
        s = noiseDbm + noise(random_);

    const unsigned n = samples_;
    const auto at = [n](float share) { return static_cast<unsigned>(share * n); };
    const float wobble = (unit(random_) - 0.5f) * 6.0f;
    switch (scene_) {
    case Scene::None:
    // These scenes have no pulse to trigger on, so triggered stays false.
    case Scene::Ism:
        return trace;
    case Scene::Wifi: {
        // A data frame rising at the trigger, an acknowledgement before it.
        addPulse(trace.samples, triggerSample_, n, -22.0f + wobble, 1.8f);
        const unsigned ackStart = at(0.1f + 0.2f * unit(random_));
        addPulse(trace.samples, ackStart, ackStart + at(0.12f), -30.0f + wobble, 1.2f);
        break;
    }
    case Scene::Dect: {
        // Constant-envelope slots on a fixed frame, one aligned with the trigger.
        const unsigned period = std::max(4u, at(0.3f));
        const unsigned slot = std::max(2u, at(0.08f));
        // Four periods of about 0.3 of the trace reach past both ends from any trigger. With 500
        // samples and the trigger at 100, slots start at 100, 250 and 400.
        for (int k = -4; k <= 4; ++k) {
            const int start = static_cast<int>(triggerSample_) + k * static_cast<int>(period);
            if (start >= 0 && start < static_cast<int>(n))
                addPulse(trace.samples, static_cast<unsigned>(start), static_cast<unsigned>(start) + slot,
                         -27.0f + 0.5f * wobble, 0.3f);
        }
        break;
    }
    case Scene::Dsss: {
        addPulse(trace.samples, triggerSample_, n, -26.0f + wobble, 0.8f);
        const unsigned earlier = at(0.05f + 0.3f * unit(random_));
        addPulse(trace.samples, earlier, earlier + at(0.25f), -34.0f + wobble, 0.8f);
        break;
    }
    }
    trace.triggered = true;
    return trace;
}

} // namespace demo
