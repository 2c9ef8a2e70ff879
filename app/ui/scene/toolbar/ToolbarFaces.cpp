/*
 * Chooses the pictures and titles of the toolbar's buttons from a ToolbarMode value and looks up
 * the title texts. toolbarFace settles the Spectrum, Trigger and Switch buttons itself and passes
 * Pause and Demo to helpers. The faces are compile-time constants and nothing here keeps state, so
 * the same mode gives the same face.
 */
#include "ui/scene/toolbar/ToolbarFaces.h"

#include "services/Localization.h"

#include <string_view>

namespace {

constexpr ButtonFace spectrumFace{"SpectrumIconUnselected.png", "SpectrumIconSelected.png", "MENU_BAR_SPECTRUM_BUTTON"};
constexpr ButtonFace powerFace{"QuenlowIconUnselected.png", "QuenlowIconSelected.png", "MENU_BAR_POWER_BUTTON"};
constexpr ButtonFace blankFace{"BlankIcon.png", "BlankIcon.png", ""};
constexpr ButtonFace triggerFace{"TriggerIconUnselected.png", "TriggerIconSelected.png", "MENU_BAR_TRIGGER_BUTTON"};
constexpr ButtonFace panelCloseFace{"CaptureFlyInUnselected.png", "CaptureFlyInSelected.png", ""};
constexpr ButtonFace panelOpenFace{"CaptureFlyOutUnselected.png", "CaptureFlyOutSelected.png", ""};
constexpr ButtonFace pauseFace{"PauseIconUnselected.png", "PauseIconSelected.png", "MENU_BAR_PAUSE_BUTTON"};
constexpr ButtonFace playFace{"PlayIconUnselected.png", "PlayIconSelected.png", "MENU_BAR_PLAY_BUTTON"};
constexpr ButtonFace singleFace{"SingleShotIconUnselected.png", "SingleShotIconSelected.png", "MENU_BAR_SINGLE_BUTTON"};
constexpr ButtonFace demoFace{"DemoIconUnselected.png", "DemoIconSelected.png", "MENU_BAR_DEMO_BUTTON"};
constexpr ButtonFace settingsFace{"SettingsIconUnselected.png", "SettingsIconSelected.png", "MENU_BAR_SETTINGS_BUTTON"};
constexpr ButtonFace captureFace{"CaptureUnselected.png", "CaptureSelected.png", "MENU_BAR_CAPTURE_BUTTON"};
constexpr ButtonFace switchToPowerFace{"QuenlowIconUnselected.png", "QuenlowIconSelected.png",
                                       "MENU_BAR_SWITCH_BUTTON"};
constexpr ButtonFace switchToSpectrumFace{"SpectrumIconUnselected.png", "SpectrumIconSelected.png",
                                          "MENU_BAR_SWITCH_BUTTON"};

// In the spectrum view this button stands for the capture panel, so the run state counts only in
// the power view. A run state outside the enumeration drops out of the switch and gives no face.
std::optional<ButtonFace> pauseFor(const ToolbarMode& m)
{
    if (m.spectrumView)
        return m.capturePanelOpen ? panelCloseFace : panelOpenFace;
    switch (m.runState) {
    case RunState::running:
        return pauseFace;
    case RunState::paused:
        return playFace;
    case RunState::singleArmed:
    case RunState::singleCaptured:
        return singleFace;
    }
    return std::nullopt;
}

// On a wide bar the place goes blank once connected. On a narrow bar it turns into the settings
// button instead, when connected or when settingsToggle is set.
ButtonFace demoFor(const ToolbarMode& m)
{
    if (m.wide)
        return m.connected ? blankFace : demoFace;
    return m.settingsToggle || m.connected ? settingsFace : demoFace;
}

} // namespace

std::string toolbarTitle(const char* key)
{
    // The string_view compares characters, not pointers, so a key matches wherever its text is
    // stored.
    for (const ToolbarTitle& title : toolbarTitles)
        if (std::string_view(title.key) == key)
            return localizeOr(title.key, title.english);
    return localize(key);
}

bool toolbarCaptureState(const ToolbarMode& m) { return m.spectrumView && m.capturePanelOpen; }

std::optional<ButtonFace> toolbarFace(ToolbarButton button, const ToolbarMode& m)
{
    switch (button) {
    case ToolbarButton::Spectrum:
        return m.spectrumView ? spectrumFace : powerFace;
    case ToolbarButton::Trigger:
        return m.spectrumView ? blankFace : triggerFace;
    case ToolbarButton::Pause:
        return pauseFor(m);
    case ToolbarButton::Demo:
        return demoFor(m);
    case ToolbarButton::Switch:
        // The face shows the view the button leads to, not the current one, unless the open panel
        // turns it into Capture.
        if (!m.spectrumView)
            return switchToSpectrumFace;
        return m.capturePanelOpen ? captureFace : switchToPowerFace;
    }
    return std::nullopt;
}

bool hasBlankFace(ToolbarButton button, const ToolbarMode& mode)
{
    const std::optional<ButtonFace> face = toolbarFace(button, mode);
    // A missing title is not enough, since the panel faces have none either but do show a picture.
    // In the spectrum view Trigger therefore gives true and Pause false.
    return face && face->titleKey[0] == '\0' && std::string_view(face->normal) == blankFace.normal;
}
