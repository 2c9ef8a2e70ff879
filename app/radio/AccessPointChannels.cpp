// Channel and frequency arithmetic of an access point: the span it occupies,
// the channels its signal touches, its 20 MHz channels and its overlapping
// neighbours, derived from band, width, secondary position and segments.
#include "radio/AccessPoint.h"
#include "radio/WifiChannels.h"

#include <algorithm>

namespace {

// Channel numbers from first to last in steps; empty when last < first.
struct ChannelRun {
    int first = 0;
    int last = -1;
    int step = 1;
};

std::vector<uint16_t> toVector(const ChannelRun& run)
{
    std::vector<uint16_t> channels;
    for (int c = run.first; c <= run.last; c += run.step) {
        channels.push_back(static_cast<uint16_t>(c));
    }
    return channels;
}

// Everything the operations can say about one channel description.
struct Footprint {
    bool hasSpan = false;
    float lowMhz = 0.0f;
    float highMhz = 0.0f;
    bool hasRange = false;
    int firstChannel = 0;
    int lastChannel = 0;
    ChannelRun occupied;
    ChannelRun overlapping;    // asked about a candidate channel
    ChannelRun ownOverlapping; // asked about the record's own channel
};

// A segment counts only inside 1..254; 0, 255 and above mean absent.
bool segmentGiven(int64_t segment) { return segment >= 1 && segment <= 254; }

// 2.4 GHz: which channels a width and secondary position accept, and the
// offsets of the lowest and highest occupied 20 MHz channel.
struct Layout24 {
    int widthMhz;
    int secondary; // -1: any position
    std::span<const uint16_t> channels;
    int lowOffset;
    int highOffset;
    bool hasRange;
};
constexpr Layout24 kLayouts24[] = {
    {20, -1, kChannels24Ghz20Mhz, 0, 0, true},
    {40, AccessPoint::SecondaryNone, kChannels24Ghz40MhzNoSecondary, 0, 0, false},
    {40, AccessPoint::SecondaryAbove, kChannels24Ghz40MhzAbove, 0, 4, true},
    {40, AccessPoint::SecondaryBelow, kChannels24Ghz40MhzBelow, -4, 0, true},
};

Footprint footprint24Ghz(int widthMhz, int secondary, int64_t channel)
{
    Footprint fp;
    const auto layout = std::find_if(std::begin(kLayouts24), std::end(kLayouts24), [&](const Layout24& l) {
        return l.widthMhz == widthMhz && (l.secondary == -1 || l.secondary == secondary);
    });
    if (layout == std::end(kLayouts24) || !channelInSet(layout->channels, channel)) {
        return fp;
    }
    const int ch = static_cast<int>(channel);
    const int low = ch + layout->lowOffset;
    const int high = ch + layout->highOffset;
    const bool narrow = widthMhz == 20;

    fp.hasSpan = true;
    fp.lowMhz = centreMhz24Ghz(low) - 10.0f;
    fp.highMhz = centreMhz24Ghz(high) + 10.0f;

    fp.hasRange = layout->hasRange;
    fp.firstChannel = narrow && ch == 14 ? 12 : std::max(1, low - 4);
    fp.lastChannel = std::min(14, high + 4);

    fp.occupied = {low, high, 4};

    // Channel 14 sits apart: only 12, 13 and 14 overlap it, and it joins no
    // 40 MHz neighbourhood.
    fp.overlapping = {std::max(1, low - 4), std::min(13, high + 4), 1};
    if (narrow && ch >= 12) {
        fp.overlapping.last = 14;
    }
    if (narrow && ch == 14) {
        fp.overlapping.first = 12;
    }
    fp.ownOverlapping = fp.overlapping;
    return fp;
}

// A block of n adjacent 20 MHz channels named by its centre channel.
Footprint blockFootprint(int band, int centre, int n)
{
    Footprint fp;
    const float centreMhz = band == AccessPoint::Band5Ghz ? centreMhz5Ghz(centre) : centreMhz6Ghz(centre);
    const int half = 2 * (n - 1);
    fp.hasSpan = true;
    fp.lowMhz = centreMhz - 10.0f * static_cast<float>(n);
    fp.highMhz = centreMhz + 10.0f * static_cast<float>(n);
    fp.hasRange = true;
    fp.firstChannel = centre - half;
    fp.lastChannel = centre + half;
    fp.occupied = {centre - half, centre + half, 4};
    fp.overlapping = fp.occupied;
    fp.ownOverlapping = fp.occupied;
    return fp;
}

// 5 and 6 GHz: the set that names a block of each width. Where
// `segmentFallback` is set, a channel outside the set may still name the
// block through the first segment.
struct BlockRule {
    int band;
    int widthMhz;
    std::span<const uint16_t> centres;
    int n;
    bool segmentFallback;
};
constexpr BlockRule kBlockRules[] = {
    {AccessPoint::Band5Ghz, 20, kChannels5Ghz20Mhz, 1, false},
    {AccessPoint::Band5Ghz, 40, kCentres5Ghz40Mhz, 2, false},
    {AccessPoint::Band5Ghz, 80, kCentres5Ghz80Mhz, 4, true},
    {AccessPoint::Band5Ghz, 160, kCentres5Ghz160Mhz, 8, true},
    {AccessPoint::Band6Ghz, 80, kCentres6Ghz80Mhz, 4, true},
    {AccessPoint::Band6Ghz, 160, kCentres6Ghz160Mhz, 8, true},
};

const BlockRule* blockRule(int band, int widthMhz)
{
    const auto rule = std::find_if(std::begin(kBlockRules), std::end(kBlockRules),
                                   [&](const BlockRule& r) { return r.band == band && r.widthMhz == widthMhz; });
    return rule == std::end(kBlockRules) ? nullptr : rule;
}

// A 5 GHz 40 MHz network without a usable centre: its primary channel alone
// or with its secondary neighbour. Only the record's own overlap list names
// these channels; a candidate channel of this kind overlaps nothing.
Footprint pairFootprint(int ch, int lowOffset, int highOffset)
{
    Footprint fp;
    fp.hasSpan = true;
    fp.lowMhz = centreMhz5Ghz(ch + lowOffset) - 10.0f;
    fp.highMhz = centreMhz5Ghz(ch + highOffset) + 10.0f;
    fp.hasRange = true;
    fp.firstChannel = ch + lowOffset;
    fp.lastChannel = ch + highOffset;
    fp.occupied = {ch + lowOffset, ch + highOffset, 4};
    fp.ownOverlapping = fp.occupied;
    return fp;
}

Footprint footprint5Ghz40Mhz(int secondary, int64_t channel, int64_t segment1, int64_t segment2)
{
    Footprint none;
    const int ch = static_cast<int>(channel);
    if (segmentGiven(segment1) || segmentGiven(segment2)) {
        if (segmentGiven(segment2) || !segmentGiven(segment1)) {
            return none;
        }
        const int s1 = static_cast<int>(segment1);
        if (channelInSet(kCentres5Ghz80Mhz, s1)) {
            return blockFootprint(AccessPoint::Band5Ghz, s1, 4);
        }
        if (channelInSet(kCentres5Ghz160Mhz, s1)) {
            return blockFootprint(AccessPoint::Band5Ghz, s1, 8);
        }
        if (channelInSet(kCentres5Ghz40Mhz, channel) && channelInSet(kCentres5Ghz40Mhz, s1)) {
            if (ch == s1) {
                return blockFootprint(AccessPoint::Band5Ghz, ch, 2);
            }
            // Two different 40 MHz centres: the 80 MHz around their middle.
            Footprint fp;
            const float middle = (centreMhz5Ghz(ch) + centreMhz5Ghz(s1)) / 2.0f;
            fp.hasSpan = true;
            fp.lowMhz = middle - 40.0f;
            fp.highMhz = middle + 40.0f;
            return fp;
        }
        return none;
    }

    if (channelInSet(kCentres5Ghz40Mhz, channel)) {
        return blockFootprint(AccessPoint::Band5Ghz, ch, 2);
    }
    if (!channelInSet(kChannels5Ghz20Mhz, channel)) {
        return none;
    }
    if (secondary == AccessPoint::SecondaryNone) {
        return pairFootprint(ch, 0, 0);
    }
    if (secondary == AccessPoint::SecondaryAbove && channelInSet(kChannels5Ghz20Mhz, ch + 4)) {
        return pairFootprint(ch, 0, 4);
    }
    if (secondary == AccessPoint::SecondaryBelow && channelInSet(kChannels5Ghz20Mhz, ch - 4)) {
        return pairFootprint(ch, -4, 0);
    }
    // The secondary channel lies outside the band: the range answers with
    // zeros, everything else has nothing to say.
    Footprint missing;
    missing.hasRange = true;
    return missing;
}

Footprint footprintOf(const AccessPoint& ap, int64_t channel, int64_t segment1, int64_t segment2)
{
    if (ap.band == AccessPoint::Band24Ghz) {
        return footprint24Ghz(ap.widthMhz, ap.secondaryChannel, channel);
    }
    if (ap.band == AccessPoint::Band5Ghz && ap.widthMhz == 40) {
        return footprint5Ghz40Mhz(ap.secondaryChannel, channel, segment1, segment2);
    }
    const BlockRule* rule = blockRule(ap.band, ap.widthMhz);
    if (rule == nullptr) {
        return {};
    }
    if (channelInSet(rule->centres, channel)) {
        return blockFootprint(ap.band, static_cast<int>(channel), rule->n);
    }
    if (rule->segmentFallback && channelInSet(rule->centres, segment1)) {
        return blockFootprint(ap.band, static_cast<int>(segment1), rule->n);
    }
    return {};
}

template <typename T>
void writeOutputs(T* low, T* high, T lowValue, T highValue)
{
    if (low != nullptr) {
        *low = lowValue;
    }
    if (high != nullptr) {
        *high = highValue;
    }
}

bool writeSpan(const Footprint& fp, float* lowMhz, float* highMhz)
{
    if (!fp.hasSpan) {
        return false;
    }
    writeOutputs(lowMhz, highMhz, fp.lowMhz, fp.highMhz);
    return true;
}

} // namespace

