/*
 * Estimates how busy the spectrum around each network is, grades the network from 0 to 100 and,
 * for networks on the ignored-BSSID list, looks for a channel that scores better. A call for the
 * selected band must get through passGate; the pass then takes one Survey of the floor, summed
 * sweeps and networks, and writes its results into the AccessPoint records. The candidate scorers
 * reuse that survey through pass_ during the pass and build their own otherwise. No lock is taken
 * here, so callers hold traceMutex and accessPointMutex, taken in that order.
 */
#include "state/ChannelUtilisation.h"

#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr size_t sweepsSummed = 100;
// One more than passGate asks for: with exactly 100 sweeps stored, a pass still grades the
// networks but the candidate scorers return noScore.
constexpr size_t sweepsForCandidates = 101;
constexpr uint8_t passesBetweenRuns = 100;

// Where a band's sweeps start and how wide they are.
struct BandGeometry {
    BandSlot slot;
    int32_t apBand;
    float baseMhz;
    float widthMhz;
    size_t scaleIndex; // of HardwareInfo::utilizationScale, its points across the span
};

// The sweeps run from 2400 to 2500 MHz here and from 5145 to 5865 MHz in the 5 GHz geometry.
constexpr BandGeometry geometry24{BandSlot::Ghz2p4, AccessPoint::Band24Ghz, 2400.0f, 100.0f, 0};
constexpr BandGeometry geometry5{BandSlot::Ghz5, AccessPoint::Band5Ghz, 5145.0f, 720.0f, 1};

const SpectrumBandData& bandOf(const AppState& state, const BandGeometry& g) { return state.bands[slotIndex(g.slot)]; }

float minimumOf(const AppState& state, const BandGeometry& g)
{
    return g.slot == BandSlot::Ghz5 ? state.hardware.range5GHz.minimum : state.hardware.range2p4GHz.minimum;
}

// Half-open range of sweep points: end itself is not included, and first >= end, as in a default
// Window, means empty.
struct Window {
    int32_t first = 0;
    int32_t end = 0;
};

// Turns a frequency span into sweep points by its offset from the band's start. With 400 points
// over the 100 MHz of the 2.4 GHz band, 2402 to 2422 MHz becomes points 8 to 88. A span that could
// not be computed gives an empty window.
Window windowOf(const AppState& state, const BandGeometry& g, bool computed, float lowMhz, float highMhz)
{
    if (!computed)
        return {};
    const float n = static_cast<float>(state.hardware.utilizationScale[g.scaleIndex]);
    const float first = std::ceil((lowMhz - g.baseMhz) * n / g.widthMhz);
    const float end = std::floor((highMhz - g.baseMhz) * n / g.widthMhz);
    if (!std::isfinite(first) || !std::isfinite(end))
        return {};
    // Clamped before the cast because converting a float outside the range of int32_t is
    // undefined. A span wholly below the band ends up as -1 to -1, which is still empty.
    return {static_cast<int32_t>(std::clamp(first, -1.0f, 1e6f)), static_cast<int32_t>(std::clamp(end, -1.0f, 1e6f))};
}

// Per point of the band's stored sweeps, the sum over its last 100 sweeps of
// (level - floor), NaN levels left out: a span's load is then the sum of
// its points' entries.
std::vector<double> columnLoads(const AppState& state, const BandGeometry& g, float floor)
{
    const SpectrumBandData& band = bandOf(state, g);
    const size_t count = band.sweeps.size();
    // Held between 0 and the row length of the buffer, so that the inner loop cannot read past a
    // sweep.
    const auto stored = static_cast<size_t>(
        std::min<int32_t>(std::max(band.pointCount, 0), static_cast<int32_t>(band.sweeps.pointsPerSweep())));
    std::vector<double> loads(stored, 0.0);
    // Begins at sweep 0 when fewer than 100 are stored, where a plain count - 100 would wrap
    // round. With 250 sweeps it covers 150 to 249.
    for (size_t i = count - std::min(count, sweepsSummed); i < count; ++i) {
        const float* levels = band.sweeps.levels(i);
        for (size_t p = 0; p < stored; ++p) {
            if (!std::isnan(levels[p]))
                loads[p] += levels[p] - floor;
        }
    }
    return loads;
}

