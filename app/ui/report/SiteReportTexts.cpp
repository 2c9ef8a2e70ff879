/*
 * Turns the figures of a site evaluation into the texts and colours a report prints. Small helpers
 * each format one figure and decide what stands in for a missing one, and the public functions
 * assemble their results into the grade, the network line, the table rows and the footer. A
 * missing figure is marked in the data itself: NaN for levels and ratios, a negative count, a
 * channel below 1, a data rate of 0 or less, or analysed being false. Nothing is stored between
 * calls.
 */
#include "ui/report/SiteReportTexts.h"

#include "records/Format.h"
#include "services/Localization.h"
#include "ui/views/spectrum/SpectrumMeasureTexts.h"

#include <cmath>
#include <cstring>

namespace {

// The key is compared by its text with the one spectrumGrade returns, so the spellings must match.
struct GradeColour {
    const char* key;
    float red, green, blue;
};
// The report prints darker colours than the screen's, for paper.
constexpr GradeColour gradeColours[] = {
    {"SSID_GRADE_A", 0.1f, 0.69f, 0.0f},  {"SSID_GRADE_B", 0.1f, 0.69f, 0.0f},  {"SSID_GRADE_C", 0.97f, 0.73f, 0.0f},
    {"SSID_GRADE_D", 0.71f, 0.09f, 0.0f}, {"SSID_GRADE_F", 0.71f, 0.09f, 0.0f},
};

// The star refers to the footnote, which the PDF page prints under the same condition.
std::string dash(const SiteEvaluationData& data) { return data.internalHardware ? "-- *" : "--"; }

std::string decibels(const SiteEvaluationData& data, float value)
{
    return std::isnan(value) ? dash(data) : formatFixed(1, value) + " dBm ";
}

// Zero is a real count and prints as a number; a negative value means there is none. markSimulated
// decides whether the dashes may carry the star.
std::string count(const SiteEvaluationData& data, int32_t value, bool markSimulated)
{
    if (value < 0)
        return markSimulated ? dash(data) : "--";
    return formatFixed(0, static_cast<float>(value));
}

std::string levelText(const SiteEvaluationData& data)
{
    if (std::isnan(data.level))
        return dash(data);
    return LOCALIZE_FORMAT(siteReportLevelKey(data.level), "%s", (formatFixed(1, data.level) + " dBm ").c_str());
}

// Channel 6 at 2437 MHz gives "6 (2.437 GHz)". Without a channel the value is empty, not dashes.
std::string channelText(const SiteEvaluationData& data)
{
    if (data.channel < 1)
        return {};
    std::string text = std::to_string(data.channel);
    // The figures leave the frequency 0 when the channel gives no range.
    if (data.centreFrequencyMHz > 0.0f)
        text += " (" + formatFixed(3, data.centreFrequencyMHz / 1000.0f) + " GHz)";
    return text;
}

// The band the network was heard on; channel numbers alone cannot tell 6 GHz
// from the others, so the channel decides only for a record without one.
std::string bandText(const SiteEvaluationData& data)
{
    if (data.channel < 1)
        return {};
    switch (data.band) {
    case SiteEvaluationData::band24GHz:
        return "2.4 GHz";
    case SiteEvaluationData::band5GHz:
        return "5 GHz";
    case SiteEvaluationData::band6GHz:
        return "6 GHz";
    default:
        // Channels 1 to 14 belong to 2.4 GHz, so 11 gives that band and 36 gives 5 GHz.
        return data.channel <= 14 ? "2.4 GHz" : "5 GHz";
    }
}

std::string gradeText(const SiteEvaluationData& data)
{
    // Without an analysis the percentage is not looked at.
    if (!data.analysed)
        return dash(data);
    return localize(spectrumGrade(data.gradePercentage).key) + " (" + formatFixed(0, data.gradePercentage) + "%)";
}

std::string dataRateText(const SiteEvaluationData& data)
{
    if (data.maximumDataRate <= 0)
        return dash(data);
    // The rate is divided by 1000 to give Mbps, so 866700 prints as 866.7.
    return formatFixed(1, static_cast<float>(data.maximumDataRate) / 1000.0f) + " Mbps";
}

// The space keeps the value apart, as the PDF table starts it right where the label's measured
// width ends.
std::string label(const char* key) { return localize(key) + " "; }

} // namespace