bool AccessPoint::frequencyRangeFor(int band, int widthMhz, int secondaryChannel, uint16_t channel, float* lowMhz,
                                    float* highMhz)
{
    if (channel == 0 || (lowMhz == nullptr && highMhz == nullptr)) {
        return false;
    }
    if (band == Band24Ghz) {
        return writeSpan(footprint24Ghz(widthMhz, secondaryChannel, channel), lowMhz, highMhz);
    }
    const BlockRule* rule = blockRule(band, widthMhz);
    if (rule == nullptr || !channelInSet(rule->centres, channel)) {
        return false;
    }
    return writeSpan(blockFootprint(band, channel, rule->n), lowMhz, highMhz);
}

bool AccessPoint::frequencyRange(uint16_t ch, uint16_t seg1, uint16_t seg2, float* lowMhz, float* highMhz) const
{
    if (ch == 0 || (lowMhz == nullptr && highMhz == nullptr)) {
        return false;
    }
    return writeSpan(footprintOf(*this, ch, seg1, seg2), lowMhz, highMhz);
}

bool AccessPoint::frequencyRange(float* lowMhz, float* highMhz) const
{
    return frequencyRange(channel, static_cast<uint16_t>(segment1), static_cast<uint16_t>(segment2), lowMhz, highMhz);
}