// 1 for equal levels, up to 2 for a stronger neighbour, down to 0 for a
// weaker one. A network at the band floor takes the limit of the ratio.
float interferenceFactor(const AccessPoint& x, const AccessPoint& y, float floor)
{
    // Both levels are taken as dB above the floor. For x at 40, a y at 50 gives 10 / 40 * 2 + 1 =
    // 1.5; the limits are reached at 60 (2) and at 20 (0).
    const float a = x.levelDbm - floor;
    const float b = y.levelDbm - floor;
    // Written as a negation so that a NaN level also lands here; it then fails both comparisons
    // and counts as equal, 1.
    if (!(a > 0.0f))
        return b > a ? 2.0f : (b < a ? 0.0f : 1.0f);
    const float factor = (b - a) / a * 2.0f + 1.0f;
    return std::isnan(factor) ? 1.0f : std::clamp(factor, 0.0f, 2.0f);
}

// Counts a neighbour pair for both networks, each weighted by its own
// factor toward the other.
void countPair(AccessPoint& a, AccessPoint& o, float floor, bool coChannel)
{
    // Counts and scores only ever add up here, so a pass relies on passGate having called
    // resetAnalysis on the records first.
    if (coChannel) {
        ++a.coChannelCount;
        ++o.coChannelCount;
        a.coChannelScore += interferenceFactor(a, o, floor);
        o.coChannelScore += interferenceFactor(o, a, floor);
    } else {
        ++a.overlapCount;
        ++o.overlapCount;
        a.overlapScore += interferenceFactor(a, o, floor);
        o.overlapScore += interferenceFactor(o, a, floor);
    }
}

// Returns the second 20 MHz channel of a 40 MHz network, or 0 for none. Channel 6 with the
// secondary above gives 10; channel 10 would need 14 and gives 0.
uint16_t secondary24(uint16_t channel, int32_t widthMhz, int32_t secondary)
{
    if (widthMhz != 40)
        return 0;
    if (secondary == AccessPoint::SecondaryAbove && channel <= 9)
        return static_cast<uint16_t>(channel + 4);
    if (secondary == AccessPoint::SecondaryBelow && channel >= 5)
        return static_cast<uint16_t>(channel - 4);
    return 0;
}

// True when the two networks share a primary or secondary channel. The tests against 0 keep two 20
// MHz networks, both with secondary 0, from matching through it.
bool coChannel24(uint16_t channelA, uint16_t secondaryA, uint16_t channelO, uint16_t secondaryO)
{
    return channelO == channelA || (secondaryA != 0 && secondaryA == channelO) ||
           (secondaryO != 0 && (secondaryO == channelA || secondaryO == secondaryA));
}

// NaN is tested first because std::clamp would pass it through.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

float clampPercent(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 100.0f); }

// Maps -100 dBm to 0 and -20 dBm to 1, so -60 dBm gives 0.5.
float signalTerm(const AccessPoint& ap) { return clamp01((ap.levelDbm + 100.0f) / 80.0f); }

// The terms can add up to 120, so the final clamp does cut strong networks. At -60 dBm, 50 %
// utilisation, overlap score 2 and co-channel score 5 the sum is 25 + 20 + 5 + 20 + 7.5 = 77.5.
float grade24(const AccessPoint& ap, float utilisation, float overlapScore, float coChannelScore)
{
    const float g = 50.0f * signalTerm(ap) + 20.0f + 0.1f * (100.0f - clampPercent(utilisation)) +
                    25.0f * clamp01(1.0f - overlapScore / 10.0f) + 15.0f * clamp01(1.0f - coChannelScore / 10.0f);
    return std::clamp(g, 0.0f, 100.0f);
}

