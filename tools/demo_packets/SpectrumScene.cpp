/*
 * Simulates a receiver sweeping over a band with several transmitters. The constructor fixes a
 * ripple for the noise floor and lists the scene's emitters; each sweep then updates which
 * emitters are on and where hoppers sit, and adds up their power at every grid point. Emitter
 * states and the random generator persist between sweeps, so successive sweeps form a continuous
 * sequence.
 */
#include "SpectrumScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demo {

namespace {

constexpr float noiseFloorDbm = -95.0f;

// Powers of overlapping signals add in milliwatts, not in dB: two signals of -60 dBm together give
// about -57 dBm.
double toMilliwatts(double dbm) { return std::pow(10.0, dbm / 10.0); }

// Piecewise-linear dB through the points (x, dB), flat beyond the last.
double interpolate(const double (*points)[2], size_t count, double x)
{
    // Points must ascend in x. In the OFDM mask, x = 1.0 lies two thirds of the way from 0.9 to
    // 1.05, which gives about -14.7 dB.
    if (x <= points[0][0])
        return points[0][1];
    for (size_t i = 1; i < count; ++i)
        if (x <= points[i][0]) {
            const double t = (x - points[i - 1][0]) / (points[i][0] - points[i - 1][0]);
            return points[i - 1][1] + t * (points[i][1] - points[i - 1][1]);
        }
    return points[count - 1][1];
}

} // namespace

SpectrumScene::SpectrumScene(const BandGrid& grid, Band band, Scene scene, uint32_t seed)
    : grid_(grid), random_(seed), hopLowMHz_(grid.startMHz), hopHighMHz_(grid.startMHz + grid.spanMHz)
{
    std::uniform_real_distribution<float> ripple(-0.6f, 0.6f);
    const float phase = ripple(random_) * 4.0f;
    ripple_.resize(grid.points);
    // Three sine periods across the grid plus a random part, at most 1.4 dB either way. It is
    // drawn once, so the floor keeps its shape while the jitter changes with each sweep.
    for (unsigned i = 0; i < grid.points; ++i)
        ripple_[i] = 0.8f * std::sin(phase + 6.0f * std::numbers::pi_v<float> * i / grid.points) + ripple(random_);
    // Comes after the hop limits were set to the whole grid, since a scene may narrow them.
    addEmitters(band, scene);
}

void SpectrumScene::addEmitters(Band band, Scene scene)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto add = [&](double centre, double width, float level, float duty, Shape shape, bool hops = false) {
        // The starting state is drawn with the duty cycle as its probability, so the first sweep
        // already looks like a later one.
        emitters_.push_back({centre, width, level, duty, hops, shape, unit(random_) < duty});
    };
    const double start = grid_.startMHz;
    const double span = grid_.spanMHz;
    switch (scene) {
    case Scene::None:
        break;
    case Scene::Wifi:
        if (band == Band::Ghz2p4) {
            // Centres are those of the occupied block, not of the primary channel: channel 6 lies
            // at 2437 MHz, and with 40 MHz above it the block is centred 10 MHz higher, at 2447.
            add(2412, 20, -52, 0.70f, Shape::Ofdm); // channel 1
            add(2447, 40, -61, 0.50f, Shape::Ofdm); // channel 6, 40 MHz above
            add(2462, 20, -57, 0.80f, Shape::Ofdm); // channel 11
            add(2422, 20, -76, 0.30f, Shape::Ofdm); // channel 3
        } else if (band == Band::Ghz5) {
            // The 5 GHz centres follow 5000 + 5 * centre channel, so the 80 MHz block around
            // channel 42 sits at 5210.
            add(5210, 80, -57, 0.60f, Shape::Ofdm);  // channel 36, 80 MHz
            add(5230, 40, -67, 0.40f, Shape::Ofdm);  // channel 44, 40 MHz
            add(5570, 160, -72, 0.35f, Shape::Ofdm); // channel 100, 160 MHz
            add(5745, 20, -64, 0.60f, Shape::Ofdm);  // channel 149
            add(5775, 80, -70, 0.45f, Shape::Ofdm);  // channel 157, 80 MHz
        } else if (band == Band::Ghz6) {
            add(5985, 80, -62, 0.55f, Shape::Ofdm);  // 6E channel 7, 80 MHz
            add(6185, 160, -68, 0.40f, Shape::Ofdm); // 6E channel 47, 160 MHz
            add(6455, 20, -60, 0.60f, Shape::Ofdm);  // 6E channel 101
            add(6705, 40, -71, 0.40f, Shape::Ofdm);  // 6E channel 151, 40 MHz
        }
        break;
    case Scene::Dect:
        if (band == Band::Ghz2p4) {
            hopLowMHz_ = 2402;
            hopHighMHz_ = 2480;
        } else if (band == Band::Ghz5) {
            hopLowMHz_ = 5725;
            hopHighMHz_ = 5850;
        }
        // The centre of 0 is only a placeholder: nextSweep gives every hopper a new centre before
        // it computes levels.
        for (float level : {-56.0f, -61.0f, -66.0f, -71.0f})
            add(0, 1.2, level, 0.8f, Shape::Narrow, true);
        break;
    case Scene::Dsss:
        if (band == Band::Ghz2p4) {
            add(2412, 22, -55, 0.70f, Shape::Dsss);
            add(2437, 22, -63, 0.55f, Shape::Dsss);
            add(2462, 22, -69, 0.45f, Shape::Dsss);
        } else {
            for (double at : {0.2, 0.55, 0.85})
                add(start + at * span, 22, -60 - 5 * static_cast<float>(at), 0.45f, Shape::Dsss);
        }
        break;
    case Scene::Ism:
        // Positions and widths are shares of the span, so the scene fits a band of any size.
        add(start + 0.18 * span, 0.03 * span, -58, 0.30f, Shape::Narrow); // FSK sensor
        add(start + 0.37 * span, 0.05 * span, -66, 0.20f, Shape::Flat);   // LoRa-like block
        add(start + 0.52 * span, 0.02 * span, -52, 0.15f, Shape::Narrow); // meter readings
        add(start + 0.74 * span, 0.025 * span, -71, 0.45f, Shape::Narrow);
        add(start + 0.90 * span, 0.01 * span, -80, 1.00f, Shape::Narrow); // continuous weak carrier
        add(0, 0.02 * span, -62, 0.50f, Shape::Narrow, true);             // hopper
        break;
    }
}

