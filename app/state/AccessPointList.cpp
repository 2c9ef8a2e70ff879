/*
 * Folds scan results into AppState's list of access points and sorts that list. mergeAccessPoints
 * matches records to entries by BSSID, carries an entry's past over into the new record, raises
 * the top of the amplitude axis where a network in the selected band needs it, and then has
 * keepMostRecentlySeen cut the list to its limit. The list owns its entries through raw pointers,
 * and merging takes over the scanned records as well: a record is either adopted or moved from and
 * deleted, so the caller must not use it afterwards.
 */
#include "state/AppState.h"

#include "state/AccessPointBand.h"

#include "radio/AccessPoint.h"
#include "records/RecordingClock.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>

namespace {

// A count that would reach 10000 goes back to 99: 9998 becomes 9999, and the next sighting gives
// 99.
constexpr uint32_t seenCountLimit = 10000;
constexpr uint32_t seenCountRestart = 99;
// The least sum of red, green and blue: 80, 80, 79 is drawn again, while 80, 80, 80 passes.
constexpr int colorMinimumSum = 240;

// Minimum amplitude of the network's own band; unknown bands count as 2.4 GHz.
float ownBandMinimum(const AccessPoint& ap, const HardwareInfo& hardware)
{
    switch (ap.band) {
    case AccessPoint::Band5Ghz:
        return hardware.range5GHz.minimum;
    case AccessPoint::Band6Ghz:
        return hardware.range6GHz.minimum;
    default:
        return hardware.range2p4GHz.minimum;
    }
}

// A colour bright enough to read on the dark views.
AccessPointColor randomColor()
{
    static thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> byte(0, 255);
    AccessPointColor color;
    do {
        color.r = static_cast<uint8_t>(byte(engine));
        color.g = static_cast<uint8_t>(byte(engine));
        color.b = static_cast<uint8_t>(byte(engine));
    } while (color.r + color.g + color.b < colorMinimumSum);
    color.a = 255;
    return color;
}

void clampTop(std::atomic<float>& top, float limit)
{
    if (top.load() > limit)
        top = limit;
}

// Orders floats numerically with every NaN after every number (and NaNs
// equal to each other), so the comparators stay strict weak orders.
bool floatBefore(float a, float b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

// Values not listed share rank 10, so they come last in ascending order.
int securityRank(int32_t security)
{
    switch (security) {
    case AccessPoint::SecurityOpen:
        return 0;
    case AccessPoint::SecurityWep:
        return 1;
    case AccessPoint::SecurityWpa:
        return 2;
    case AccessPoint::SecurityWpa2:
        return 3;
    case AccessPoint::SecurityWps:
        return 4;
    default:
        return 10;
    }
}

// Builds the text that protocolBefore compares. A with N gives "a/n/", which comes before "ac/"
// because '/' sorts before 'c'; with no known bit the text is empty and comes first.
std::string sortableProtocolText(uint8_t protocols)
{
    static constexpr struct {
        uint8_t bit;
        const char* text;
    } parts[] = {
        {AccessPoint::ProtocolA, "a/"}, {AccessPoint::ProtocolB, "b/"},   {AccessPoint::ProtocolG, "g/"},
        {AccessPoint::ProtocolN, "n/"}, {AccessPoint::ProtocolAc, "ac/"}, {AccessPoint::ProtocolAx, "ax/"},
    };
    std::string text;
    for (const auto& part : parts) {
        if (protocols & part.bit)
            text += part.text;
    }
    return text;
}

bool bssidBefore(const AccessPoint& a, const AccessPoint& b) { return a.bssid < b.bssid; }

// Folds A-Z only. Bytes from 0x80 up turn negative, so 0xC3 becomes -61 and sorts before all
// ASCII.
signed char foldCase(uint8_t byte)
{
    if (byte >= 'A' && byte <= 'Z')
        byte = static_cast<uint8_t>(byte - 'A' + 'a');
    return static_cast<signed char>(byte);
}

// Compares folded bytes, then lets the shorter name go first: "Net" comes before "network", while
// "Net" and "NET" count as equal. The loop stays within kMaxSsidLength bytes whatever the stored
// lengths say.
bool ssidBefore(const AccessPoint& a, const AccessPoint& b)
{
    const size_t common = std::min(a.ssidLength, b.ssidLength);
    for (size_t i = 0; i < common && i < AccessPoint::kMaxSsidLength; ++i) {
        const signed char x = foldCase(a.ssid[i]);
        const signed char y = foldCase(b.ssid[i]);
        if (x != y)
            return x < y;
    }
    return a.ssidLength < b.ssidLength;
}

bool protocolBefore(const AccessPoint& a, const AccessPoint& b)
{
    return sortableProtocolText(a.protocols) < sortableProtocolText(b.protocols);
}

using Before = bool (*)(const AccessPoint&, const AccessPoint&);

// Ascending comparators indexed by criteria; entry 0 is unused.
constexpr Before ascending[] = {
    nullptr,
    bssidBefore,
    ssidBefore,
    [](const AccessPoint& a, const AccessPoint& b) { return floatBefore(a.levelDbm, b.levelDbm); },
    [](const AccessPoint& a, const AccessPoint& b) { return a.channel < b.channel; },
    protocolBefore,
    [](const AccessPoint& a, const AccessPoint& b) { return a.channel < b.channel; },
    [](const AccessPoint& a, const AccessPoint& b) { return a.seenCount < b.seenCount; },
    [](const AccessPoint& a, const AccessPoint& b) { return securityRank(a.security) < securityRank(b.security); },
    [](const AccessPoint& a, const AccessPoint& b) { return floatBefore(a.utilizationPercent, b.utilizationPercent); },
    [](const AccessPoint& a, const AccessPoint& b) { return floatBefore(a.grade, b.grade); },
    [](const AccessPoint& a, const AccessPoint& b) { return floatBefore(a.grade, b.grade); },
};

// Packs the six bytes into the low 48 bits, first byte highest, so different BSSIDs never share a
// key: 00:00:00:00:01:02 gives 258.
uint64_t bssidKey(const std::array<uint8_t, 6>& bssid)
{
    uint64_t key = 0;
    for (uint8_t byte : bssid)
        key = key << 8 | byte;
    return key;
}

// Bounds the list at AppState::accessPointLimit entries by dropping the
// networks seen longest ago (in list order among those seen at the same
// time); the person's own networks always stay. Linear in the list's length.
void keepMostRecentlySeen(std::vector<AccessPoint*>& list, const decltype(AppState::ignoredBssids)& ownNetworks)
{
    if (list.size() <= AppState::accessPointLimit)
        return;
    const auto seen = [&ownNetworks](const AccessPoint* ap) {
        const bool own = std::find(ownNetworks.begin(), ownNetworks.end(), ap->bssid) != ownNetworks.end();
        return own ? std::numeric_limits<int64_t>::max() : ap->lastSeenMs;
    };
    std::vector<int64_t> times;
    times.reserve(list.size());
    for (const AccessPoint* ap : list)
        times.push_back(seen(ap));
    const auto last = times.begin() + static_cast<std::ptrdiff_t>(AppState::accessPointLimit - 1);
    // Finds the oldest time that still gets a place, without a full sort. With a limit of 3 and
    // times 9, 7, 5, 5, 2 it is 5; two are newer, so keptAtOldest is 1: the first 5 stays, and the
    // other 5 and the 2 are deleted.
    std::nth_element(times.begin(), last, times.end(), std::greater<>());
    const int64_t oldestKept = *last;
    size_t keptAtOldest = AppState::accessPointLimit -
                          static_cast<size_t>(std::count_if(times.begin(), times.end(),
                                                            [oldestKept](int64_t t) { return t > oldestKept; }));
    // times has been reordered by now, so each entry's time is worked out again from the entry.
    std::erase_if(list, [&](AccessPoint* ap) {
        const int64_t t = seen(ap);
        if (t > oldestKept)
            return false;
        if (t == oldestKept && keptAtOldest > 0) {
            --keptAtOldest;
            return false;
        }
        delete ap;
        return true;
    });
}

} // namespace

void AppState::mergeAccessPoints(const std::vector<AccessPoint*>* scanned, bool keepTimestamps)
{
    if (!scanned || scanned->empty())
        return;
    const SpectrumBand selected = spectrumSettings.band;
    const float bandLimit = bandMaximumAmplitude();
    // The list's entries by BSSID, entries adopted during this call
    // included, so that each record costs one look-up whatever the list's
    // length.
    std::unordered_map<uint64_t, AccessPoint*> byBssid;
    byBssid.reserve(accessPoints.size() + scanned->size());
    for (AccessPoint* e : accessPoints)
        byBssid.emplace(bssidKey(e->bssid), e);
    for (AccessPoint* s : *scanned) {
        if (!s)
            continue;
        if (!keepTimestamps)
            s->lastSeenMs = recordingTimeMillis();
        const bool inBand = accessPointInBand(*s, selected);
        // One call both finds a known entry and registers a new one, so a BSSID that occurs twice
        // in the scan merges into the record adopted first.
        const auto [known, isNew] = byBssid.emplace(bssidKey(s->bssid), s);
        if (!isNew) {
            AccessPoint* e = known->second;
            // Going on would delete an entry that the list still points to.
            if (e == s)
                continue; // already the list's own entry
            s->seenCount = e->seenCount + 1 >= seenCountLimit ? seenCountRestart : e->seenCount + 1;
            // The move below overwrites the whole entry, so what must outlive this scan is put
            // into the record first. The entry keeps its address, and the pointers in accessPoints
            // and byBssid stay valid.
            s->animLevelDbm = e->animLevelDbm;
            s->animStartDbm = e->animLevelDbm;
            s->animTargetDbm = s->levelDbm;
            s->animProgress = e->animProgress;
            // Keeps 2 dB of room above a known network: at a top of -29, a level of -30 raises it
            // to -28. A NaN level fails the test and leaves the top alone.
            if (inBand && s->levelDbm + 2.0f > amplitudeTop.load())
                amplitudeTop = s->levelDbm + 2.0f;
            clampTop(amplitudeTop, bandLimit);
            s->color = e->color;
            for (uint8_t channel : e->channelHistory)
                s->addChannelHistory(channel);
            *e = std::move(*s);
            delete s;
        } else {
            s->color = randomColor();
            s->seenCount = 1;
            // Starts from the floor of the network's own band, which need not be the selected one.
            s->animStartDbm = ownBandMinimum(*s, hardware);
            s->animLevelDbm = s->levelDbm;
            s->animTargetDbm = s->levelDbm;
            s->animProgress = 0.0f;
            // A new network moves the top only when its level passes it: at a top of -29, a level
            // of -30 changes nothing and -28 gives -26.
            if (inBand && s->levelDbm > amplitudeTop.load())
                amplitudeTop = s->levelDbm + 2.0f;
            clampTop(amplitudeTop, bandLimit);
            accessPoints.push_back(s);
        }
    }
    // Has to wait until the loop is done, since it deletes entries that byBssid still points to.
    keepMostRecentlySeen(accessPoints, ignoredBssids);
}

void AppState::sortAccessPointsUsingCriteria(SpectrumSettings::SSIDSortCriteria criteria,
                                             SpectrumSettings::SSIDSortOrder order)
{
    const auto key = static_cast<uint8_t>(criteria);
    if (key == 0 || key >= std::size(ascending) || accessPoints.empty())
        return;
    const Before before = ascending[key];
    if (order == SpectrumSettings::SSIDSortOrder::Ascending) {
        std::sort(accessPoints.begin(), accessPoints.end(),
                  [before](const AccessPoint* a, const AccessPoint* b) { return before(*a, *b); });
    } else {
        // Swapping the arguments reverses the order and keeps it strict. Negating the result would
        // make equal entries each come before the other, which std::sort does not allow. NaN
        // values come first this way.
        std::sort(accessPoints.begin(), accessPoints.end(),
                  [before](const AccessPoint* a, const AccessPoint* b) { return before(*b, *a); });
    }
}