// Same scheme as grade24 with other weights, at most 110 before the clamp; the example given there
// yields 20 + 10 + 2.5 + 28 + 10 = 70.5.
float grade5(const AccessPoint& ap, float utilisation, float overlapScore, float coChannelScore)
{
    const float g = 40.0f * signalTerm(ap) + 10.0f + 0.05f * (100.0f - clampPercent(utilisation)) +
                    35.0f * clamp01(1.0f - overlapScore / 10.0f) + 20.0f * clamp01(1.0f - coChannelScore / 10.0f);
    return std::clamp(g, 0.0f, 100.0f);
}

bool isPreferred24(uint16_t channel) { return channel == 1 || channel == 6 || channel == 11; }

struct ChannelSpan {
    uint16_t first = 0;
    uint16_t last = 0;
};

// 5 GHz candidates by the span width of the network, widest first.
const std::vector<uint16_t>& candidates5(int32_t spanMhz)
{
    // The three wide lists hold centre channels, such as 42 for the 80 MHz block of channels 36 to
    // 48; the last holds the 20 MHz channels themselves. Spans arrive as whole MHz, so a limit of
    // 79 lets 80 through.
    static const std::vector<uint16_t> w160{50, 114};
    static const std::vector<uint16_t> w80{42, 58, 106, 122, 138, 155};
    static const std::vector<uint16_t> w40{38, 46, 54, 62, 102, 110, 118, 126, 134, 142, 151, 159};
    static const std::vector<uint16_t> w20 = [] {
        std::vector<uint16_t> list;
        for (uint16_t c = 36; c <= 64; c += 4)
            list.push_back(c);
        for (uint16_t c = 100; c <= 144; c += 4)
            list.push_back(c);
        for (uint16_t c = 149; c <= 165; c += 4)
            list.push_back(c);
        return list;
    }();
    if (spanMhz > 159)
        return w160;
    if (spanMhz > 79)
        return w80;
    if (spanMhz > 39)
        return w40;
    return w20;
}

} // namespace

// What a pass reads many times, taken once: the band's floor and column
// loads, and for every network of the band, in list order, the fields the
// neighbour tests compare.
struct ChannelUtilisation::Survey {
    struct Network {
        // Borrowed from AppState::accessPoints, so a survey must not be used after the list has
        // dropped records.
        AccessPoint* ap;
        uint16_t secondary24; // 2.4 GHz only
        bool listed;
        std::vector<uint16_t> occupied; // 5 GHz only
        bool overlapsAnything = false;  // 5 GHz only
    };

    BandGeometry geometry = geometry24;
    float floor = 0.0f;
    std::vector<double> loads;
    std::vector<Network> networks;

    // How busy the window is relative to the network's own level. Zero for a
    // network at or below the band minimum, where the ratio has no meaning,
    // and for an empty window. Only points inside the stored sweeps count.
    float spanUtilisation(const AccessPoint& ap, Window w) const
    {
        const float level = ap.levelDbm - floor;
        if (!(level > 0.0f) || w.first >= w.end)
            return 0.0f;
        const int32_t first = std::max(w.first, 0);
        const int32_t end = std::min(w.end, static_cast<int32_t>(loads.size()));
        double sum = 0.0;
        for (int32_t p = first; p < end; ++p)
            sum += loads[static_cast<size_t>(p)];
        // Divides by the network's own level times 100 sweeps per point, plus one point's worth
        // extra. A network 50 dB above the floor, with 10 points all 25 dB above it, gives 25000 *
        // 100 / (50 * 1100) = 45.5. The 100 per point matches sweepsSummed, so the two change
        // together. The result is not capped: signals stronger than the network can take it past
        // 100, and the grades clamp it themselves.
        const double result = sum * 100.0 / (static_cast<double>(level) * (100.0 * (w.end - w.first) + 100.0));
        return std::isfinite(result) ? static_cast<float>(result) : 0.0f;
    }
};

ChannelUtilisation::ChannelUtilisation(AppState& state) : state_(state) {}

ChannelUtilisation::~ChannelUtilisation() = default;

