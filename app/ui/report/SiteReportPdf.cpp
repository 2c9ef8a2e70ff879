/*
 * Composes the report page in memory with libHaru, then hands the finished bytes to writeNewFile.
 * compose runs the drawing steps down the page, and the text steps return the height at which the
 * next one starts. The footer is the exception: it is wrapped before the screenshot is placed,
 * because its line count decides how far down the image may reach, and it is drawn last. The steps
 * share the page, the two fonts, the logo's size and the first error noted. Heights are in points
 * counted up from the bottom edge, so moving down the page means subtracting.
 */
#include "ui/report/SiteReportPdf.h"

#include "console/Log.h"
#include "platform/NewFile.h"
#include "services/Localization.h"
#include "ui/report/SiteReportTexts.h"

#include <hpdf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// libHaru reports every failure to this handler and then returns an error
// status from the call; the handler only notes the first one, and the page
// is composed step by step, each step checked, so nothing jumps over C++
// objects.
struct PdfError {
    // HPDF_OK stands for no failure so far; failed() tests just this field.
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// userData is the pointer given to HPDF_New, so the PdfError has to live as long as the document
// does.
void recordPdfError(HPDF_STATUS code, HPDF_STATUS detail, void* userData)
{
    auto* error = static_cast<PdfError*>(userData);
    if (error->code == HPDF_OK) {
        error->code = code;
        error->detail = detail;
    }
}

// HPDF_Free also releases the pages, fonts and images made from the document, which is why
// ReportPage keeps those as plain handles and frees none of them.
struct DocumentDeleter {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using Document = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentDeleter>;

// Length in bytes of the UTF-8 character that starts at text[i] (1 for a
// byte that starts none, so a walk always moves on).
size_t characterBytes(const std::string& text, size_t i)
{
    size_t n = 1;
    // UTF-8 continuation bytes look like 10xxxxxx, so masking with 0xC0 leaves 0x80. For "é",
    // stored as C3 A9, the walk counts 2.
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// Composes one page for one report. It keeps references to the data and the file paths, so both
// must outlive it.
class ReportPage {
public:
    ReportPage(const SiteEvaluationData& data, const SiteReportFiles& files) : data_(data), files_(files) {}

    // The document's bytes, or none when any step failed.
    bool compose(std::vector<unsigned char>& bytes);

private:
    // Nothing clears the error once it is noted, so drawing calls whose status is ignored are
    // still caught by the next check.
    bool failed() const { return error_.code != HPDF_OK; }
    bool loadFonts();
    void border();
    bool logo();
    void title();
    void gradeLetter();
    float ssidLines();
    float table(float rowTop);
    float footnote(float tableBottom);
    std::vector<std::string> footerLines();
    bool screenshot(float textBottom, float bottomFloor);
    void footer(const std::vector<std::string>& lines);
    bool saveToMemory(std::vector<unsigned char>& bytes);

    // The text cut into lines that fit the width at the current font: words
    // kept whole where they fit, else broken inside, and never inside a
    // character; every line holds at least one character.
    std::vector<std::string> wrap(const std::string& text, float width) const;
    void text(HPDF_Font font, float size, float x, float y, const std::string& s);
    float width(HPDF_Font font, float size, const std::string& s);

    const SiteEvaluationData& data_;
    const SiteReportFiles& files_;
    // Declared before doc_ so that it is destroyed after it: the handler may still write here
    // while the document is being freed.
    PdfError error_;
    Document doc_;
    HPDF_Page page_ = nullptr;
    HPDF_Font regular_ = nullptr;
    HPDF_Font bold_ = nullptr;
    // Page size in points, 612 by 792 for US Letter.
    float w_ = 0, h_ = 0;
    float logoTop_ = 0, logoWidth_ = 0, logoHeight_ = 0;
};

// Measures with the font currently selected on the page, so the caller must select font and size
// first. An empty text gives no lines.
std::vector<std::string> ReportPage::wrap(const std::string& s, float width) const
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < s.size()) {
        const std::string rest = s.substr(pos);
        // The first measurement stops at a word's end and gives 0 when even the first word is too
        // wide; the second may then stop inside that word.
        size_t n = HPDF_Page_MeasureText(page_, rest.c_str(), width, HPDF_TRUE, nullptr);
        if (n == 0)
            n = HPDF_Page_MeasureText(page_, rest.c_str(), width, HPDF_FALSE, nullptr);
        n = std::min(n, rest.size());
        // Back to a character's start, and at least one whole character.
        while (n > 0 && n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80)
            --n;
        // Without this, a width too narrow for one character would leave pos where it is and the
        // loop would never end.
        if (n == 0)
            n = characterBytes(rest, 0);
        lines.push_back(rest.substr(0, n));
        pos += n;
    }
    return lines;
}

// Must run between HPDF_Page_BeginText and HPDF_Page_EndText; x and y give the left end of the
// baseline.
void ReportPage::text(HPDF_Font font, float size, float x, float y, const std::string& s)
{
    HPDF_Page_SetFontAndSize(page_, font, size);
    HPDF_Page_TextOut(page_, x, y, s.c_str());
}

// Leaves the measured font and size selected on the page, so a wrap that follows uses them too.
float ReportPage::width(HPDF_Font font, float size, const std::string& s)
{
    HPDF_Page_SetFontAndSize(page_, font, size);
    return HPDF_Page_TextWidth(page_, s.c_str());
}

bool ReportPage::loadFonts()
{
    // The UTF-8 encoder has to be enabled before it can be named, here and in HPDF_GetFont below.
    HPDF_UseUTFEncodings(doc_.get());
    HPDF_SetCurrentEncoder(doc_.get(), "UTF-8");
    // HPDF_TRUE embeds the font. The call returns the name under which libHaru registered it, and
    // HPDF_GetFont needs that name rather than the path.
    const char* regular = HPDF_LoadTTFontFromFile(doc_.get(), files_.regularFont.c_str(), HPDF_TRUE);
    const char* bold = HPDF_LoadTTFontFromFile(doc_.get(), files_.boldFont.c_str(), HPDF_TRUE);
    if (failed() || !regular || !bold)
        return false;
    bold_ = HPDF_GetFont(doc_.get(), bold, "UTF-8");
    regular_ = HPDF_GetFont(doc_.get(), regular, "UTF-8");
    return !failed() && bold_ && regular_;
}

// A frame half an inch inside the page edge: 540 by 720 points on Letter. The black fill set here
// is also what the title prints in.
void ReportPage::border()
{
    HPDF_Page_SetLineWidth(page_, 1);
    HPDF_Page_SetGrayStroke(page_, 0);
    HPDF_Page_SetGrayFill(page_, 0);
    HPDF_Page_Rectangle(page_, 36, 36, w_ - 72, h_ - 72);
    HPDF_Page_Stroke(page_);
}

// Must run before the title, the grade letter and the network line, which are all placed by the
// logo's height.
bool ReportPage::logo()
{
    HPDF_Image image = HPDF_LoadPngImageFromFile(doc_.get(), files_.logo.c_str());
    if (failed() || !image)
        return false;
    logoWidth_ = static_cast<float>(HPDF_Image_GetWidth(image));
    logoHeight_ = static_cast<float>(HPDF_Image_GetHeight(image));
    // An image is placed by its lower left corner, hence the top minus the height.
    HPDF_Page_DrawImage(page_, image, 72, logoTop_ - logoHeight_, logoWidth_, logoHeight_);
    return !failed();
}

void ReportPage::title()
{
    const std::string s = localize("SITE_EVALUATION_TITLE");
    const float tw = width(bold_, 24, s);
    const float x = (w_ - tw) / 2;
    // Centres the 24 pt title on the logo's height. With the top at 730.8 and a logo 40 high, the
    // baseline is 698.8, and both centres lie at 710.8.
    const float y = logoTop_ - (24 + logoHeight_) / 2;
    HPDF_Page_BeginText(page_);
    text(bold_, 24, x, y, s);
    HPDF_Page_EndText(page_);
    HPDF_Page_SetLineWidth(page_, 2);
    // Paths cannot be drawn inside a text object, so the underline waits for HPDF_Page_EndText.
    // Its right end, (tw + w_) / 2, equals x + tw: a title 200 wide on a 612 page runs from 206 to
    // 406.
    HPDF_Page_MoveTo(page_, x, y - 5);
    HPDF_Page_LineTo(page_, (tw + w_) / 2, y - 5);
    HPDF_Page_Stroke(page_);
}

void ReportPage::gradeLetter()
{
    const SiteReportGrade grade = siteReportGrade(data_);
    // A logo lower than 30 points counts as 30, so a small one does not pull the letter up into
    // the title. ssidLines computes the same base, and the two must stay equal.
    const float base = logoTop_ - std::max(30.0f, logoHeight_) + 18;
    const float gw = width(regular_, 75, grade.letter);
    HPDF_Page_SetRGBFill(page_, grade.red, grade.green, grade.blue);
    HPDF_Page_BeginText(page_);
    text(regular_, 75, (w_ - gw) / 2, base - 75, grade.letter);
    HPDF_Page_EndText(page_);
    // Back to black, or the network line and the table would print in the grade's colour.
    HPDF_Page_SetGrayFill(page_, 0);
}

// Prints the network line centred below the grade letter and returns the height under its last
// line. With a base of 708.8, a single line has its baseline at 603.8 and the result is 600.8.
float ReportPage::ssidLines()
{
    const float base = logoTop_ - std::max(30.0f, logoHeight_) + 18;
    HPDF_Page_SetFontAndSize(page_, regular_, 13);
    const std::vector<std::string> lines = wrap(siteReportSsidLine(data_), w_ - 144);
    HPDF_Page_BeginText(page_);
    for (size_t i = 0; i < lines.size(); ++i)
        text(regular_, 13, (w_ - width(regular_, 13, lines[i])) / 2, base - 93 - 12 - 15.0f * static_cast<float>(i),
             lines[i]);
    HPDF_Page_EndText(page_);
    return base - 93 - 15.0f * static_cast<float>(lines.size());
}

float ReportPage::table(float rowTop)
{
    // Leaves a 10 pt gap between two equal columns. On a 612 page the right one starts at 311, the
    // left one ends at 301, and both are 229 wide.
    const float rightX = (w_ + 10) / 2;
    const float leftWidth = rightX - 82;
    const float rightWidth = (w_ - 72) - rightX;
    for (const SiteReportRow& row : siteReportRows(data_)) {
        HPDF_Page_BeginText(page_);
        // Starts at 1 so that a row whose values are empty still takes up a line.
        size_t height = 1;
        // One column: its label, then its value wrapped beside it.
        auto column = [&](float x, float columnWidth, const std::string& label, const std::string& value) {
            text(regular_, 12, x, rowTop - 12, label);
            // Cut to whole points. The label's own trailing space is part of the width and
            // separates it from the value.
            const float labelWidth = static_cast<float>(static_cast<int>(width(regular_, 12, label)));
            const std::vector<std::string> lines = wrap(value, columnWidth - labelWidth);
            for (size_t i = 0; i < lines.size(); ++i)
                text(regular_, 12, x + labelWidth, rowTop - 12 - 17.0f * static_cast<float>(i), lines[i]);
            height = std::max(height, lines.size());
        };
        column(72, leftWidth, row.leftLabel, row.leftValue);
        column(rightX, rightWidth, row.rightLabel, row.rightValue);
        HPDF_Page_EndText(page_);
        // The taller column sets the row's height: a value wrapped to two lines moves the next row
        // down by 34 points.
        rowTop -= 17.0f * static_cast<float>(height);
    }
    return rowTop;
}

float ReportPage::footnote(float tableBottom)
{
    // Without a footnote the table's bottom is passed on unchanged, and the screenshot's caption
    // moves up into the free space.
    if (!data_.internalHardware)
        return tableBottom;
    HPDF_Page_SetFontAndSize(page_, regular_, 10);
    const std::vector<std::string> lines = wrap(localize("SITE_EVALUATION_FOOTNOTE"), w_ - 144);
    HPDF_Page_BeginText(page_);
    for (size_t i = 0; i < lines.size(); ++i)
        text(regular_, 10, 72, tableBottom - 2 - 10 - 14.0f * static_cast<float>(i), lines[i]);
    HPDF_Page_EndText(page_);
    return tableBottom - 2 - 12.0f * static_cast<float>(lines.size());
}

bool ReportPage::screenshot(float textBottom, float bottomFloor)
{
    HPDF_Page_BeginText(page_);
    text(regular_, 12, 72, textBottom - 29, localize("SITE_EVALUATION_SCREENSHOT"));
    HPDF_Page_EndText(page_);
    HPDF_Image image = HPDF_LoadPngImageFromFile(doc_.get(), files_.screenshot.c_str());
    if (failed() || !image)
        return false;
    const float sw = static_cast<float>(HPDF_Image_GetWidth(image));
    const float sh = static_cast<float>(HPDF_Image_GetHeight(image));
    if (sw <= 0 || sh <= 0)
        return false;
    // The image starts 8 points below the caption's baseline.
    const float top = textBottom - 37;
    // The image is fitted to the width first, then to the height left, and is never enlarged. A
    // 1920 by 1080 picture gets 468 / 1920 = 0.244 and would be 263 high; with room for just 200
    // the scale drops to 0.185 and the width to about 356.
    float scale = sw > w_ - 144 ? (w_ - 144) / sw : 1.0f;
    if (scale * sh > top - bottomFloor)
        scale = (top - bottomFloor) / sh;
    // When the texts above already reach the floor there is no room left, and the whole report
    // fails rather than drawing an image of no or negative size.
    if (scale <= 0)
        return false;
    HPDF_Page_DrawImage(page_, image, (w_ - sw * scale) / 2, top - sh * scale, sw * scale, sh * scale);
    return !failed();
}

std::vector<std::string> ReportPage::footerLines()
{
    // Must be the font and size that footer() prints with, or the wrapped lines would not fit.
    HPDF_Page_SetFontAndSize(page_, regular_, 11);
    std::vector<std::string> lines;
    for (const std::string& each : siteReportFooter(data_)) {
        const std::vector<std::string> wrapped = wrap(each, w_ - 144);
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    return lines;
}

void ReportPage::footer(const std::vector<std::string>& lines)
{
    HPDF_Page_SetGrayFill(page_, 0);
    HPDF_Page_BeginText(page_);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are counted up from the lowest one. Of three, the first sits at 41 + 14 * 2 = 69
        // and the last at 41.
        const float above = static_cast<float>(lines.size() - 1 - i);
        text(regular_, 11, 72, siteReportFooterBaseline + siteReportFooterStep * above, lines[i]);
    }
    HPDF_Page_EndText(page_);
}

bool ReportPage::saveToMemory(std::vector<unsigned char>& bytes)
{
    if (HPDF_SaveToStream(doc_.get()) != HPDF_OK || failed())
        return false;
    bytes.resize(HPDF_GetStreamSize(doc_.get()));
    HPDF_ResetStream(doc_.get());
    size_t done = 0;
    while (done < bytes.size()) {
        // n goes in as the space left and comes back as the bytes read.
        HPDF_UINT32 n = static_cast<HPDF_UINT32>(bytes.size() - done);
        const HPDF_STATUS status = HPDF_ReadFromStream(doc_.get(), bytes.data() + done, &n);
        done += n;
        // The end-of-stream status is no failure here. Reading nothing ends the loop so that it
        // cannot spin, and the size comparison below then decides.
        if (n == 0 || (status != HPDF_OK && status != HPDF_STREAM_EOF))
            break;
    }
    return done == bytes.size() && !bytes.empty();
}

bool ReportPage::compose(std::vector<unsigned char>& bytes)
{
    doc_.reset(HPDF_New(recordPdfError, &error_));
    if (!doc_)
        return false;
    HPDF_SetCompressionMode(doc_.get(), HPDF_COMP_ALL);
    HPDF_SetPageMode(doc_.get(), HPDF_PAGE_MODE_USE_OUTLINE);
    if (!loadFonts())
        return false;
    page_ = HPDF_AddPage(doc_.get());
    if (failed() || !page_)
        return false;
    HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
    w_ = HPDF_Page_GetWidth(page_);
    h_ = HPDF_Page_GetHeight(page_);
    logoTop_ = h_ - 61.2f;
    border();
    if (!logo())
        return false;
    title();
    gradeLetter();
    // ssidLines draws first and returns where it ended; the first row starts 18 points lower.
    const float tableBottom = table(ssidLines() - 18);
    const std::vector<std::string> footerText = footerLines();
    // footnote draws the footnote while the arguments are evaluated. The floor depends only on the
    // line count, so the order of the two does not matter.
    if (!screenshot(footnote(tableBottom), siteReportScreenshotFloor(footerText.size())))
        return false;
    footer(footerText);
    return !failed() && saveToMemory(bytes);
}

} // namespace

bool writeSiteReportPdf(const SiteEvaluationData& data, const SiteReportFiles& files, const std::string& path)
{
    if (path.empty()) {
        // No system call has failed yet, so the reason is set by hand.
        errno = ENOENT;
        return false;
    }
    std::vector<unsigned char> bytes;
    bool composed = false;
    {
        // The inner scope frees the libHaru document before the file is written; only the bytes
        // are kept.
        ReportPage page(data, files);
        composed = page.compose(bytes);
    }
    if (!composed) {
        kite::logError("The site report %s could not be composed", path.c_str());
        // A page that could not be made has no reason of the system's.
        errno = 0;
        return false;
    }
    // Written whole under a temporary name for its owner only, then given
    // its name without replacing anything there.
    if (!kite::writeNewFile(path, bytes.data(), bytes.size())) {
        kite::logError("The site report %s could not be written: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}
