/*
 * Checks the figures, names and dates that go into a site report. The fixture holds a list of
 * networks and a chosen target: add() fills the list, choose() points the target at a BSSID, and
 * figures() passes both to fillSiteEvaluationFigures() with a noise reading and a band. The
 * expected counts follow from the frequency span of each channel, which the tests note beside the
 * networks. The naming tests need no fixture: they pass plain strings and a fixed std::tm, and the
 * last one works on real files in a temporary folder.
 */
#include "ui/scene/site/SiteEvaluation.h"
#include "platform/FileUtils.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A small list of networks the tests choose from; the list owns them.
class SiteEvaluationTest : public ::testing::Test {
protected:
    // The list holds raw pointers, so whatever is still in it at the end is freed here. A test
    // that empties the list earlier has to delete the entries itself.
    ~SiteEvaluationTest() override
    {
        for (AccessPoint* ap : list)
            delete ap;
    }

    // The id becomes the last byte of the BSSID, which is how choose() with the same id finds this
    // network. The returned reference stays good after later calls, because the list stores
    // pointers and its growth does not move the networks.
    AccessPoint& add(uint8_t id, int32_t band, uint16_t channel, int32_t width = 20, int32_t secondary = 0)
    {
        auto* ap = new AccessPoint();
        ap->bssid = {0x02, 0, 0, 0, 0, id};
        ap->band = band;
        ap->channel = channel;
        ap->widthMhz = width;
        ap->secondaryChannel = secondary;
        ap->levelDbm = -50.0f;
        list.push_back(ap);
        return *ap;
    }

    // Selector 0 marks the target as a real choice, unlike the default of 255. The stored name has
    // to fit target.ssid, since the copy takes its length from the string alone.
    void choose(uint8_t id, const std::string& storedSsid)
    {
        target.selector = 0;
        target.bssid = {0x02, 0, 0, 0, 0, id};
        target.ssidLength = static_cast<uint8_t>(storedSsid.size());
        std::copy(storedSsid.begin(), storedSsid.end(), target.ssid.begin());
    }

    SiteEvaluationData figures(SpectrumBand band, float noise = -95.0f) const
    {
        SiteEvaluationData data;
        fillSiteEvaluationFigures({list, target, noise, band}, data);
        return data;
    }

    std::vector<AccessPoint*> list;
    SiteEvaluationTarget target;
};