double SpectrumScene::randomCentre()
{
    return std::uniform_real_distribution<double>(hopLowMHz_, hopHighMHz_)(random_);
}

// Level relative to the emitter's peak at offsetMHz from its centre.
double SpectrumScene::shapeDb(const Emitter& e, double offsetMHz) const
{
    const double d = std::abs(offsetMHz);
    switch (e.shape) {
    case Shape::Ofdm: {
        // An OFDM channel's skirts, some dB inside the transmit mask, in
        // units of half its width.
        static constexpr double mask[][2] = {{0.9, 0}, {1.05, -22}, {1.5, -35}, {2.0, -42}, {3.0, -55}};
        return interpolate(mask, std::size(mask), d / (e.widthMHz / 2));
    }
    case Shape::Dsss: {
        // The first nulls fall half a width from the centre, at 11 MHz for a 22 MHz signal. The
        // 1e-9 keeps the logarithm away from zero there, and the outer limit then holds the level
        // at -55 dB.
        const double x = std::numbers::pi * offsetMHz / (e.widthMHz / 2);
        const double sinc = x == 0 ? 1.0 : std::sin(x) / x;
        return std::max(-55.0, 10.0 * std::log10(std::max(sinc * sinc, 1e-9)));
    }
    case Shape::Narrow: {
        // Never narrower than about one point, so every carrier shows.
        const double sigma = std::max(e.widthMHz / 2.355, 0.6 * grid_.stepMHz());
        return std::max(-60.0, -4.343 * (d * d) / (2 * sigma * sigma));
    }
    case Shape::Flat: {
        static constexpr double edge[][2] = {{0.95, 0}, {1.3, -25}, {2.0, -45}};
        return interpolate(edge, std::size(edge), d / (e.widthMHz / 2));
    }
    }
    return -100;
}

std::vector<float> SpectrumScene::nextSweep()
{
    std::normal_distribution<float> jitter(0.0f, 0.7f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);

    // Bursty: an emitter tends to stay in its state, keeping its duty cycle.
    for (Emitter& e : emitters_) {
        const float stay = 0.6f;
        // Redrawing in 40 % of sweeps keeps the long-run share at duty. At duty 0.7 an emitter
        // that is on goes off with 0.4 * 0.3 = 0.12, one that is off comes on with 0.4 * 0.7 =
        // 0.28, and 0.28 / 0.40 is 0.7 again.
        if (unit(random_) > stay)
            e.on = unit(random_) < e.duty;
        if (e.hops)
            e.centreMHz = randomCentre();
    }
    std::vector<float> levels(grid_.points);
    std::vector<float> emitterLevel(emitters_.size());
    // One draw per emitter and sweep moves its whole spectrum up or down together, unlike the
    // draws made per point below.
    for (size_t k = 0; k < emitters_.size(); ++k)
        emitterLevel[k] = emitters_[k].levelDbm + std::normal_distribution<float>(0.0f, 2.0f)(random_);
    for (unsigned i = 0; i < grid_.points; ++i) {
        const double f = grid_.frequency(i);
        // The sum starts with the noise, so it is above zero and the logarithm at the end is
        // defined even with no emitter on.
        double milliwatts = toMilliwatts(noiseFloorDbm + ripple_[i] + jitter(random_));
        for (size_t k = 0; k < emitters_.size(); ++k) {
            const Emitter& e = emitters_[k];
            if (!e.on)
                continue;
            // A swept receiver does not catch every point of a burst.
            const double caught = unit(random_) < 0.85f ? 0.0 : -8.0;
            const double ripple = e.shape == Shape::Ofdm ? jitter(random_) : 0.0;
            milliwatts += toMilliwatts(emitterLevel[k] + shapeDb(e, f - e.centreMHz) + caught + ripple);
        }
        levels[i] = static_cast<float>(10.0 * std::log10(milliwatts));
    }
    return levels;
}

} // namespace demo
