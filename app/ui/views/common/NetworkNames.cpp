/*
 * Decides from the current settings whether the spectrum plot writes network names, and measures
 * once how tall a line of them is.
 */
#include "ui/views/common/NetworkNames.h"

#include "2d/Label.h"
#include "state/AppState.h"
#include "ui/views/common/ViewLabels.h"

#include <optional>

bool plotShowsNetworkNames(const AppState& state)
{
    const SpectrumSettings& settings = state.spectrumSettings;
    const bool scannedBand = settings.band == SpectrumBand::Ghz2p4 || settings.band == SpectrumBand::Ghz5;
    return settings.ssidScanOn != 0 && scannedBand && state.commonSettings.displayMode == DisplayMode::spectrum &&
           settings.viewMode != ViewMode::waterfall;
}

float networkNameLineHeight()
{
    // Set only once a label could be made: until then each call returns 0 and the next one tries
    // again.
    static std::optional<float> measured;
    if (!measured)
        if (kite::Label* line = createViewLabel("Ag", networkNameFontSize))
            measured = line->getContentSize().height;
    return measured.value_or(0.0f);
}