ChannelUtilisation::Survey ChannelUtilisation::survey(BandSlot slot) const
{
    const BandGeometry& g = slot == BandSlot::Ghz5 ? geometry5 : geometry24;
    Survey s{g, minimumOf(state_, g), {}, {}};
    s.loads = columnLoads(state_, g, s.floor);
    for (AccessPoint* ap : state_.accessPoints) {
        if (ap->band != g.apBand)
            continue;
        Survey::Network& n = s.networks.emplace_back(Survey::Network{ap, 0, isIgnoredBssid(ap), {}});
        if (g.slot == BandSlot::Ghz2p4) {
            n.secondary24 = secondary24(ap->channel, ap->widthMhz, ap->secondaryChannel);
        } else {
            n.occupied = ap->occupiedChannels();
            n.overlapsAnything = !ap->overlappingChannels().empty();
        }
    }
    return s;
}

// Hands out the running pass's survey when it is for this band, which spares summing the sweeps
// again for every candidate. Otherwise the result refers to scratch, which the caller must keep
// alive as long as it uses it.
const ChannelUtilisation::Survey& ChannelUtilisation::surveyFor(BandSlot slot, Survey& scratch) const
{
    if (pass_ && pass_->geometry.slot == slot)
        return *pass_;
    scratch = survey(slot);
    return scratch;
}

bool ChannelUtilisation::isIgnoredBssid(const AccessPoint* ap) const
{
    if (!ap)
        return false;
    return std::find(state_.ignoredBssids.begin(), state_.ignoredBssids.end(), ap->bssid) != state_.ignoredBssids.end();
}

void ChannelUtilisation::updateChannelUtilization(bool reset)
{
    switch (state_.spectrumSettings.band) {
    case SpectrumBand::Ghz2p4:
        analyze24GHzChannels(reset);
        break;
    case SpectrumBand::Ghz5:
        analyze5GHzChannels(reset);
        break;
    default:
        break;
    }
}

// Decides whether this call runs an analysis. The counter in utilizationResults[0] is shared by
// both bands: after a pass it climbs from 0 to 100 on refused calls, and the next call runs. A
// reset skips that wait but not the need for 100 stored sweeps.
bool ChannelUtilisation::passGate(bool reset, size_t sweepCount)
{
    uint8_t& passCounter = state_.utilizationResults[0];
    if (sweepCount < sweepsSummed || (!reset && passCounter < passesBetweenRuns)) {
        ++passCounter;
        return false;
    }
    // Also puts the pass counter back to 0. The records of every band are reset, not just those of
    // the band about to be analysed.
    state_.utilizationResults.fill(0);
    for (AccessPoint* ap : state_.accessPoints)
        ap->resetAnalysis();
    return true;
}

