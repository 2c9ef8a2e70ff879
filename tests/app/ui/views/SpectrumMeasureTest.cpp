/*
 * Checks the read-out for the selected network, from the text helpers up to the layer.
 * spectrumGrade(), bssidText() and displayableSsid() supply pieces of text; spectrumMeasureTexts()
 * joins them with figures from the AppState; the layer puts the result into its labels on each
 * draw. The fixture owns the state and selects one network, and tests change that state between
 * calls. Nothing is pushed to the layer, so a change shows only after the next draw().
 */
#include "ViewResources.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "base/StringUtils.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"
#include "ui/views/common/SsidText.h"
#include "ui/views/spectrum/SpectrumMeasureLayer.h"
#include "ui/views/spectrum/SpectrumMeasureTexts.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace kite::test {
namespace {

// Passed in as the plain text colour, which the grade takes when there is no letter to show.
constexpr Color4B grey{192, 192, 192, 255};
constexpr Color4B green{0, 255, 0, 255};
constexpr Color4B yellow{255, 255, 0, 255};
constexpr Color4B red{255, 0, 0, 255};

TEST(SpectrumGradeTest, ThresholdsGiveTheLetterAndItsColour)
{
    struct Case {
        float percent;
        const char* key;
        Color4B colour;
    };
    // Each limit belongs to the better grade: 80 is a B, and so is 89.99. NaN fails every
    // comparison with a limit, so it falls through to F.
    for (const Case& c :
         {Case{90.0f, "SSID_GRADE_A", green}, Case{89.99f, "SSID_GRADE_B", green}, Case{80.0f, "SSID_GRADE_B", green},
          Case{70.0f, "SSID_GRADE_C", yellow}, Case{60.0f, "SSID_GRADE_D", red}, Case{59.99f, "SSID_GRADE_F", red},
          Case{std::nanf(""), "SSID_GRADE_F", red}}) {
        const SpectrumGrade grade = spectrumGrade(c.percent);
        EXPECT_STREQ(grade.key, c.key) << c.percent;
        EXPECT_EQ(grade.colour, c.colour) << c.percent;
    }
}

TEST(SsidTextTest, BssidBytesTakeTwoLowerCaseDigits)
{
    EXPECT_EQ(bssidText({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "00:1a:2b:3c:4d:5e");
    // Values below 0x10 keep their leading zero, so the text always has 17 characters.
    EXPECT_EQ(bssidText({0x0a, 0xff, 0, 1, 0x10, 0x0f}), "0a:ff:00:01:10:0f");
}

TEST(SsidTextTest, ArbitraryBytesBecomeTextALabelTakes)
{
    const uint8_t kept[] = {'C', 'a', 'f', 0xC3, 0xA9};
    EXPECT_EQ(displayableSsid(kept, sizeof kept), "Caf\xC3\xA9");
    // A lone continuation byte, a cut-short sequence, a NUL and a C1 control.
    const uint8_t odd[] = {'a', 0x80, 'b', 0xE2, 0x82, 0x00, 0xC2, 0x85, 0xFF};
    const std::string text = displayableSsid(odd, sizeof odd);
    // Every rejected byte gets a replacement character of its own, which makes six after the b.
    // The pair C2 85 is valid UTF-8 but encodes a control character, so both of its bytes are
    // replaced. The literal is split before the b because \xBDb would be read as one longer hex
    // escape.
    EXPECT_EQ(text, "a\xEF\xBF\xBD"
                    "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // The strict conversion to UTF-32 stands in for what a label does with its text: bytes that
    // are not UTF-8 would make it fail.
    std::u32string utf32;
    EXPECT_TRUE(StringUtils::UTF8ToUTF32(text, utf32));
    EXPECT_EQ(displayableSsid(odd, 0), "");
}

// The texts and the layer over a state of their own with one selected
// network, "Office" at 00:1a:2b:3c:4d:5e.
class SpectrumMeasureTest : public ViewLayerStage {
protected:
    SpectrumMeasureTest()
    {
        state->displayClass = 3;
        select("Office", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
        state->bandNoiseFloorDbm = -95.0f;
    }
    // Copies the name without a terminator, so ssidLength alone says where it ends. The name has
    // to fit into the target's array.
    void select(const char* ssid, std::array<uint8_t, 6> bssid)
    {
        SiteEvaluationTarget& target = state->siteEvaluationTarget;
        target.selector = 0;
        target.bssid = bssid;
        target.ssidLength = static_cast<uint8_t>(std::strlen(ssid));
        std::memcpy(target.ssid.data(), ssid, target.ssidLength);
    }
    AccessPoint& addAccessPoint(int32_t band, float level)
    {
        // The state owns its list.
        auto* ap = new AccessPoint();
        // The entry takes the selected BSSID, which ties it to the selection. select() must
        // therefore run first, as it does in the constructor.
        ap->bssid = state->siteEvaluationTarget.bssid;
        ap->ssidLength = 6;
        std::memcpy(ap->ssid.data(), "Office", 6);
        ap->band = band;
        ap->levelDbm = level;
        ap->channelNoiseDbm = -80.0f;
        ap->analyzed = true;
        ap->grade = 75.0f;
        state->accessPoints.push_back(ap);
        return *ap;
    }
    SpectrumMeasureTexts texts() const { return spectrumMeasureTexts(*state, grey); }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
};

TEST_F(SpectrumMeasureTest, AMeasuredNetworkShowsItsNameGradeAndFigures)
{
    addAccessPoint(AccessPoint::Band24Ghz, -67.5f);
    const SpectrumMeasureTexts t = texts();
    EXPECT_EQ(t.network, "Office  [00:1a:2b:3c:4d:5e]");
    EXPECT_EQ(t.gradeCaption, "Grade: ");
    EXPECT_EQ(t.grade, "C");
    EXPECT_EQ(t.gradeColour, yellow);
    EXPECT_EQ(t.level, "  RSSI: -67.50dBm");
    // Both ratios are differences in dB from the level of -67.5: against the band's floor of -95
    // they give 27.5, and against the channel's noise of -80 they give 12.5.
    EXPECT_EQ(t.snr, "SNR: 27.50dBm  SINR: 12.50dBm");
}

TEST_F(SpectrumMeasureTest, FiguresNeedTheShownBandAndMeasuredFloors)
{
    // The network is on a band other than the one shown, so its grade and ratios are withheld,
    // while its name and level do not depend on the band.
    AccessPoint& ap = addAccessPoint(AccessPoint::Band5Ghz, -60.0f);
    SpectrumMeasureTexts t = texts();
    EXPECT_EQ(t.level, "  RSSI: -60.00dBm") << "name and level still shown";
    EXPECT_EQ(t.grade, "--");
    EXPECT_EQ(t.gradeColour, grey);
    EXPECT_EQ(t.snr, "SNR: --  SINR: --");

    ap.band = AccessPoint::Band6Ghz;
    // Each figure needs only its own floor. The SNR still uses -95 and gives 35, while the SINR
    // loses its noise value and turns into dashes.
    ap.channelNoiseDbm = std::nanf("");
    t = texts();
    EXPECT_EQ(t.grade, "C") << "a 6 GHz network fits every band";
    EXPECT_EQ(t.snr, "SNR: 35.00dBm  SINR: --");

    // An analyzed network with a NaN grade gets an F. Dashes are kept for a network that has not
    // been analyzed, whatever its grade holds.
    ap.grade = std::nanf("");
    EXPECT_EQ(texts().grade, "F");
    ap.analyzed = false;
    EXPECT_EQ(texts().grade, "--");
}

TEST_F(SpectrumMeasureTest, AnUnlistedOrMissingSelection)
{
    // No access point was added, so the name comes from the selection itself and there is no level
    // to report.
    SpectrumMeasureTexts t = texts();
    EXPECT_EQ(t.network, "Office  [00:1a:2b:3c:4d:5e]") << "the stored name";
    EXPECT_EQ(t.level, "  RSSI: --");

    // An emptied target means that nothing is selected. The prompt then appears only if the
    // hardware can scan and no channel guide selection is active.
    state->siteEvaluationTarget = {};
    state->hardware.ssid2p4GHz = 1;
    t = texts();
    EXPECT_EQ(t.network, "No network selected");
    EXPECT_EQ(t.grade, "");
    EXPECT_EQ(t.snr, "");
    state->channelGuideSelectionActive = true;
    EXPECT_EQ(texts().network, "");
    // Cleared again so that the product number is the only reason left for the empty text.
    state->channelGuideSelectionActive = false;
    state->hardware.product = 12;
    EXPECT_EQ(texts().network, "");
    // The Sondu, which cannot scan Wi-Fi, never has a network to choose.
    state->hardware.product = 6;
    state->hardware.ssid2p4GHz = 0;
    EXPECT_EQ(texts().network, "");
}

TEST_F(SpectrumMeasureTest, TheBlockHangsFromTheTopRightCornerOnItsBox)
{
    SpectrumMeasureLayer* layer = SpectrumMeasureLayer::create(*state);
    ASSERT_NE(layer, nullptr);
    stage.scene->addChild(layer);
    layer->setContentSize(Size(600, 300));
    layer->draw(&renderer, Mat4::IDENTITY, 0);

    Label* network = layer->networkLabel();
    EXPECT_EQ(network->getString(), "Office  [00:1a:2b:3c:4d:5e]");
    // The label is anchored at its top right corner, so longer texts grow to the left. The box
    // reaches 4 points past the text on the right and 2 above it, which gives 536 and 288.
    EXPECT_EQ(network->getPosition(), Vec2(532, 286));
    EXPECT_EQ(network->getAnchorPoint(), Vec2(1, 1));
    EXPECT_EQ(network->getHorizontalAlignment(), TextHAlignment::RIGHT);
    ASSERT_NE(layer->background(), nullptr);
    const Rect box = layer->background()->getBoundingBox();
    EXPECT_FLOAT_EQ(box.getMaxX(), 536);
    EXPECT_FLOAT_EQ(box.getMaxY(), 288);
    EXPECT_EQ(layer->background()->getLocalZOrder(), -1);
    EXPECT_EQ(network->getOpacity(), 255);

    // Showing 6 GHz hides the read-out: the box is gone and its pointer null, while the labels
    // stay and only turn transparent.
    state->spectrumSettings.band = SpectrumBand::Ghz6;
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(layer->background(), nullptr);
    for (Label* label : {layer->networkLabel(), layer->gradeCaptionLabel(), layer->gradeLabel(), layer->levelLabel(),
                         layer->snrLabel()})
        EXPECT_EQ(label->getOpacity(), 0);
    EXPECT_EQ(network->getString(), "Office  [00:1a:2b:3c:4d:5e]") << "texts kept while hidden";

    // The band goes back to one that allows the read-out, so the setting alone hides it here and
    // brings it back below.
    state->spectrumSettings.band = SpectrumBand::Ghz5;
    state->spectrumSettings.ssidInfoShown = 0;
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(layer->background(), nullptr);
    state->spectrumSettings.ssidInfoShown = 1;
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_NE(layer->background(), nullptr);
}

TEST_F(SpectrumMeasureTest, AReadOutWithoutTextDrawsNoBox)
{
    // The Sondu cannot scan: no network, no line to show.
    state->siteEvaluationTarget = {};
    state->hardware.product = 6;
    state->hardware.ssid2p4GHz = 0;
    SpectrumMeasureLayer* layer = SpectrumMeasureLayer::create(*state);
    ASSERT_NE(layer, nullptr);
    stage.scene->addChild(layer);
    layer->setContentSize(Size(600, 300));
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(layer->background(), nullptr) << "an empty box in the corner";

    // A model that scans asks for a network, on its box.
    state->hardware.ssid2p4GHz = 1;
    state->hardware.product = 2;
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(layer->networkLabel()->getString(), "No network selected");
    EXPECT_NE(layer->background(), nullptr);
    EXPECT_EQ(layer->networkLabel()->getOpacity(), 255);

    // And the box goes when the line does.
    state->channelGuideSelectionActive = true;
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(layer->background(), nullptr);
}

TEST_F(SpectrumMeasureTest, AnSsidOfAnyBytesReachesTheLabel)
{
    const uint8_t bytes[] = {0xFF, 'N', 0x00, 0xC3};
    SiteEvaluationTarget& target = state->siteEvaluationTarget;
    // The length counts all four bytes, with the NUL among them. Of these only the N is kept.
    target.ssidLength = sizeof bytes;
    std::memcpy(target.ssid.data(), bytes, sizeof bytes);
    SpectrumMeasureLayer* layer = SpectrumMeasureLayer::create(*state);
    ASSERT_NE(layer, nullptr);
    stage.scene->addChild(layer);
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    const std::string shown = layer->networkLabel()->getString();
    EXPECT_EQ(shown, "\xEF\xBF\xBDN\xEF\xBF\xBD\xEF\xBF\xBD  [00:1a:2b:3c:4d:5e]");
    // Four characters for the name, two spaces and 19 for the bracketed address make 25. The count
    // would be different if the label had refused the text or cut it at the NUL.
    EXPECT_EQ(layer->networkLabel()->getUTF32String().size(), 25u) << "the label took the text";
}

} // namespace
} // namespace kite::test