TEST_F(SiteEvaluationTest, FiguresOfTheChosenNetworkAndItsNeighbours)
{
    AccessPoint& chosen = add(1, AccessPoint::Band5Ghz, 40); // 5190-5210 MHz
    chosen.ssid[0] = 'O';
    chosen.ssid[1] = 'k';
    chosen.ssidLength = 2;
    chosen.levelDbm = -60.0f;
    chosen.channelNoiseDbm = -80.0f;
    chosen.grade = 72.5f;
    chosen.analyzed = true;
    chosen.maxDataRateKbps = 866'700;
    add(2, AccessPoint::Band5Ghz, 36);                                  // touches below: neither
    add(3, AccessPoint::Band5Ghz, 44);                                  // touches above: neither
    add(4, AccessPoint::Band5Ghz, 40);                                  // the same span: co-channel
    add(5, AccessPoint::Band5Ghz, 36, 40, AccessPoint::SecondaryAbove); // covers it: co-channel
    add(6, AccessPoint::Band24Ghz, 6);                                  // far away
    add(7, AccessPoint::Band6Ghz, 0);                                   // no valid channel
    // The stored name differs from the "Ok" the network itself carries, so the check on data.ssid
    // shows that the heard name wins.
    choose(1, "stored");

    const SiteEvaluationData data = figures(SpectrumBand::Ghz5);
    EXPECT_EQ(data.networkFound, 1);
    EXPECT_EQ(data.ssid, "Ok");
    EXPECT_FLOAT_EQ(data.level, -60.0f);
    // The two ratios use different noise values: SNR takes the reading passed to figures(), -60 -
    // (-95) = 35, and SINR takes the network's own channelNoiseDbm, -60 - (-80) = 20.
    EXPECT_FLOAT_EQ(data.snr, 35.0f);
    EXPECT_FLOAT_EQ(data.sinr, 20.0f);
    EXPECT_FLOAT_EQ(data.gradePercentage, 72.5f);
    EXPECT_EQ(data.analysed, 1);
    EXPECT_EQ(data.channel, 40);
    EXPECT_FLOAT_EQ(data.centreFrequencyMHz, 5200.0f);
    // Networks 4 and 5 make the two. The chosen network has the same span as well but does not
    // count itself.
    EXPECT_EQ(data.coChannelNetworks, 2);
    EXPECT_EQ(data.adjacentNetworks, 0);
    EXPECT_EQ(data.maximumDataRate, 866'700);
    EXPECT_EQ(data.band, SiteEvaluationData::band5GHz);

    // No noise reading yet: no SNR, the SINR still.
    const SiteEvaluationData noNoise = figures(SpectrumBand::Ghz5, NAN);
    // NaN equals nothing, itself included, so an equality check could not test for it.
    EXPECT_TRUE(std::isnan(noNoise.snr));
    EXPECT_FLOAT_EQ(noNoise.sinr, 20.0f);
}

TEST_F(SiteEvaluationTest, PartlyOverlappingNetworksAreAdjacent)
{
    add(1, AccessPoint::Band24Ghz, 6);  // 2427-2447
    // Covers only 2427-2437 of the chosen span, so it shares part of it without containing it.
    // That makes it adjacent rather than co-channel.
    add(2, AccessPoint::Band24Ghz, 4);  // 2417-2437: adjacent
    add(3, AccessPoint::Band24Ghz, 1);  // 2402-2422: apart
    add(4, AccessPoint::Band24Ghz, 11); // 2452-2472: apart
    choose(1, "");
    const SiteEvaluationData data = figures(SpectrumBand::Ghz2p4);
    EXPECT_EQ(data.coChannelNetworks, 0);
    EXPECT_EQ(data.adjacentNetworks, 1);
}

TEST_F(SiteEvaluationTest, ANetworkOnAnotherBandKeepsOnlyItsNameAndLevel)
{
    AccessPoint& chosen = add(1, AccessPoint::Band5Ghz, 40);
    chosen.ssid[0] = 'X';
    chosen.ssidLength = 1;
    chosen.levelDbm = -42.0f;
    // Shares the chosen network's channel and would count as one co-channel neighbour on 5 GHz.
    // The expected -1 therefore means "not worked out", which differs from a count of 0.
    add(2, AccessPoint::Band5Ghz, 40);
    choose(1, "stored");
    const SiteEvaluationData data = figures(SpectrumBand::Ghz2p4);
    EXPECT_EQ(data.networkFound, 1);
    EXPECT_EQ(data.ssid, "X");
    EXPECT_FLOAT_EQ(data.level, -42.0f);
    EXPECT_EQ(data.channel, -1);
    EXPECT_EQ(data.coChannelNetworks, -1);
    EXPECT_EQ(data.adjacentNetworks, -1);
    EXPECT_EQ(data.maximumDataRate, 0);
    EXPECT_TRUE(std::isnan(data.snr));
}

TEST_F(SiteEvaluationTest, ANetworkNotHeardKeepsItsStoredNameAndNoFigures)
{
    add(2, AccessPoint::Band24Ghz, 6);
    choose(1, "Gone\n");
    const SiteEvaluationData data = figures(SpectrumBand::Ghz2p4);
    EXPECT_EQ(data.networkFound, 0);
    EXPECT_EQ(data.ssid, "Gone\xEF\xBF\xBD"); // a control byte is never shown
    EXPECT_TRUE(std::isnan(data.level));
    EXPECT_EQ(data.channel, -1);
    EXPECT_EQ(data.maximumDataRate, 0);
    EXPECT_FLOAT_EQ(data.centreFrequencyMHz, 0);

    // No choice at all (255) finds nothing, not even a zero BSSID.
    add(0, AccessPoint::Band24Ghz, 6).bssid = {};
    // Puts the whole target back to its default, since choose() had set the selector to 0. The
    // network just added has an all-zero BSSID, so only the selector keeps it from matching.
    target = SiteEvaluationTarget{};
    EXPECT_EQ(figures(SpectrumBand::Ghz2p4).networkFound, 0);
}

TEST_F(SiteEvaluationTest, BandSuffixAndNameOfTheReport)
{
    struct Case {
        int32_t band;
        bool heard;
        std::string suffix;
    };
    // The request names the 2.4 GHz band in every case, so "_5GHz" and "_6GHz" can only come from
    // the network that was heard. In the last case the 5 GHz network has id 9 while 1 is chosen,
    // so its band must not reach the suffix.
    for (const Case& c : {Case{AccessPoint::Band24Ghz, true, "_2p4GHz"}, Case{AccessPoint::Band5Ghz, true, "_5GHz"},
                          Case{AccessPoint::Band6Ghz, true, "_6GHz"}, Case{AccessPoint::Band5Ghz, false, "_2p4GHz"}}) {
        for (AccessPoint* ap : list)
            delete ap;
        // The pointers were just deleted. Left in the list, they would be read by the next call
        // and deleted again by the destructor.
        list.clear();
        AccessPoint& ap = add(c.heard ? 1 : 9, c.band, 1);
        ap.ssid[0] = 'H';
        ap.ssidLength = 1;
        choose(1, "S");
        const SiteEvaluationNetworkName name = siteEvaluationNetworkName({list, target, NAN, SpectrumBand::Ghz2p4});
        EXPECT_EQ(name.bandSuffix, c.suffix) << c.band;
        EXPECT_EQ(name.ssid, c.heard ? "H" : "S");
    }
}

TEST(SiteEvaluationNamingTest, StampCreatedTextAndFileName)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 124 and 2 stand for March 2024.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    EXPECT_EQ(siteEvaluationStamp(t), "20240305_140709");
    EXPECT_EQ(siteEvaluationCreatedText(t), "3/5/2024 2:07:09 PM");
    // The band suffix brings its own leading underscore, so the join must not add a second one
    // before it.
    EXPECT_EQ(siteEvaluationFileName("Clinic", "Office", "_2p4GHz", siteEvaluationStamp(t)),
              "Clinic_Office_2p4GHz_20240305_140709.pdf");
    t.tm_hour = 0;
    EXPECT_EQ(siteEvaluationCreatedText(t), "3/5/2024 12:07:09 AM");
    t.tm_hour = 12;
    EXPECT_EQ(siteEvaluationCreatedText(t), "3/5/2024 12:07:09 PM");

    EXPECT_EQ(siteEvaluationFileName("", "", "_2p4GHz", "S"), "Name_[HIDDEN]_2p4GHz_S.pdf");
}

