/*
 * Turns the chosen network and the access-point list into display strings and a grade colour.
 * Figures start as NaN and the grade as dashes; the lookup then fills in what the list and the
 * shown band allow, and formatting comes last, so a missing figure needs no branch of its own.
 * Nothing is kept between calls.
 */
#include "ui/views/spectrum/SpectrumMeasureTexts.h"

#include "radio/AccessPoint.h"
#include "records/Format.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/views/common/SsidText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr kite::Color4B gradeGreen{0, 255, 0, 255};
constexpr kite::Color4B gradeYellow{255, 255, 0, 255};
constexpr kite::Color4B gradeRed{255, 0, 0, 255};

struct GradeStep {
    float lowest;
    SpectrumGrade grade;
};
// Must stay in falling order, because the first bound reached decides. 85 misses 90 but reaches 80
// and gives B; 59.9 reaches none and falls through to the failing grade.
constexpr std::array<GradeStep, 4> gradeSteps{{
    {90.0f, {"SSID_GRADE_A", gradeGreen}},
    {80.0f, {"SSID_GRADE_B", gradeGreen}},
    {70.0f, {"SSID_GRADE_C", gradeYellow}},
    {60.0f, {"SSID_GRADE_D", gradeRed}},
}};
constexpr SpectrumGrade failing{"SSID_GRADE_F", gradeRed};

// A 2.4 or 5 GHz access point is measured only over its own spectrum.
bool fitsShownBand(const AccessPoint& ap, SpectrumBand band)
{
    if (ap.band == AccessPoint::Band24Ghz)
        return band == SpectrumBand::Ghz2p4;
    if (ap.band == AccessPoint::Band5Ghz)
        return band == SpectrumBand::Ghz5;
    // Access points on any other band pass under either spectrum.
    return true;
}

} // namespace

SpectrumGrade spectrumGrade(float percent)
{
    for (const GradeStep& step : gradeSteps)
        if (percent >= step.lowest)
            return step.grade;
    return failing;
}

std::string measureFigureText(float dbm) { return std::isnan(dbm) ? "--" : formatFixed(2, dbm) + "dBm"; }

SpectrumMeasureTexts spectrumMeasureTexts(const AppState& state, const kite::Color4B& textColour)
{
    const SiteEvaluationTarget& target = state.siteEvaluationTarget;
    SpectrumMeasureTexts texts;
    // With no network chosen the other texts stay empty. If the prompt is withheld too, all five
    // are empty, which the layer takes as its cue to hide.
    if (!target.isChosen()) {
        // Only a model that scans can have a network chosen: on one that
        // cannot, the line would ask for what is never there.
        if (state.hardware.reportsAccessPoints() && state.hardware.product != 12 && !state.channelGuideSelectionActive)
            texts.network = localize("SPECTRUM_SSID_MEASURE_NO_SSID_SELECTED");
        texts.gradeColour = textColour;
        return texts;
    }

    const float nan = std::nanf("");
    // The stored name serves while the access point is not listed. The length is capped at the
    // array size so that a larger stored value cannot read past it.
    std::string name = displayableSsid(target.ssid.data(), std::min<size_t>(target.ssidLength, target.ssid.size()));
    float level = nan;
    float snr = nan;
    float sinr = nan;
    std::string grade = "--";
    kite::Color4B gradeColour = textColour;
    // The list may hold null entries, which the test skips before comparing addresses.
    const auto found = std::find_if(state.accessPoints.begin(), state.accessPoints.end(),
                                    [&](const AccessPoint* ap) { return ap && ap->bssid == target.bssid; });
    if (found != state.accessPoints.end()) {
        const AccessPoint& ap = **found;
        // Level and name are taken whatever the band; only the figures below depend on the shown
        // spectrum.
        level = ap.levelDbm;
        name = displayableSsid(ap.ssid.data(), std::min<size_t>(ap.ssidLength, ap.ssid.size()));
        // A level of -60 over a band floor of -95 and a channel noise of -80 gives 35 and 20.
        // Without an analysis the grade keeps its dashes and the neutral colour.
        if (fitsShownBand(ap, state.spectrumSettings.band)) {
            // NaN minus anything stays NaN: an unmeasured floor gives "--".
            snr = level - state.bandNoiseFloorDbm.load();
            sinr = level - ap.channelNoiseDbm;
            if (ap.analyzed) {
                const SpectrumGrade g = spectrumGrade(ap.grade);
                grade = localize(g.key);
                gradeColour = g.colour;
            }
        }
    }

    texts.network = name + "  [" + bssidText(target.bssid) + "]";
    texts.gradeCaption = localize("SPECTRUM_SSID_MEASURE_GRADE_LINE_2_1") + " ";
    texts.grade = grade;
    texts.gradeColour = gradeColour;
    texts.level =
        "  " + LOCALIZE_FORMAT("SPECTRUM_SSID_MEASURE_GRADE_LINE_2_2", "%s", measureFigureText(level).c_str());
    texts.snr = LOCALIZE_FORMAT("SPECTRUM_SSID_MEASURE_GRADE_LINE_3", "%s %s", measureFigureText(snr).c_str(),
                                measureFigureText(sinr).c_str());
    return texts;
}
