/*
 * Answers the channel guide's questions from one constant table, kPlans, whose rows hold a plan's
 * title key, channels, label rows and two rules. Each public function first turns the plan number
 * into a row through planFor and returns a neutral value when there is none. coveredChannels then
 * applies the row's cover rule and frequencyRange its edge rule; the two rules accept channels
 * independently of each other. No state changes between calls, so their order does not matter.
 */
#include "radio/ChannelGuide.h"

#include "radio/WifiChannels.h"

namespace {

constexpr std::array<uint16_t, 13> kWifi24GhzChannels13{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// These nine leave room for a second channel 4 higher (9 + 4 = 13), the next nine for one 4 lower
// (5 - 4 = 1).
constexpr std::array<uint16_t, 9> kWifi24GhzFirstNine{1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<uint16_t, 9> kWifi24GhzLastNine{5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr std::array<uint16_t, 16> kZigbeeChannels{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
// These numbers double as indexes into the table of centres below, so both must keep the same
// length and order.
constexpr std::array<uint16_t, 11> kCustomChannels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Centres of the custom plan's channels, in kHz, by channel number.
constexpr float kCustomCentresKhz[] = {2404199, 2410147, 2422044, 2424844, 2441989, 2449338,
                                       2461935, 2469633, 2474531, 2476981, 2479430};

enum class Centre { Wifi24Ghz, Zigbee, Custom, Wifi5Ghz, Wifi6Ghz };

float centreMhz(Centre kind, int channel)
{
    switch (kind) {
    case Centre::Wifi24Ghz:
        return centreMhz24Ghz(channel);
    case Centre::Zigbee:
        return 2405.0f + 5.0f * static_cast<float>(channel - 11);
    case Centre::Wifi5Ghz:
        return centreMhz5Ghz(channel);
    case Centre::Wifi6Ghz:
        return centreMhz6Ghz(channel);
    case Centre::Custom:
        // Custom centres are kept in kHz and read directly by frequencyRange, so this kind has no
        // value in MHz here.
        break;
    }
    return 0.0f;
}

// Frequency edges: channels first..last are accepted; the edges lie
// halfWidthMhz beyond the centres of channel + lowOffset and channel + highOffset.
struct EdgeRule {
    int first;
    int last;
    Centre centre;
    int lowOffset;
    int highOffset;
    float halfWidthMhz;
};

// Covered channels: a channel is accepted when it is a member of `members`,
// or, without members, when it lies in first..last and has the remainder
// modulo `modulus`; it covers channel + lowOffset to channel + highOffset in
// steps of 4.
struct CoverRule {
    // A view, not a copy: the array behind it must live as long as the rule.
    std::span<const uint16_t> members;
    int first;
    int last;
    // Must not be 0, since accepts divides by it; 1 with remainder 0 lets a whole range through.
    int modulus;
    int remainder;
    int lowOffset;
    int highOffset;
};

struct Plan {
    const char* titleKey;
    std::span<const uint16_t> channels;
    int labelRows;
    EdgeRule edges;
    CoverRule cover;
};

// The largest uint16_t, the type coveredChannels takes, so this upper bound turns no channel away.
constexpr int kAnyChannel = 65535;
// first lies above last, so the range is empty and no channel is accepted.
constexpr CoverRule kCoversNothing{{}, 1, 0, 1, 0, 0, 0};

constexpr CoverRule coverRange(int first, int last, int lowOffset, int highOffset)
{
    return {{}, first, last, 1, 0, lowOffset, highOffset};
}
constexpr CoverRule coverMembers(std::span<const uint16_t> members, int lowOffset, int highOffset)
{
    return {members, 0, 0, 1, 0, lowOffset, highOffset};
}
// With 16, 7 and 6, channels 7, 23, 39 and so on are accepted, and 7 covers 1, 5, 9 and 13.
constexpr CoverRule coverModulo(int modulus, int remainder, int halfSpan)
{
    return {{}, 0, kAnyChannel, modulus, remainder, -halfSpan, halfSpan};
}

// The position is the public plan number minus one, so inserting or reordering rows renumbers the
// plans for callers.
const Plan kPlans[] = {
    {"CHANNEL_GUIDE_POPOVER_B",
     kChannels24Ghz20Mhz,
     5,
     {1, 14, Centre::Wifi24Ghz, 0, 0, 11.0f},
     coverRange(1, 14, 0, 0)},
    {"CHANNEL_GUIDE_POPOVER_G",
     kWifi24GhzChannels13,
     5,
     {1, 13, Centre::Wifi24Ghz, 0, 0, 10.0f},
     coverRange(1, 13, 0, 0)},
    {"CHANNEL_GUIDE_POPOVER_2_4GHZ_20MHZ",
     kWifi24GhzChannels13,
     5,
     {1, 13, Centre::Wifi24Ghz, 0, 0, 10.0f},
     coverRange(1, 13, 0, 0)},
    {"CHANNEL_GUIDE_POPOVER_2_4GHZ_40MHZ_BELOW",
     kWifi24GhzFirstNine,
     9,
     {1, 9, Centre::Wifi24Ghz, 0, 4, 10.0f},
     coverRange(1, 9, 0, 4)},
    {"CHANNEL_GUIDE_POPOVER_2_4GHZ_40MHZ_ABOVE",
     kWifi24GhzLastNine,
     9,
     {5, 13, Centre::Wifi24Ghz, -4, 0, 10.0f},
     coverRange(5, 13, -4, 0)},
    {"CHANNEL_GUIDE_POPOVER_ZIGBEE", kZigbeeChannels, 1, {11, 26, Centre::Zigbee, 0, 0, 1.5f}, kCoversNothing},
    {"CHANNEL_GUIDE_POPOVER_SES_CUSTOM", kCustomChannels, 1, {0, 10, Centre::Custom, 0, 0, 0.5f}, kCoversNothing},
    {"CHANNEL_GUIDE_POPOVER_5GHZ_20MHZ",
     kChannels5Ghz20Mhz,
     1,
     {36, 165, Centre::Wifi5Ghz, 0, 0, 10.0f},
     coverMembers(kChannels5Ghz20Mhz, 0, 0)},
    {"CHANNEL_GUIDE_POPOVER_5GHZ_40MHZ",
     kCentres5Ghz40Mhz,
     1,
     {36, 165, Centre::Wifi5Ghz, 0, 0, 20.0f},
     coverMembers(kCentres5Ghz40Mhz, -2, 2)},
    {"CHANNEL_GUIDE_POPOVER_5GHZ_80MHZ",
     kCentres5Ghz80Mhz,
     1,
     {36, 165, Centre::Wifi5Ghz, 0, 0, 40.0f},
     coverMembers(kCentres5Ghz80Mhz, -6, 6)},
    {"CHANNEL_GUIDE_POPOVER_5GHZ_160MHZ",
     kCentres5Ghz160Mhz,
     1,
     {36, 165, Centre::Wifi5Ghz, 0, 0, 80.0f},
     coverMembers(kCentres5Ghz160Mhz, -14, 14)},
    {"CHANNEL_GUIDE_POPOVER_6E_80MHZ",
     kCentres6Ghz80Mhz,
     1,
     {1, 233, Centre::Wifi6Ghz, 0, 0, 40.0f},
     coverModulo(16, 7, 6)},
    {"CHANNEL_GUIDE_POPOVER_6E_160MHZ",
     kCentres6Ghz160Mhz,
     1,
     {1, 233, Centre::Wifi6Ghz, 0, 0, 80.0f},
     coverModulo(32, 15, 14)},
};

const Plan* planFor(ChannelGuideType plan)
{
    if (plan < 1 || plan > static_cast<int>(std::size(kPlans))) {
        return nullptr;
    }
    return &kPlans[plan - 1];
}

bool accepts(const CoverRule& rule, int channel)
{
    // A member list takes over completely; first, last and modulus are then ignored.
    if (!rule.members.empty()) {
        return channelInSet(rule.members, channel);
    }
    return channel >= rule.first && channel <= rule.last && channel % rule.modulus == rule.remainder;
}

} // namespace

namespace ChannelGuide {

const char* titleKey(ChannelGuideType plan)
{
    const Plan* p = planFor(plan);
    return p ? p->titleKey : "";
}

int labelRowCount(ChannelGuideType plan)
{
    const Plan* p = planFor(plan);
    return p ? p->labelRows : 1;
}

std::vector<uint16_t> channels(ChannelGuideType plan)
{
    const Plan* p = planFor(plan);
    return p ? std::vector<uint16_t>(p->channels.begin(), p->channels.end()) : std::vector<uint16_t>{};
}

std::vector<uint16_t> coveredChannels(ChannelGuideType plan, uint16_t channel)
{
    std::vector<uint16_t> covered;
    const Plan* p = planFor(plan);
    if (p == nullptr || !accepts(p->cover, channel)) {
        return covered;
    }
    // In the 5 GHz 80 MHz plan, channel 42 runs from 36 to 48 and yields 36, 40, 44 and 48. Equal
    // offsets of 0 yield the channel itself.
    for (int c = channel + p->cover.lowOffset; c <= channel + p->cover.highOffset; c += 4) {
        covered.push_back(static_cast<uint16_t>(c));
    }
    return covered;
}

void frequencyRange(ChannelGuideType plan, int channel, float* lowKhz, float* highKhz)
{
    float low = 0.0f;
    float high = 0.0f;
    const Plan* p = planFor(plan);
    // A plain range test, which also keeps the custom plan's index within 0 to 10.
    if (p != nullptr && channel >= p->edges.first && channel <= p->edges.last) {
        const EdgeRule& e = p->edges;
        if (e.centre == Centre::Custom) {
            // The centre is already in kHz and only the half width needs scaling: channel 0 spans
            // 2403699 to 2404699.
            low = kCustomCentresKhz[channel] - e.halfWidthMhz * 1000.0f;
            high = kCustomCentresKhz[channel] + e.halfWidthMhz * 1000.0f;
        } else {
            // For plan 4 and channel 3 the outer centres are channels 3 and 7, 2422 and 2442 MHz,
            // so the edges are 2412000 and 2452000 kHz.
            low = (centreMhz(e.centre, channel + e.lowOffset) - e.halfWidthMhz) * 1000.0f;
            high = (centreMhz(e.centre, channel + e.highOffset) + e.halfWidthMhz) * 1000.0f;
        }
    }
    // Written for refused input too, so the caller gets 0 rather than a stale value.
    if (lowKhz != nullptr) {
        *lowKhz = low;
    }
    if (highKhz != nullptr) {
        *highKhz = high;
    }
}

} // namespace ChannelGuide
