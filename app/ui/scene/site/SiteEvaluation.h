#pragma once

#include "records/SpectrumBand.h"
#include "ui/report/SiteEvaluationData.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

struct AccessPoint;
struct SiteEvaluationTarget;

// What the site evaluation reads of the state: the list heard, the network
// chosen for the report, the band's noise level and the band shown.
struct SiteEvaluationInputs {
    const std::vector<AccessPoint*>& accessPoints;
    const SiteEvaluationTarget& target;
    float noiseLevelDbm;
    SpectrumBand band;
};

// Fills the network's figures of the report: found or not, SSID, level,
// SNR and SINR, grade, channel, centre frequency, and how many other
// networks share (co-channel) or partly overlap (adjacent) its span. A
// network heard on another band than the one shown keeps only its name
// and level. The caller holds the access-point lock.
void fillSiteEvaluationFigures(const SiteEvaluationInputs& inputs, SiteEvaluationData& data);

// The network's SSID as the report shows it: the one heard when it is in
// the list, else the one stored with the choice; and the file name's band
// suffix ("_2p4GHz", "_5GHz" or "_6GHz").
struct SiteEvaluationNetworkName {
    std::string ssid;
    std::string bandSuffix;
};
SiteEvaluationNetworkName siteEvaluationNetworkName(const SiteEvaluationInputs& inputs);

// "20240305_140709" for 5 March 2024 14:07:09.
std::string siteEvaluationStamp(const std::tm& local);
// "3/5/2024 2:07:09 PM"; midnight and noon are 12 AM and 12 PM.
std::string siteEvaluationCreatedText(const std::tm& local);

// The report's file name: account (or "Name"), SSID (or "[HIDDEN]"), band
// suffix and stamp, joined by "_", with ".pdf". The account and the SSID
// come from the user and from the air, so each is cut to a sane length and
// every character a path or a shell would read specially becomes "_": the
// name never leaves its folder.
std::string siteEvaluationFileName(const std::string& account, const std::string& ssid, const std::string& bandSuffix,
                                   const std::string& stamp);

// The file name itself when the folder holds no such file, else the first
// of "stem-2.pdf", "stem-3.pdf", ... up to maxReportNameSuffix that is free,
// so an earlier report is never overwritten; none when all are taken.
inline constexpr int maxReportNameSuffix = 999;
std::optional<std::string> freeReportFileName(const std::string& folder, const std::string& fileName);
