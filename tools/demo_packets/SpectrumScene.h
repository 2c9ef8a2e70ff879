#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace demo {

// The frequencies of one sweep: point i lies at startMHz + i x spanMHz /
// (points - 1).
struct BandGrid {
    double startMHz;
    double spanMHz;
    unsigned points;

    double frequency(unsigned i) const { return startMHz + i * spanMHz / (points - 1); }
    double stepMHz() const { return spanMHz / (points - 1); }
};

// What the air holds in a recording.
enum class Scene {
    None, // receiver noise only
    Wifi, // OFDM channels of 20 to 160 MHz with bursty duty cycles
    Dect, // narrow carriers hopping across the band
    Dsss, // 22 MHz 802.11b-shaped signals
    Ism,  // narrow-band sub-GHz traffic: FSK carriers, a LoRa-like block, a hopper
};

// The Wi-Fi band a scene is laid out for; the emitters of the Wifi, Dect
// and Dsss scenes sit on that band's usual channels.
enum class Band { Ghz2p4, Ghz5, Ghz6, SubGhz };

// Produces successive sweeps in dBm of one scene, deterministically from
// the seed: a noise floor with a little jitter and a gentle ripple, plus the
// scene's emitters switching on and off from sweep to sweep.
class SpectrumScene {
public:
    SpectrumScene(const BandGrid& grid, Band band, Scene scene, uint32_t seed);

    std::vector<float> nextSweep();

private:
    enum class Shape { Ofdm, Dsss, Narrow, Flat };
    struct Emitter {
        double centreMHz;
        double widthMHz;
        float levelDbm;
        float duty; // share of sweeps the emitter is on
        bool hops;  // a new centre every sweep
        Shape shape;
        bool on = false;
    };

    void addEmitters(Band band, Scene scene);
    double shapeDb(const Emitter& e, double offsetMHz) const;
    double randomCentre();

    BandGrid grid_;
    std::mt19937 random_;
    std::vector<Emitter> emitters_;
    std::vector<float> ripple_;
    double hopLowMHz_;
    double hopHighMHz_;
};

} // namespace demo
