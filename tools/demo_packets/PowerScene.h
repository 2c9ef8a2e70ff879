#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "SpectrumScene.h"

namespace demo {

// One power trace: samples in dBm and whether the instrument's trigger fired.
struct PowerTrace {
    std::vector<float> samples;
    bool triggered = false;
};

// Produces successive time-domain power traces of a scene, as an
// instrument triggering on a rising edge at triggerSample would capture
// them: a pulse rising there (none in the noise-only scene), and the other
// bursts of the scene before and after it.
class PowerScene {
public:
    PowerScene(unsigned samples, unsigned triggerSample, Scene scene, uint32_t seed);

    PowerTrace nextTrace();

private:
    void addPulse(std::vector<float>& trace, unsigned from, unsigned to, float level, float jitterDb);

    unsigned samples_;
    unsigned triggerSample_;
    Scene scene_;
    std::mt19937 random_;
};

} // namespace demo
