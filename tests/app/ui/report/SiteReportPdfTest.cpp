#include "ReportRoad.h"
#include "ReportStage.h"

#include "ui/report/SiteEvaluationPreview.h"
#include "ui/report/SiteReportPdf.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

using kite::test::runCommand;
using report_test::ReportFiles;

class SiteReportPdfTest : public ReportFiles {
protected:
    // A screenshot the size of the window.
    void makeScreenshot(const std::string& path, int width = 960, int height = 640)
    {
        // A fatal assertion needs a function returning void and leaves only this helper, so the
        // calling test still runs on to its own checks.
        ASSERT_TRUE(report_test::makeScreenshotStandIn(path, width, height));
    }

    bool write(const SiteEvaluationData& data)
    {
        // The file set comes from the preview class with the screenshot's path put in; the result
        // is false when no report was written.
        return writeSiteReportPdf(data, SiteEvaluationPreview::reportFiles(data.screenshotPath), data.reportPath);
    }

    // The first page as a PNG in the build tree, for a person to look at.
    static void render(const std::string& pdf, const std::string& name)
    {
        bool rendered = false;
        // With -singlefile the tool adds just .png to the name, without a page number. At 60 dots
        // per inch a Letter page comes out at 510 by 660 pixels.
        runCommand("pdftoppm -png -r 60 -singlefile '" + pdf + "' '" + std::string(KITE_BINARY_DIR) + "/tests/" + name +
                       "'",
                   &rendered);
        EXPECT_TRUE(rendered);
    }

