#pragma once

#include "ui/report/SiteEvaluationData.h"

#include <string>

// The files the report page is made of, as full paths.
struct SiteReportFiles {
    std::string regularFont; // TrueType, every text but the title
    std::string boldFont;    // TrueType, the title
    std::string logo;        // PNG, top left, one pixel a point
    std::string screenshot;  // PNG of the window, scaled into the page
};

// Writes the site report of data as one US Letter page of PDF to path: the
// logo and title, the grade letter, the network line, the figures table,
// for a simulated report its footnote, the screenshot and the footer. The
// two fonts are embedded; the footer's texts wrap inside the border. The
// file is created new and readable by its owner only: an existing one is
// refused and left as it was. False when anything fails (an empty path, a
// font, image or folder that cannot be read or written), with errno set to
// the system's reason for a file that could not be written and 0 for a
// page that could not be composed; then no file is left behind.
bool writeSiteReportPdf(const SiteEvaluationData& data, const SiteReportFiles& files, const std::string& path);