TEST(SiteEvaluationNamingTest, OutsideTextNeverLeavesTheReportFolder)
{
    struct Case {
        std::string account, ssid, expected;
    };
    for (const Case& c : {
             // The leading dot and both slashes turn into underscores. The inner ".." may stay,
             // because without a slash beside it it no longer names a parent folder.
             Case{"../../etc", "x", "_._.._etc_x_5GHz_S.pdf"},
             Case{"a/b\\c", "..", "a_b_c__._5GHz_S.pdf"},
             Case{".hidden", "we:ir*d?\"<>|", "_hidden_we_ir_d______5GHz_S.pdf"},
             Case{"Café", "\x01\xff", "Café_\xEF\xBF\xBD\xEF\xBF\xBD_5GHz_S.pdf"},
             Case{std::string(300, 'a'), "s", std::string(48, 'a') + "_s_5GHz_S.pdf"},
         }) {
        const std::string name = siteEvaluationFileName(c.account, c.ssid, "_5GHz", "S");
        EXPECT_EQ(name, c.expected) << c.account;
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
}

TEST(SiteEvaluationNamingTest, AnExistingReportIsNeverOverwritten)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char folderTemplate[] = "/tmp/scout-report-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    // File names are appended directly to the folder, so it must end in a slash.
    const std::string folder = std::string(folderTemplate) + "/";
    EXPECT_EQ(freeReportFileName(folder, "r.pdf"), "r.pdf");
    std::ofstream(folder + "r.pdf") << "first";
    EXPECT_EQ(freeReportFileName(folder, "r.pdf"), "r-2.pdf");
    std::ofstream(folder + "r-2.pdf") << "second";
    EXPECT_EQ(freeReportFileName(folder, "r.pdf"), "r-3.pdf");
    // The search ends: with every numbered name taken there is none.
    for (int n = 3; n <= maxReportNameSuffix; ++n)
        std::ofstream(folder + "r-" + std::to_string(n) + ".pdf") << n;
    // r.pdf and every suffix from 2 to maxReportNameSuffix now exist, so the caller gets no name
    // rather than one already in use.
    EXPECT_EQ(freeReportFileName(folder, "r.pdf"), std::nullopt);
    kite::FileUtils::getInstance()->removeDirectory(folder);
}

} // namespace