SiteReportGrade siteReportGrade(const SiteEvaluationData& data)
{
    if (!data.analysed)
        return {data.internalHardware ? "--*" : "--"};
    const char* key = spectrumGrade(data.gradePercentage).key;
    for (const GradeColour& colour : gradeColours)
        if (std::strcmp(colour.key, key) == 0)
            return {localize(key), colour.red, colour.green, colour.blue};
    // A grade missing from the colour table keeps its letter and prints in the default black.
    return {localize(key)};
}

std::string siteReportSsidLine(const SiteEvaluationData& data)
{
    const std::string ssid = data.ssid.empty() ? localize("SITE_EVALUATION_SSID_HIDDEN") : data.ssid;
    const auto& b = data.bssid;
    // Each address byte is widened to unsigned, the type that %x takes.
    return LOCALIZE_FORMAT("SITE_EVALUATION_SSID", "%s %x %x %x %x %x %x", ssid.c_str(), unsigned{b[0]}, unsigned{b[1]},
                           unsigned{b[2]}, unsigned{b[3]}, unsigned{b[4]}, unsigned{b[5]});
}

// The tests run from strong to weak, and each relies on the ones before it having failed. Exactly
// -70 and -85 are GOOD and exactly -100 is FAIR. NaN fails every comparison and would come out as
// BAD, so levelText sorts it out beforehand.
const char* siteReportLevelKey(float rssi)
{
    if (rssi > -70.0f)
        return "SITE_EVALUATION_RSSI_TEXT_STRONG";
    if (rssi >= -85.0f)
        return "SITE_EVALUATION_RSSI_TEXT_GOOD";
    if (rssi >= -100.0f)
        return "SITE_EVALUATION_RSSI_TEXT_FAIR";
    return "SITE_EVALUATION_RSSI_TEXT_BAD";
}

std::array<SiteReportRow, siteReportRowCount> siteReportRows(const SiteEvaluationData& data)
{
    // The last row has just a right-hand figure; single spaces fill its left side.
    return {{
        {label("SITE_EVALUATION_RSSI"), levelText(data), label("SITE_EVALUATION_CHANNEL"), channelText(data)},
        {label("SITE_EVALUATION_SNR"), decibels(data, data.snr), label("SITE_EVALUATION_BAND"), bandText(data)},
        {label("SITE_EVALUATION_SINR"), decibels(data, data.sinr), label("SITE_EVALUATION_CO_CHANNEL_INTERFERENCE"),
         count(data, data.coChannelNetworks, true)},
        {label("SITE_EVALUATION_UTILIZATION_GRADE"), gradeText(data), label("SITE_EVALUATION_ADJACENT_CHANNELS"),
         count(data, data.adjacentNetworks, false)},
        {" ", " ", label("SITE_EVALUATION_MAX_DATA_RATE"), dataRateText(data)},
    }};
}

// The texts are not wrapped here. A long address can take several lines, which the caller counts
// for siteReportScreenshotFloor.
std::array<std::string, 3> siteReportFooter(const SiteEvaluationData& data)
{
    return {label("SITE_EVALUATION_ACCOUNT") + data.accountName, label("SITE_EVALUATION_ADDRESS") + data.accountAddress,
            label("SITE_EVALUATION_CREATED_DATE") + data.created};
}

float siteReportScreenshotFloor(size_t footerLines)
{
    // Tested before subtracting, since an unsigned difference below zero would wrap to a huge
    // number. Five lines give 108 + 28 = 136.
    const size_t extra = footerLines > 3 ? footerLines - 3 : 0;
    return 108.0f + siteReportFooterStep * static_cast<float>(extra);
}