    static std::string tool(const std::string& command, const std::string& path)
    {
        // Error output is folded into the result, so a tool's complaint appears in the failure
        // message.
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
    // The trailing space ends the name column, so each face matches only as the end of a font's
    // name.
    for (const char* face : {"-Regular ", "-Bold,Bold "}) {
        const size_t line = fonts.find(face);
        ASSERT_NE(line, std::string::npos) << face << "\n" << fonts;
        // The rest of the face's own line, so that the other font's columns cannot satisfy the
        // checks below.
        const std::string row = fonts.substr(line, fonts.find('\n', line) - line);
        // Adds 1 only when both hold. The two \"yes\" columns after the encoding are embedded and
        // subset.
        embedded +=
            row.find("CID TrueType") != std::string::npos && row.find("Identity-H       yes yes") != std::string::npos;
    }
    EXPECT_EQ(embedded, 2u) << fonts;

    const std::string text = runCommand("pdftotext -layout '" + data.reportPath + "' - 2>&1");
    // The rows show the data after formatting: 5200 MHz becomes 5.200 GHz, a rate of 866'700
    // becomes 866.7 Mbps, and 92 percent is graded A.
    for (const char* expected :
         {"Wi-Fi Site Evaluation", "Network: Office [00:1a:2b:3c:4d:5e]", "Signal (RSSI): -60.0 dBm (strong)",
          "Channel: 40 (5.200 GHz)", "Band: 5 GHz", "Channel Grade: A (92%)", "Max Data Rate: 866.7 Mbps",
          "Account: Acme", "Address: 1 Harbour Road", "Created: 12/16/2026 10:15:00 AM"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The footnote belongs to simulated reports, and this one leaves internalHardware unset.
    EXPECT_EQ(text.find("Figures marked"), std::string::npos);

    render(data.reportPath, "site-report-graded");
}

TEST_F(SiteReportPdfTest, ASimulatedReportWithALongNameWrapsAndCarriesTheFootnote)
{
    // Starts from empty data, not gradedReport(), so the measured values are missing and print as
    // dashes.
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
    // The asterisk may follow the dashes directly or after a space, and the page has to hold both
    // forms.
    EXPECT_NE(text.find("--*"), std::string::npos) << text;
    EXPECT_NE(text.find("-- *"), std::string::npos) << text;
    render(data.reportPath, "site-report-simulated");
}

// The words pdftotext finds on the page, with their boxes in points.
struct PdfWord {
    std::string text;
    // Horizontal edges in points from the page's left side; -1 stands for an attribute that was
    // not found.
    float xMin, xMax;
};
std::vector<PdfWord> pdfWords(const std::string& path)
{
    // Each word is one element: <word xMin="…" yMin="…" xMax="…" yMax="…">text</word>.
    const std::string html = runCommand("pdftotext -bbox '" + path + "' - 2>/dev/null");
    // Skips the name and the two characters =\" after it, so for xMin the number starts 6
    // characters on; stof stops at the closing quote.
    const auto attribute = [](const std::string& element, const std::string& name) {
        const size_t at = element.find(name + "=\"");
        return at == std::string::npos ? -1.0f : std::stof(element.substr(at + name.size() + 2));
    };
    std::vector<PdfWord> words;
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const size_t textStart = html.find('>', at) + 1;
        const size_t textEnd = html.find("</word>", textStart);
        // When no '>' is found, npos + 1 wraps to 0, hence the test for 0. An element cut short
        // ends the scan and keeps the words read so far.
        if (textStart == 0 || textEnd == std::string::npos)
            break;
        // Only the opening tag, so the word's own text is never searched for attributes.
        const std::string element = html.substr(at, textStart - at);
        words.push_back(
            {html.substr(textStart, textEnd - textStart), attribute(element, "xMin"), attribute(element, "xMax")});
    }
    return words;
}

// An address as long as the input takes and the longest SSID, of several
// scripts: every footer line wraps inside the border, nothing is lost.
TEST_F(SiteReportPdfTest, TheLongestAddressAndSsidStayWholeInsideTheBorder)
{
    SiteEvaluationData data = gradedReport();
    const std::string address =
        "Unit 12, Building C, 4417 Harbour Road West, Warehouse District North, Springfield, OR 97477-1234 US";
    // Guards the test's premise: a shorter address after an edit might no longer wrap.
    ASSERT_EQ(address.size(), 100u);
    data.accountAddress = address;
    data.accountName = "Northern Regional Medical Centre and Outpatient Clinics, Radiology Wing East, Floor 3";
    data.ssid =
        "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD0\x9C\xD0\xB8\xD1\x80 5";
    // size() counts bytes, not characters, and 32 bytes is the most an SSID may have.
    ASSERT_EQ(data.ssid.size(), 32u);
    makeScreenshot(data.screenshotPath);
    ASSERT_TRUE(write(data));

    report_test::expectOneLetterPage(data.reportPath);
    const std::string fonts = tool("pdffonts", data.reportPath);
    EXPECT_NE(fonts.find("-Regular "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("-Bold,Bold "), std::string::npos) << fonts;
    // Also catches a font without a Unicode map, which reading the text back relies on.
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << "every font embedded\n" << fonts;

    // The text read back with its line breaks as spaces holds the whole
    // address, account and SSID.
    std::string text = runCommand("pdftotext '" + data.reportPath + "' - 2>&1");
    std::replace(text.begin(), text.end(), '\n', ' ');
    for (const std::string& expected : {"Address: " + address, "Account: " + data.accountName, data.ssid})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    const std::vector<PdfWord> words = pdfWords(data.reportPath);
    // Without any words the loop below would pass unnoticed.
    ASSERT_FALSE(words.empty());
    for (const PdfWord& each : words) {
        // The border lies 36 points, half an inch, inside each side: 612 - 36 = 576. Every word on
        // the page is held to it, not just the footer's.
        EXPECT_GE(each.xMin, 36.0f) << each.text;
        EXPECT_LE(each.xMax, 576.0f) << each.text;
    }
    render(data.reportPath, "site-report-long-address");
}

TEST_F(SiteReportPdfTest, AFailedReportLeavesNoFileAndAnExistingOneIsNeverReplaced)
{
    SiteEvaluationData data = gradedReport();
    // No screenshot: nothing is written.
    EXPECT_FALSE(write(data));
    EXPECT_FALSE(std::filesystem::exists(data.reportPath));
    // From here on the screenshot exists, so each refusal below has only its own cause.
    makeScreenshot(data.screenshotPath);

    // An unwritable folder, an empty path, a font that is not there.
    SiteEvaluationData elsewhere = data;
    // The folder is never created, and the writer is expected to fail rather than make it.
    elsewhere.reportPath = folder / "missing/report.pdf";
    EXPECT_FALSE(write(elsewhere));
    elsewhere.reportPath.clear();
    EXPECT_FALSE(write(elsewhere));
    SiteReportFiles files = SiteEvaluationPreview::reportFiles(data.screenshotPath);
    // Only the bold font is swapped for a missing file; the rest of the set stays usable.
    files.boldFont = folder / "none.ttf";
    EXPECT_FALSE(writeSiteReportPdf(data, files, data.reportPath));
    EXPECT_FALSE(std::filesystem::exists(data.reportPath));

    // Puts a file at exactly the report's path. The write must then fail and leave its content as
    // it was.
    folder.write(std::filesystem::path(data.reportPath).filename().string(), "kept");
    EXPECT_FALSE(write(data));
    EXPECT_EQ(kite::test::TempFolder::read(data.reportPath), "kept");
}

} // namespace
