/*
 * Works out a chosen network's figures for the site report and builds the report's texts and file
 * name. The figures and the network name both look the choice up by BSSID in the list heard, and
 * fall back to the SSID stored with the choice when it is absent. The figures are reset before
 * they are filled, so an early return leaves placeholders and not values from an earlier fill. The
 * stamp made from the local time becomes part of the file name, which is then checked against the
 * folder.
 */
#include "ui/scene/site/SiteEvaluation.h"

#include "radio/AccessPoint.h"
#include "records/Format.h"
#include "services/SafeFileNames.h"
#include "state/AppState.h"
#include "ui/views/common/SsidText.h"

#include <algorithm>
#include <cstdio>

namespace {

const AccessPoint* selectedAccessPoint(const SiteEvaluationInputs& inputs)
{
    const SiteEvaluationTarget& target = inputs.target;
    if (!target.isChosen())
        return nullptr;
    // The list may hold null entries; the first BSSID match wins. The returned pointer still
    // belongs to the list, so it is good only while the caller keeps that list unchanged.
    for (const AccessPoint* ap : inputs.accessPoints)
        if (ap && ap->bssid == target.bssid)
            return ap;
    return nullptr;
}

std::string storedSsid(const SiteEvaluationTarget& target)
{
    // The length is capped at the array's size, so an oversized length cannot read past the stored
    // bytes.
    return displayableSsid(target.ssid.data(), std::min<size_t>(target.ssidLength, target.ssid.size()));
}

std::string heardSsid(const AccessPoint& ap)
{
    return displayableSsid(ap.ssid.data(), std::min<size_t>(ap.ssidLength, ap.ssid.size()));
}

// The spectrum band that shows a network's band; other values always match.
bool bandMatches(int32_t accessPointBand, SpectrumBand shown)
{
    switch (accessPointBand) {
    case AccessPoint::Band24Ghz:
        return shown == SpectrumBand::Ghz2p4;
    case AccessPoint::Band5Ghz:
        return shown == SpectrumBand::Ghz5;
    case AccessPoint::Band6Ghz:
        return shown == SpectrumBand::Ghz6;
    default:
        return true;
    }
}

// Leaves the SSID, the level and the found flag alone; the caller sets those itself.
void clearFigures(SiteEvaluationData& data)
{
    data.snr = SiteEvaluationData::notANumber;
    data.sinr = SiteEvaluationData::notANumber;
    data.gradePercentage = 0;
    data.analysed = 0;
    data.channel = -1;
    data.centreFrequencyMHz = 0;
    data.coChannelNetworks = -1;
    data.adjacentNetworks = -1;
    data.maximumDataRate = 0;
    data.band = SiteEvaluationData::bandUnknown;
}

void countNeighbours(const SiteEvaluationInputs& inputs, const AccessPoint& selected, SiteEvaluationData& data)
{
    // The counts go from -1 to 0 before the range is asked for, so a network without a known range
    // reports no neighbours and keeps a centre frequency of 0.
    data.coChannelNetworks = 0;
    data.adjacentNetworks = 0;
    float lo = 0, hi = 0;
    if (!selected.frequencyRange(&lo, &hi))
        return;
    data.centreFrequencyMHz = (lo + hi) / 2;
    for (const AccessPoint* other : inputs.accessPoints) {
        float olo = 0, ohi = 0;
        if (!other || other->bssid == selected.bssid || !other->frequencyRange(&olo, &ohi))
            continue;
        // A span that only touches an edge shares nothing.
        if ((olo >= hi && ohi >= hi) || (olo <= lo && ohi <= lo))
            continue;
        // For a selected span of 2402 to 2422, a neighbour at 2402 to 2422 lies inside and one at
        // 2402 to 2442 covers it, so both are co-channel. One at 2412 to 2432 overlaps in part and
        // is adjacent, while 2422 to 2442 was skipped above.
        const bool inside = lo <= olo && olo <= hi && lo <= ohi && ohi <= hi;
        const bool covering = olo <= lo && ohi >= hi;
        ++(inside || covering ? data.coChannelNetworks : data.adjacentNetworks);
    }
}

} // namespace

void fillSiteEvaluationFigures(const SiteEvaluationInputs& inputs, SiteEvaluationData& data)
{
    data.ssid = storedSsid(inputs.target);
    const AccessPoint* ap = selectedAccessPoint(inputs);
    clearFigures(data);
    data.networkFound = ap ? 1 : 0;
    data.level = SiteEvaluationData::notANumber;
    if (!ap)
        return;
    data.ssid = heardSsid(*ap);
    data.level = ap->levelDbm;
    if (!bandMatches(ap->band, inputs.band))
        return;
    // SNR uses the noise level passed in for the band, SINR the access point's own channel noise.
    data.snr = ap->levelDbm - inputs.noiseLevelDbm;
    data.sinr = ap->levelDbm - ap->channelNoiseDbm;
    data.gradePercentage = ap->grade;
    data.analysed = ap->analyzed ? 1 : 0;
    data.channel = ap->channel;
    data.band = ap->band;
    // The rate is capped while still unsigned, so a huge value cannot turn negative in the signed
    // field.
    data.maximumDataRate = static_cast<int32_t>(std::min<uint32_t>(ap->maxDataRateKbps, INT32_MAX));
    countNeighbours(inputs, *ap, data);
}

SiteEvaluationNetworkName siteEvaluationNetworkName(const SiteEvaluationInputs& inputs)
{
    const AccessPoint* ap = selectedAccessPoint(inputs);
    if (!ap)
        return {storedSsid(inputs.target), "_2p4GHz"};
    // The suffix follows the band heard, not the band shown, and any other band value gets the 2.4
    // GHz one.
    const char* suffix = ap->band == AccessPoint::Band5Ghz   ? "_5GHz"
                         : ap->band == AccessPoint::Band6Ghz ? "_6GHz"
                                                             : "_2p4GHz";
    return {heardSsid(*ap), suffix};
}

std::string siteEvaluationStamp(const std::tm& local)
{
    char stamp[30];
    const int n = std::snprintf(stamp, sizeof stamp, "%d%.2d%.2d_%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // snprintf returns the length it needed, so an error or a cut-off stamp gives an empty string.
    return n > 0 && static_cast<size_t>(n) < sizeof stamp ? std::string(stamp) : std::string();
}

std::string siteEvaluationCreatedText(const std::tm& local)
{
    // Hours 0 and 12 both become 12, and 14 becomes 2.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    return formatString("%d/%d/%d %d:%.2d:%.2d %s", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, hour,
                        local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
}

std::string siteEvaluationFileName(const std::string& account, const std::string& ssid, const std::string& bandSuffix,
                                   const std::string& stamp)
{
    // Short enough, with the rest of the name, for any file system's limit.
    constexpr size_t maxAccountCharacters = 48;
    constexpr size_t maxSsidCharacters = 32;
    const std::string accountPart = safeFileNamePart(account, maxAccountCharacters);
    const std::string ssidPart = safeFileNamePart(ssid, maxSsidCharacters);
    // The fallbacks are tested after cleaning, so a part that cleaning leaves empty gets one too.
    return (accountPart.empty() ? std::string("Name") : accountPart) + "_" +
           (ssidPart.empty() ? std::string("[HIDDEN]") : ssidPart) + bandSuffix + "_" + stamp + ".pdf";
}

std::optional<std::string> freeReportFileName(const std::string& folder, const std::string& fileName)
{
    return freeFileName(folder, fileName, "-", maxReportNameSuffix);
}