bool AccessPoint::channelRange(uint16_t ch, uint16_t seg1, uint16_t seg2, uint16_t* firstChannel,
                               uint16_t* lastChannel) const
{
    if (ch == 0 || (firstChannel == nullptr && lastChannel == nullptr)) {
        return false;
    }
    const Footprint fp = footprintOf(*this, ch, seg1, seg2);
    if (!fp.hasRange) {
        return false;
    }
    writeOutputs(firstChannel, lastChannel, static_cast<uint16_t>(fp.firstChannel),
                 static_cast<uint16_t>(fp.lastChannel));
    return true;
}

bool AccessPoint::channelRange(uint16_t* firstChannel, uint16_t* lastChannel) const
{
    return channelRange(channel, static_cast<uint16_t>(segment1), static_cast<uint16_t>(segment2), firstChannel,
                        lastChannel);
}

std::vector<uint16_t> AccessPoint::occupiedChannels(uint16_t ch, uint16_t seg1, uint16_t seg2) const
{
    return toVector(footprintOf(*this, ch, seg1, seg2).occupied);
}

std::vector<uint16_t> AccessPoint::occupiedChannels() const
{
    return toVector(footprintOf(*this, channel, segment1, segment2).occupied);
}

std::vector<uint16_t> AccessPoint::overlappingChannels(uint16_t ch, uint16_t seg1, uint16_t seg2) const
{
    return toVector(footprintOf(*this, ch, seg1, seg2).overlapping);
}

std::vector<uint16_t> AccessPoint::overlappingChannels() const
{
    return toVector(footprintOf(*this, channel, segment1, segment2).ownOverlapping);
}