// Makes a pass's survey the one the candidate scores read while it runs.
class ChannelUtilisation::PassScope {
public:
    // The survey is a local of the pass, so pass_ must be cleared before it goes; declaring the
    // scope after the survey ensures that on every way out.
    PassScope(const ChannelUtilisation& owner, const Survey& survey) : owner_(owner) { owner_.pass_ = &survey; }
    ~PassScope() { owner_.pass_ = nullptr; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    const ChannelUtilisation& owner_;
};

void ChannelUtilisation::analyze24GHzChannels(bool reset)
{
    if (!passGate(reset, bandOf(state_, geometry24).sweeps.size()))
        return;
    const Survey s = survey(BandSlot::Ghz2p4);
    const PassScope scope(*this, s);
    for (size_t i = 0; i < s.networks.size(); ++i) {
        AccessPoint& a = *s.networks[i].ap;
        if (a.channel == 0)
            continue;
        const bool listed = s.networks[i].listed;
        const uint16_t secondaryA = s.networks[i].secondary24;

        float low = 0.0f, high = 0.0f;
        const bool spanKnown = a.frequencyRange(&low, &high);
        a.utilizationPercent = s.spanUtilisation(a, windowOf(state_, geometry24, spanKnown, low, high));

        ChannelSpan range;
        if (!a.channelRange(&range.first, &range.last))
            range = {};
        // Only later networks are visited because countPair credits both sides. Pairs with earlier
        // networks were handled in their own turns, so the scores of this one are complete when it
        // is graded below.
        for (size_t j = i + 1; j < s.networks.size(); ++j) {
            const Survey::Network& other = s.networks[j];
            if (other.listed)
                continue;
            AccessPoint& o = *other.ap;
            if (coChannel24(a.channel, secondaryA, o.channel, other.secondary24))
                countPair(a, o, s.floor, true);
            else if (range.first <= o.channel && o.channel <= range.last)
                countPair(a, o, s.floor, false);
        }

        a.grade = grade24(a, a.utilizationPercent, a.overlapScore, a.coChannelScore);
        a.analyzed = true;

        if (!listed) {
            a.clearChannelHistory();
            continue;
        }
        // Keeps both halves of a 40 MHz network within channels 1 to 11: 7 + 4 = 11 and 5 - 4 = 1.
        uint16_t firstCandidate = 1, lastCandidate = 11;
        if (a.widthMhz == 40 && a.secondaryChannel == AccessPoint::SecondaryAbove)
            lastCandidate = 7;
        else if (a.widthMhz == 40 && a.secondaryChannel == AccessPoint::SecondaryBelow)
            firstCandidate = 5;
        // Channels other than 1, 6 and 11 count for three quarters, for the present channel and
        // the candidates alike. A grade of 60 on channel 3 becomes 45, which a candidate grade of
        // 50 on channel 6 beats.
        const float reference = a.grade * (isPreferred24(a.channel) ? 1.0f : 0.75f);
        bool taken = false;
        for (uint16_t c = firstCandidate; c <= lastCandidate; ++c) {
            if (c == a.channel)
                continue;
            const float score = score24GHzChannel(&a, c) * (isPreferred24(c) ? 1.0f : 0.75f);
            // An equal score is accepted too, so of several tied candidates the highest channel
            // number stays.
            if (score >= reference && score >= a.bestChannelScore) {
                a.bestChannelScore = score;
                a.bestChannel = static_cast<uint8_t>(c);
                taken = true;
            }
        }
        // Each pass adds one history entry per listed network: the winner, or its present channel
        // when no candidate was taken.
        a.addChannelHistory(taken ? a.bestChannel : static_cast<uint8_t>(a.channel));
    }
}

// Grades the network as if it stood on the given channel, keeping its own level and width.
// Neighbour sums are built in locals, so the records stay unchanged.
float ChannelUtilisation::score24GHzChannel(const AccessPoint* ap, uint16_t channel) const
{
    if (!ap || ap->band != AccessPoint::Band24Ghz || state_.accessPoints.empty() ||
        bandOf(state_, geometry24).sweeps.size() < sweepsForCandidates)
        return noScore;
    if (channel < 1 || channel > 14)
        return grade24(*ap, 0.0f, 0.0f, 0.0f);

    Survey scratch;
    const Survey& s = surveyFor(BandSlot::Ghz2p4, scratch);
    const uint16_t secondary = secondary24(channel, ap->widthMhz, ap->secondaryChannel);
    float low = 0.0f, high = 0.0f;
    const bool spanKnown = ap->frequencyRange(channel, 0, 0, &low, &high);
    const float utilisation = s.spanUtilisation(*ap, windowOf(state_, geometry24, spanKnown, low, high));
    ChannelSpan range;
    if (!ap->channelRange(channel, 0, 0, &range.first, &range.last))
        range = {};

    float coChannelSum = 0.0f, overlapSum = 0.0f;
    for (const Survey::Network& n : s.networks) {
        const AccessPoint* p = n.ap;
        // The BSSID is compared as well as the pointer, so a copy of a record does not count its
        // own list entry as a neighbour.
        if (n.listed || p == ap || p->bssid == ap->bssid)
            continue;
        if (coChannel24(channel, secondary, p->channel, n.secondary24))
            coChannelSum += interferenceFactor(*ap, *p, s.floor);
        else if (range.first <= p->channel && p->channel <= range.last)
            overlapSum += interferenceFactor(*ap, *p, s.floor);
    }
    return grade24(*ap, utilisation, overlapSum, coChannelSum);
}

void ChannelUtilisation::analyze5GHzChannels(bool reset)
{
    if (!passGate(reset, bandOf(state_, geometry5).sweeps.size()))
        return;
    const Survey s = survey(BandSlot::Ghz5);
    const PassScope scope(*this, s);
    for (size_t i = 0; i < s.networks.size(); ++i) {
        const Survey::Network& self = s.networks[i];
        AccessPoint& a = *self.ap;

        float low = 0.0f, high = 0.0f;
        const bool spanKnown = a.frequencyRange(&low, &high);
        a.utilizationPercent = s.spanUtilisation(a, windowOf(state_, geometry5, spanKnown, low, high));

        // Neighbours here are networks whose occupied channel lists are equal element for element;
        // a partly shared block does not count.
        if (!self.occupied.empty() && self.overlapsAnything) {
            for (size_t j = i + 1; j < s.networks.size(); ++j) {
                const Survey::Network& other = s.networks[j];
                if (other.listed || !other.overlapsAnything || other.occupied != self.occupied)
                    continue;
                countPair(a, *other.ap, s.floor, true);
            }
        }

        a.grade = grade5(a, a.utilizationPercent, a.overlapScore, a.coChannelScore);
        a.analyzed = true;

        // The negated comparisons also turn away NaN limits.
        if (!self.listed || !spanKnown || !(low > 0.0f) || !(high + 1.0f > 0.0f)) {
            a.clearChannelHistory();
            continue;
        }
        const auto span = static_cast<int32_t>(high - low);
        // Narrower than one 20 MHz channel: no search is made and the present channel goes into
        // the history.
        if (span < 20) {
            a.addChannelHistory(static_cast<uint8_t>(a.channel));
            continue;
        }
        bool taken = false;
        for (uint16_t c : candidates5(span)) {
            if (c == a.channel)
                continue;
            // By default the candidate is passed on with both segments 0. When the span is wider
            // than widthMhz says, the pair is derived from it: for an 80 MHz span and width 40,
            // candidate 42 becomes channel 40 with segment 42.
            uint16_t channel = c, segment1 = 0, segment2 = 0;
            if (span >= 160 && a.widthMhz == 80) {
                segment1 = segment2 = static_cast<uint16_t>(c - 8);
            } else if (span >= 160 && a.widthMhz == 40) {
                channel = static_cast<uint16_t>(c - 4);
                segment1 = c;
            } else if (span >= 80 && a.widthMhz == 40) {
                channel = static_cast<uint16_t>(c - 2);
                segment1 = c;
            }
            const float score = score5GHzChannel(&a, channel, segment1, segment2);
            // Strictly better on both counts, unlike the 2.4 GHz search, so the first of tied
            // candidates stays.
            if (score > a.grade && score > a.bestChannelScore) {
                a.bestChannelScore = score;
                a.bestChannel = static_cast<uint8_t>(c);
                taken = true;
            }
        }
        a.addChannelHistory(taken ? a.bestChannel : static_cast<uint8_t>(a.channel));
    }
}

float ChannelUtilisation::score5GHzChannel(const AccessPoint* ap, uint16_t channel, uint16_t segment1,
                                           uint16_t segment2) const
{
    if (!ap || ap->band != AccessPoint::Band5Ghz || state_.accessPoints.empty() ||
        bandOf(state_, geometry5).sweeps.size() < sweepsForCandidates)
        return noScore;
    segment1 = std::min<uint16_t>(segment1, 255);
    segment2 = std::min<uint16_t>(segment2, 255);
    Survey scratch;
    const Survey& s = surveyFor(BandSlot::Ghz5, scratch);
    float low = 0.0f, high = 0.0f;
    const bool spanKnown = ap->frequencyRange(channel, segment1, segment2, &low, &high);
    const float utilisation = s.spanUtilisation(*ap, windowOf(state_, geometry5, spanKnown, low, high));
    // The 65 equals grade5's 10 + 35 + 20, its value with both neighbour scores at zero. The
    // signal term is the same for every candidate of a network, so utilisation alone ranks them,
    // by at most 5 points.
    const float score = 40.0f * signalTerm(*ap) + 0.05f * (100.0f - clampPercent(utilisation)) + 65.0f;
    return std::clamp(score, 0.0f, 100.0f);
}
