#pragma once

#include "base/Types.h"

#include <string>

class AppState;

// A network's grade as the measurement layer shows it: the localisation
// key of its letter and the letter's colour.
struct SpectrumGrade {
    const char* key;
    kite::Color4B colour;
};
// A 90 and up, B 80, C 70, D 60, F below 60 and for NaN.
SpectrumGrade spectrumGrade(float percent);

// "--" for NaN, else the level with two decimals and "dBm" ("-67.50dBm").
std::string measureFigureText(float dbm);

// The five texts of the measurement layer and the grade's colour.
struct SpectrumMeasureTexts {
    std::string network;
    std::string gradeCaption;
    std::string grade;
    kite::Color4B gradeColour;
    std::string level;
    std::string snr;
};

// The texts for the network selected for measurement, from the state: its
// stored name and BSSID, and the figures of the first listed access point
// with that BSSID. Grade and signal-to-noise figures are worked out only
// for an access point on the band the spectrum shows (6 GHz ones always).
// The caller holds the access-point lock.
SpectrumMeasureTexts spectrumMeasureTexts(const AppState& state, const kite::Color4B& textColour);
