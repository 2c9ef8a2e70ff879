/*
 * Turns one access-point record into the strings, bar length and colours of a table row. The
 * functions keep no state, so a row can be refilled at any time from the panel's copy of the list.
 * channelText builds on bandSuffix, and recommendationText on both, so the half-band mark reads
 * the same wherever a channel appears. Values outside the known ranges give a placeholder, an
 * empty text or zero rather than an error.
 */
#include "ui/accesspoints/AccessPointTexts.h"

#include "radio/AccessPoint.h"
#include "records/Format.h"
#include "records/Utf8.h"
#include "services/Localization.h"
#include "ui/views/common/SsidText.h"
#include "ui/views/spectrum/SpectrumMeasureTexts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace accesspoint_texts {

namespace {

// Indexed directly by the record's security value, so the order has to match those numbers.
constexpr std::array<const char*, 5> securityKeys{"SSID_SECURITY_OPEN", "SSID_SECURITY_WPS", "SSID_SECURITY_WEP",
                                                  "SSID_SECURITY_WPA", "SSID_SECURITY_WPA2"};

// The order here is the order in which modeText lists the protocols.
constexpr std::array<std::pair<uint8_t, const char*>, 6> modeKeys{{
    {AccessPoint::ProtocolA, "SSID_MODE_A"},
    {AccessPoint::ProtocolB, "SSID_MODE_B"},
    {AccessPoint::ProtocolG, "SSID_MODE_G"},
    {AccessPoint::ProtocolN, "SSID_MODE_N"},
    {AccessPoint::ProtocolAc, "SSID_MODE_AC"},
    {AccessPoint::ProtocolAx, "SSID_MODE_AX"},
}};

// The low byte of the truncated value, as the colour channels take it.
uint8_t channelByte(float value) { return static_cast<uint8_t>(static_cast<int>(value)); }

// The limit counts bytes, as std::string does; shorter text passes unchanged.
std::string cut(std::string text, size_t limit)
{
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

} // namespace

// Two straight segments that meet at -60 dBm in yellow. At -75 the bar is 30 % with green at 127
// (127.5 truncated), and at -45 it is 75 % with red at 127. NaN fails every comparison and so
// reaches the last return.
SignalBar signalBar(float level)
{
    if (level <= -90.0f)
        return {10.0f, {255, 0, 0}};
    if (level <= -60.0f)
        return {(0.013333334f * (level + 90.0f) + 0.1f) * 100.0f,
                {255, channelByte((level + 90.0f) / 30.0f * 255.0f), 0}};
    if (level < -30.0f)
        return {(0.016666668f * (level + 60.0f) + 0.5f) * 100.0f,
                {channelByte(((level + 60.0f) / -30.0f + 1.0f) * 255.0f), 255, 0}};
    return {100.0f, {0, 255, 0}};
}

std::string securityText(int32_t security)
{
    // The sign is tested before the cast, which would turn a negative value into a huge index.
    if (security < 0 || static_cast<size_t>(security) >= securityKeys.size())
        return "?";
    return LOCALIZE(securityKeys[static_cast<size_t>(security)]);
}

bool showsLock(const AccessPoint& ap)
{
    if (ap.security == AccessPoint::SecurityOpen)
        return false;
    // WPS with a cipher does show the lock, and so does any other value that is not open,
    // including ones securityText cannot name.
    return !(ap.security == AccessPoint::SecurityWps && ap.cipher == AccessPoint::CipherNone);
}

std::string modeText(uint8_t protocols)
{
    std::string text;
    for (const auto& [bit, key] : modeKeys) {
        if (protocols & bit)
            text += LOCALIZE(key) + "/";
    }
    // Each protocol adds its text and a slash, so "b/n/" loses its last character here. With no
    // known bit set the text is empty and nothing may be removed.
    if (text.size() >= 2)
        text.pop_back();
    return text;
}

std::string ssidText(const AccessPoint& ap)
{
    // The stored length is held to the size of the array, so an oversized value cannot cause a
    // read past its end.
    const size_t length = std::min<size_t>(ap.ssidLength, ap.ssid.size());
    return isHiddenSsid(ap.ssid.data(), length) ? LOCALIZE("SSID_LAYER_HIDDEN_SSID")
                                                : displayableSsid(ap.ssid.data(), length);
}

std::string bracketedBssid(const std::array<uint8_t, 6>& bssid)
{
    // Appended piece by piece: GCC 12 at -O2 takes "[" + std::string&& for
    // an overlapping copy (-Wrestrict) once inlined in a larger batch.
    std::string text = "[";
    text += bssidText(bssid);
    text += ']';
    return text;
}

std::string levelText(float levelDbm) { return cut(formatString("%.0f dBm", static_cast<double>(levelDbm)), 9); }

std::string bandSuffix(const AccessPoint& ap)
{
    if (ap.widthMhz != 40 || (ap.band != AccessPoint::Band24Ghz && ap.band != AccessPoint::Band5Ghz))
        return {};
    // When the secondary channel lies below, the primary is the upper half of the 40 MHz pair, and
    // the other way round.
    if (ap.secondaryChannel == AccessPoint::SecondaryBelow)
        return LOCALIZE("SSID_BAND_UPPER");
    if (ap.secondaryChannel == AccessPoint::SecondaryAbove)
        return LOCALIZE("SSID_BAND_LOWER");
    return {};
}

std::string channelText(const AccessPoint& ap) { return std::to_string(ap.channel) + bandSuffix(ap); }

float frequencyMhz(const AccessPoint& ap)
{
    const float channel = static_cast<float>(ap.channel);
    if (ap.band == AccessPoint::Band5Ghz)
        return 5000.0f + 5.0f * channel;
    if (ap.band != AccessPoint::Band24Ghz)
        return 0.0f;
    // Channel 6 gives 2437 MHz. Channel 14 lies off the 5 MHz raster and needs its own value.
    if (ap.channel >= 1 && ap.channel <= 13)
        return 2407.0f + 5.0f * channel;
    return ap.channel == 14 ? 2484.0f : 0.0f;
}

std::string frequencyText(const AccessPoint& ap)
{
    return formatString("%.3f", static_cast<double>(frequencyMhz(ap) / 1000.0f));
}

std::string countText(const AccessPoint& ap) { return std::to_string(ap.seenCount); }

std::string recommendationText(const AccessPoint& ap, bool optimised)
{
    const std::string channel = channelText(ap);
    if (!optimised)
        return cut(channel, 14);
    const uint8_t recommended = ap.recommendedChannel();
    // Tested before the unknown case, so a network already on its best channel shows no arrow. A
    // move from 6 to 11 reads "6->11", with the present half-band mark after each number.
    if (recommended == ap.channel)
        return cut(channel, 14);
    if (recommended == 0)
        return cut(channel + "->?", 14);
    return cut(channel + "->" + std::to_string(recommended) + bandSuffix(ap), 14);
}

GradeTexts gradeTexts(const AccessPoint& ap)
{
    if (!ap.analyzed)
        return {"--", "--"};
    // Clamped once for both texts, so the percentage and the letter come from the same score;
    // 104.2 shows as 100 %.
    const float grade = std::clamp(ap.grade, 0.0f, 100.0f);
    return {cut(formatString("%.0f%%", static_cast<double>(grade)), 14), cut(LOCALIZE(spectrumGrade(grade).key), 19)};
}

} // namespace accesspoint_texts
