#pragma once

#include "ui/report/SiteEvaluationData.h"

#include <array>
#include <string>

// What the site report prints, one definition for the PDF page and the
// preview's drawing of it, so the two always show the same texts.

// The grade letter and its colour (components 0 to 1): the letter of the
// grade score in green, amber or red; without a grade "--*" for a simulated
// report, else "--", in black.
struct SiteReportGrade {
    std::string letter;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};
SiteReportGrade siteReportGrade(const SiteEvaluationData& data);

// "Network: <SSID>  [00:1a:…]", with the hidden-network text for an empty SSID.
std::string siteReportSsidLine(const SiteEvaluationData& data);

// One row of the figures table: each label ends in one space.
struct SiteReportRow {
    std::string leftLabel;
    std::string leftValue;
    std::string rightLabel;
    std::string rightValue;
};
inline constexpr size_t siteReportRowCount = 5;
std::array<SiteReportRow, siteReportRowCount> siteReportRows(const SiteEvaluationData& data);

// The level text's key for a signal level: strong above -70 dBm, good down
// to -85, fair down to -100, weak below.
const char* siteReportLevelKey(float rssi);

// The footer's three lines, top down: account, address, created date.
std::array<std::string, 3> siteReportFooter(const SiteEvaluationData& data);

// The footer's layout in page points: its texts wrapped to the width
// between the page's side margins, the lowest line's baseline 41 pt above
// the page's bottom edge and each line 14 pt above the one below it. The
// screenshot ends at least siteReportScreenshotFloor above that edge, 108 pt
// for three lines and as many steps higher as the wrapped texts take more.
inline constexpr float siteReportFooterBaseline = 41.0f;
inline constexpr float siteReportFooterStep = 14.0f;
float siteReportScreenshotFloor(size_t footerLines);
