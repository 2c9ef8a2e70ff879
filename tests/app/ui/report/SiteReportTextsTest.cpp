/*
 * Checks the wording of a site report as plain values: a SiteEvaluationData goes in, and the row
 * cells, network line, footer, level key and grade come back to be compared. Several tests take
 * the sample from gradedReport() and change single fields on one copy, so later expectations in a
 * test rest on values set earlier in it. Strings are compared whole, so spaces count.
 */
#include "ReportStage.h"

#include "ui/report/SiteReportTexts.h"

#include <cmath>

namespace {

using report_test::ReportFiles;

class SiteReportTextsTest : public ReportFiles {};

TEST_F(SiteReportTextsTest, TheRowsOfAGradedNetwork)
{
    const auto rows = siteReportRows(gradedReport());
    EXPECT_EQ(rows[0].leftLabel, "Signal (RSSI): ");
    EXPECT_EQ(rows[0].leftValue, "-60.0 dBm (strong)");
    EXPECT_EQ(rows[0].rightValue, "40 (5.200 GHz)");
    // The space after the unit stays even though, unlike in the signal cell, no level word follows
    // it.
    EXPECT_EQ(rows[1].leftValue, "35.0 dBm ");
    EXPECT_EQ(rows[1].rightValue, "5 GHz");
    EXPECT_EQ(rows[2].leftValue, "20.0 dBm ");
    EXPECT_EQ(rows[2].rightValue, "2");
    EXPECT_EQ(rows[3].leftValue, "A (92%)");
    EXPECT_EQ(rows[3].rightValue, "1");
    EXPECT_EQ(rows[4].leftLabel, " ");
    EXPECT_EQ(rows[4].rightValue, "866.7 Mbps");
    EXPECT_EQ(siteReportSsidLine(gradedReport()), "Network: Office  [00:1a:2b:3c:4d:5e]");
    const auto footer = siteReportFooter(gradedReport());
    EXPECT_EQ(footer[0], "Account: Acme");
    EXPECT_EQ(footer[2], "Created: 12/16/2026 10:15:00 AM");
}

TEST_F(SiteReportTextsTest, LevelTextsChangeAtTheirBoundaries)
{
    struct Case {
        float rssi;
        const char* key;
    };
    // Each limit belongs to the better side except the first: strong needs more than -70, while
    // -70 and -85 are still good and -100 is still fair.
    const Case cases[] = {
        {-69.9f, "SITE_EVALUATION_RSSI_TEXT_STRONG"}, {-70.0f, "SITE_EVALUATION_RSSI_TEXT_GOOD"},
        {-85.0f, "SITE_EVALUATION_RSSI_TEXT_GOOD"},   {-85.1f, "SITE_EVALUATION_RSSI_TEXT_FAIR"},
        {-100.0f, "SITE_EVALUATION_RSSI_TEXT_FAIR"},  {-100.5f, "SITE_EVALUATION_RSSI_TEXT_BAD"},
    };
    // The keys are C strings, so their characters are compared; EXPECT_EQ would compare pointers.
    for (const Case& c : cases)
        EXPECT_STREQ(siteReportLevelKey(c.rssi), c.key) << c.rssi;
}

TEST_F(SiteReportTextsTest, ChannelBandAndRateValues)
{
    SiteEvaluationData data = gradedReport();
    // Channel 0 counts as no channel, and it blanks the band cell too instead of giving a dash.
    data.channel = 0;
    EXPECT_EQ(siteReportRows(data)[0].rightValue, "");
    EXPECT_EQ(siteReportRows(data)[1].rightValue, "");
    // Without a band from the record the channel number decides.
    data.band = SiteEvaluationData::bandUnknown;
    data.channel = 14;
    EXPECT_EQ(siteReportRows(data)[1].rightValue, "2.4 GHz");
    data.channel = 36;
    EXPECT_EQ(siteReportRows(data)[1].rightValue, "5 GHz");
    // A 6 GHz channel number overlaps the 2.4 GHz ones: the band says it.
    data.band = SiteEvaluationData::band6GHz;
    data.channel = 5;
    EXPECT_EQ(siteReportRows(data)[1].rightValue, "6 GHz");
    // No frequency, and none known: the figures leave it 0 when the
    // channel gives no range.
    for (const float frequency : {NAN, 0.0f}) {
        data.centreFrequencyMHz = frequency;
        EXPECT_EQ(siteReportRows(data)[0].rightValue, "5") << frequency;
    }
    // The rate is held in thousandths of a Mbps: 54'000 / 1000 prints as 54.0, while 0 means no
    // figure and gives the dash.
    data.maximumDataRate = 54'000;
    EXPECT_EQ(siteReportRows(data)[4].rightValue, "54.0 Mbps");
    data.maximumDataRate = 0;
    EXPECT_EQ(siteReportRows(data)[4].rightValue, "--");
}

TEST_F(SiteReportTextsTest, WithoutFiguresEveryValueIsADashAndASimulatedReportMarksIt)
{
    SiteEvaluationData data;
    for (const bool simulated : {false, true}) {
        data.internalHardware = simulated ? 1 : 0;
        const std::string dash = simulated ? "-- *" : "--";
        const auto rows = siteReportRows(data);
        EXPECT_EQ(rows[0].leftValue, dash);
        EXPECT_EQ(rows[1].leftValue, dash);
        EXPECT_EQ(rows[2].leftValue, dash);
        EXPECT_EQ(rows[2].rightValue, dash);
        EXPECT_EQ(rows[3].leftValue, dash);
        // The adjacent count never carries the asterisk.
        EXPECT_EQ(rows[3].rightValue, "--");
        EXPECT_EQ(rows[4].rightValue, dash);
        const SiteReportGrade grade = siteReportGrade(data);
        // The letter takes its asterisk without the space that the row values have.
        EXPECT_EQ(grade.letter, simulated ? "--*" : "--");
        EXPECT_EQ(grade.red + grade.green + grade.blue, 0.0f);
    }
    data.ssid.clear();
    EXPECT_EQ(siteReportSsidLine(data), "Network: Hidden network  [00:00:00:00:00:00]");
}

TEST_F(SiteReportTextsTest, GradeLettersAndTheirPaperColours)
{
    SiteEvaluationData data = gradedReport();
    struct Case {
        float score;
        const char* letter;
        float red;
    };
    // The score is not rounded before the letter is chosen: 89.9 is a B although it would round to
    // 90. A and B share one red part, as do D and F.
    const Case cases[] = {{90, "A", 0.1f}, {89.9f, "B", 0.1f}, {70, "C", 0.97f}, {60, "D", 0.71f}, {59, "F", 0.71f}};
    for (const Case& c : cases) {
        data.gradePercentage = c.score;
        const SiteReportGrade grade = siteReportGrade(data);
        EXPECT_EQ(grade.letter, c.letter) << c.score;
        EXPECT_FLOAT_EQ(grade.red, c.red) << c.score;
    }
}

} // namespace
