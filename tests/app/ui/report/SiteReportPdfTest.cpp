#include "ReportRoad.h"
#include "ReportStage.h"

#include "ui/report/SiteEvaluationPreview.h"
#include "ui/report/SiteReportPdf.h"

#include <filesystem>

namespace {

using kite::test::runCommand;
using report_test::ReportFiles;

class SiteReportPdfTest : public ReportFiles {
protected:
    // A screenshot the size of the window.
    void makeScreenshot(const std::string& path, int width = 960, int height = 640)
    {
        ASSERT_TRUE(report_test::makeScreenshotStandIn(path, width, height));
    }

    bool write(const SiteEvaluationData& data)
    {
        return writeSiteReportPdf(data, SiteEvaluationPreview::reportFiles(data.screenshotPath), data.reportPath);
    }

    // The first page as a PNG in the build tree, for a person to look at.
    static void render(const std::string& pdf, const std::string& name)
    {
        bool rendered = false;
        runCommand("pdftoppm -png -r 60 -singlefile '" + pdf + "' '" + std::string(KITE_BINARY_DIR) + "/tests/" + name +
                       "'",
                   &rendered);
        EXPECT_TRUE(rendered);
    }

    static std::string tool(const std::string& command, const std::string& path)
    {
        return runCommand(command + " '" + path + "' 2>&1");
    }
};

TEST_F(SiteReportPdfTest, OneLetterPageWithBothFontsEmbeddedAndTheRows)
{
    const SiteEvaluationData data = gradedReport();
    makeScreenshot(data.screenshotPath);
    ASSERT_TRUE(write(data));

    report_test::expectOneLetterPage(data.reportPath);
    // The regular and the bold font, each a CID TrueType subset embedded.
    const std::string fonts = tool("pdffonts", data.reportPath);
    size_t embedded = 0;
    for (const char* face : {"-Regular ", "-Bold,Bold "}) {
        const size_t line = fonts.find(face);
        ASSERT_NE(line, std::string::npos) << face << "\n" << fonts;
        const std::string row = fonts.substr(line, fonts.find('\n', line) - line);
        embedded += row.find("CID TrueType") != std::string::npos && row.find("Identity-H       yes yes") != std::string::npos;
    }
    EXPECT_EQ(embedded, 2u) << fonts;

    const std::string text = runCommand("pdftotext -layout '" + data.reportPath + "' - 2>&1");
    for (const char* expected : {"Wi-Fi Site Evaluation", "Network: Office [00:1a:2b:3c:4d:5e]",
                                 "Signal (RSSI): -60.0 dBm (strong)", "Channel: 40 (5.200 GHz)", "Band: 5 GHz",
                                 "Channel Grade: A (92%)", "Max Data Rate: 866.7 Mbps", "Account: Acme",
                                 "Address: 1 Harbour Road", "Created: 12/16/2026 10:15:00 AM"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Figures marked"), std::string::npos);

    render(data.reportPath, "site-report-graded");
}

TEST_F(SiteReportPdfTest, ASimulatedReportWithALongNameWrapsAndCarriesTheFootnote)
{
    SiteEvaluationData data;
    data.internalHardware = 1;
    data.reportPath = folder / "simulated.pdf";
    data.screenshotPath = folder / "__TMP.png";
    // One word far wider than the page: broken inside, never stuck.
    data.ssid = std::string(32, 'W') + "\xE6\x97\xA5\xE6\x9C\xAC";
    data.accountName = "\xE6\x97\xA5\xE6\x9C\xAC Survey";
    // Tall: scaled so its bottom keeps clear of the footer.
    makeScreenshot(data.screenshotPath, 400, 2000);
    ASSERT_TRUE(write(data));
    const std::string text = runCommand("pdftotext '" + data.reportPath + "' - 2>&1");
    EXPECT_NE(text.find("Figures marked with an asterisk"), std::string::npos) << text;
    EXPECT_NE(text.find("--*"), std::string::npos) << text;
    EXPECT_NE(text.find("-- *"), std::string::npos) << text;
    render(data.reportPath, "site-report-simulated");
}

TEST_F(SiteReportPdfTest, AFailedReportLeavesNoFileAndAnExistingOneIsNeverReplaced)
{
    SiteEvaluationData data = gradedReport();
    // No screenshot: nothing is written.
    EXPECT_FALSE(write(data));
    EXPECT_FALSE(std::filesystem::exists(data.reportPath));
    makeScreenshot(data.screenshotPath);

    // An unwritable folder, an empty path, a font that is not there.
    SiteEvaluationData elsewhere = data;
    elsewhere.reportPath = folder / "missing/report.pdf";
    EXPECT_FALSE(write(elsewhere));
    elsewhere.reportPath.clear();
    EXPECT_FALSE(write(elsewhere));
    SiteReportFiles files = SiteEvaluationPreview::reportFiles(data.screenshotPath);
    files.boldFont = folder / "none.ttf";
    EXPECT_FALSE(writeSiteReportPdf(data, files, data.reportPath));
    EXPECT_FALSE(std::filesystem::exists(data.reportPath));

    folder.write(std::filesystem::path(data.reportPath).filename().string(), "kept");
    EXPECT_FALSE(write(data));
    EXPECT_EQ(kite::test::TempFolder::read(data.reportPath), "kept");
}

} // namespace
