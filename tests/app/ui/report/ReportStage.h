#pragma once

// The report tests' files: the build's resources on the search path (the
// fonts, the logo and the English texts) and a scratch folder for the
// screenshot and the reports.

#include "../../../support/EnglishTexts.h"
#include "../../../support/KeptSearchPaths.h"
#include "../../../support/TempFolder.h"

#include "platform/FileUtils.h"
#include "ui/report/SiteEvaluationData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace report_test {

class ReportFiles : public ::testing::Test {
protected:
    ReportFiles()
    {
        files->addSearchPath(std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd");
        files->addSearchPath(SCOUT_RESOURCE_ROOT);
        kite::test::loadEnglishTexts();
    }

    // A report of a graded 5 GHz network, its screenshot in the folder.
    SiteEvaluationData gradedReport() const
    {
        SiteEvaluationData data;
        data.reportPath = folder / "Acme_Office_5GHz_20261216_101500.pdf";
        data.screenshotPath = folder / "__TMP.png";
        data.displayFileName = " Acme_Office_5GHz_20261216_101500.pdf";
        data.created = "12/16/2026 10:15:00 AM";
        data.accountName = "Acme";
        data.accountAddress = "1 Harbour Road";
        data.bssid = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
        data.networkFound = 1;
        data.ssid = "Office";
        data.level = -60.0f;
        data.snr = 35.0f;
        data.sinr = 20.0f;
        data.gradePercentage = 92.0f;
        data.analysed = 1;
        data.channel = 40;
        data.band = SiteEvaluationData::band5GHz;
        data.centreFrequencyMHz = 5200.0f;
        data.coChannelNetworks = 2;
        data.adjacentNetworks = 1;
        data.maximumDataRate = 866'700;
        return data;
    }

    kite::test::KeptSearchPaths keptPaths;
    kite::test::TempFolder folder;
    kite::FileUtils* files = kite::FileUtils::getInstance();
};

} // namespace report_test
