#include "ui/menus/AccountMenuRules.h"

#include "radio/AccessPoint.h"
#include "records/Utf8.h"
#include "ui/views/common/SsidText.h"

#include <algorithm>

namespace {

// The first head characters, "..." and the last tail characters when the
// text is longer than limit characters; else the text.
std::string shortenCharacters(const std::string& text, size_t limit, size_t head, size_t tail)
{
    const size_t length = utf8Length(text);
    if (length <= limit)
        return text;
    return utf8Substring(text, 0, head) + "..." + utf8Substring(text, length - tail, tail);
}

} // namespace

std::string accountFieldTitle(const std::string& text)
{
    return text.empty() ? " " : shortenCharacters(text, 17, 7, 7);
}

std::string accessPointButtonTitle(const std::string& text) { return shortenCharacters(text, 25, 11, 11); }

std::string accessPointRowTitle(const AccessPoint& ap, const std::string& hiddenName)
{
    const size_t length = std::min<size_t>(ap.ssidLength, ap.ssid.size());
    const std::string ssid =
        isHiddenSsid(ap.ssid.data(), length) ? hiddenName : displayableSsid(ap.ssid.data(), length);
    const std::string title = ssid + " [" + bssidText(ap.bssid) + "]";
    return shortenCharacters(title, 29, 4, 23);
}

int32_t accessPointBandOfSelector(int32_t selector)
{
    switch (selector) {
    case 0:
        return AccessPoint::Band24Ghz;
    case 1:
        return AccessPoint::Band5Ghz;
    case 3:
        return AccessPoint::Band6Ghz;
    default:
        return -1;
    }
}

bool accountNameAcceptable(const std::string& name) { return name.find_first_of("/\\\x7f") == std::string::npos; }

ReportDecision checkReport(const ReportPreconditions& p)
{
    if (!p.instrumentConnected && !p.internalHardwareDemo)
        return {ReportCheck::NeedsInstrument};
    if (p.bssid == std::array<uint8_t, 6>{})
        return {ReportCheck::NoNetworkChosen};
    // The channel analysis grades 2.4 and 5 GHz networks only: a 6 GHz
    // report would wait for a grade that never comes.
    if (p.bandSelector != 0 && p.bandSelector != 1)
        return {ReportCheck::WrongBand};
    if (!p.found)
        return {ReportCheck::NetworkAbsent};
    if (!p.bandMatches)
        return {ReportCheck::NetworkOnOtherBand};
    // The internal-hardware demo has no spectrum to grade with: its report
    // is made at once and marked simulated.
    const bool simulated = !p.instrumentConnected && p.internalHardwareDemo;
    if (p.analysed || simulated)
        return {ReportCheck::Ready};
    if (p.sweepsHeld < analysisSweeps) {
        const float wait = static_cast<float>(analysisSweeps - p.sweepsHeld) * p.sweepSeconds;
        if (wait > 0)
            return {ReportCheck::WaitForAnalysis, wait};
    }
    return {ReportCheck::PendAtOnce};
}
