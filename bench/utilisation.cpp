/*
 * Times the channel-utilisation analysis on two bands over a synthetic survey. surveyedState()
 * fills an AppState with sweeps, access points and ignored addresses from a fixed seed, so each
 * run starts from the same data. analyse() then selects the band and repeats the update on that
 * one state, without restoring it between iterations.
 */
#include "radio/AccessPoint.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// 200 networks over both bands, 120 sweeps each, with a few of the user's
// own networks so the candidate searches run too.
std::unique_ptr<AppState> surveyedState()
{
    auto state = std::make_unique<AppState>();
    // A filler that matches none of the networks below, whose addresses begin with 0x02; the first
    // four slots are overwritten at the end.
    state->ignoredBssids.fill({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    state->hardware.utilizationScale[0] = 256;
    state->hardware.utilizationScale[1] = 512;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-90.0f, -20.0f);
    for (BandSlot slot : {BandSlot::Ghz2p4, BandSlot::Ghz5}) {
        SpectrumBandData& band = state->bands[slotIndex(slot)];
        std::vector<float> sweep(slot == BandSlot::Ghz5 ? 512 : 256);
        for (int i = 0; i < 120; ++i) {
            for (float& v : sweep)
                v = level(random);
            band.appendSweep(sweep, i);
        }
        band.pointCount = static_cast<int32_t>(sweep.size());
    }
    static const uint16_t channels5[] = {36, 40, 44, 48, 52, 100, 149, 157};
    for (int i = 0; i < 200; ++i) {
        auto* ap = new AccessPoint();
        // The index in the last two bytes keeps the addresses distinct: network 199 ends in 00 C7.
        ap->bssid = {0x02, 0, 0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        ap->band = i % 2 ? AccessPoint::Band5Ghz : AccessPoint::Band24Ghz;
        // Even indices go to 2.4 GHz and odd ones to 5 GHz: network 12 gets channel 2, network 3
        // gets channel 48.
        ap->channel = ap->band == AccessPoint::Band24Ghz ? static_cast<uint16_t>(1 + i % 11) : channels5[i % 8];
        ap->widthMhz = 20;
        ap->levelDbm = level(random);
        state->accessPoints.push_back(ap);
    }
    for (size_t slot = 0; slot < 4; ++slot)
        state->ignoredBssids[slot] = state->accessPoints[slot * 10]->bssid;
    return state;
}

void analyse(benchmark::State& bench, SpectrumBand band)
{
    auto state = surveyedState();
    state->spectrumSettings.band = band;
    // The analysis is built on the state itself, so the state is declared first and outlives it.
    ChannelUtilisation analysis(*state);
    for (auto _ : bench) {
        analysis.updateChannelUtilization(true);
        benchmark::DoNotOptimize(state->accessPoints.front()->grade);
    }
}

void BM_Utilisation24GHz200Networks(benchmark::State& bench) { analyse(bench, SpectrumBand::Ghz2p4); }
void BM_Utilisation5GHz200Networks(benchmark::State& bench) { analyse(bench, SpectrumBand::Ghz5); }

} // namespace

BENCHMARK(BM_Utilisation24GHz200Networks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utilisation5GHz200Networks)->Unit(benchmark::kMicrosecond);
