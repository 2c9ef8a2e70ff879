#pragma once

#include "base/Types.h"
#include "records/SpectrumSettings.h"
#include "ui/Slider.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"
#include "ui/menus/SpectrumSliders.h"

#include <array>
#include <string>
#include <vector>

// The toolbar menu of the spectrum view's settings, the road by which a
// spectrum setting goes from the user to the instrument: the band, the view
// mode, access-point scanning with its interval and the two network tables,
// the traces of the three wave slots and their times, clearing the traces,
// the amplitude axis's auto-scale and, with an instrument connected, its
// attenuations. Each control stores its setting and, where the instrument
// must know, asks the main scene to have the settings resent. The band, the
// wave slots and the attenuations are chosen with a picker, for which the
// menu is the data source and the delegate. The rows are built once, from
// the instrument at creation.
class SpectrumMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    // What the open picker edits.
    enum PickerKind {
        NoPicker = 0,
        BandPicker = 1,
        FirstWavePicker = 2, // wave slots 1 to 3 are kinds 2 to 4
        InternalAttenuationPicker = 5,
        ExternalAttenuationPicker = 6,
    };
    static constexpr int waveSlotCount = 3;
    static constexpr int waveCount = 7; // none, raw, decay, average, max hold, min hold, heat map

    static SpectrumMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void updateContent() override;

    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;
    int colorForRow(int column, int row) override;
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;

    // The band list of the instrument in force, and the stored band in it.
    static int bandRowCount();
    static std::string bandTitleForRow(int row);
    // The row count when the instrument lacks the stored band.
    static int rowForCurrentBand();
    // Stores a row's band and region; a row past the end changes nothing.
    static void selectBandRow(int row);

    // Wave titles ("UNKNOWN" past heat map) and trace colours: none grey,
    // the five traces their stored colours, heat map and others white.
    static std::string waveTitle(int wave);
    static kite::Color3B waveColor(int wave);

    // The handlers of the controls, on touch end.
    void onSliderEvent(kite::Ref* sender, kite::ui::Slider::EventType type);
    void chooseViewMode(ViewMode mode);
    void setAccessPointScan(bool on);
    void toggleSSIDTable();
    void toggleUtilizationTable();
    void clearTraces();
    void setAmplitudeAutoScale(bool on);
    void openPicker(int kind);

    int pickerKind() const { return pickerKind_; }
    kite::ui::Button* bandButton() const { return bandButton_; }
    kite::ui::Button* modeButton(ViewMode mode) const { return modeButtons_[static_cast<size_t>(mode)]; }
    kite::ui::Button* scanButton(bool on) const { return on ? scanOn_ : scanOff_; }
    kite::ui::Button* ssidTableButton() const { return ssidTable_; }
    kite::ui::Button* utilizationButton() const { return utilization_; }
    kite::ui::Button* waveButton(int slot) const { return waveButtons_[static_cast<size_t>(slot)]; }
    kite::ui::Button* clearButton() const { return clear_; }
    kite::ui::Slider* slider(SpectrumSlider which) const { return sliders_[index(which)]; }
    kite::ui::Text* sliderLabel(SpectrumSlider which) const { return sliderValues_[index(which)]; }
    kite::ui::Button* scaleButton(bool on) const { return on ? scaleOn_ : scaleOff_; }
    kite::ui::Button* internalAttenuationButton() const { return internalAttenuation_; }
    kite::ui::Button* externalAttenuationButton() const { return externalAttenuation_; }

protected:
    friend class kite::Node;
    SpectrumMenu() = default;
    ~SpectrumMenu() override;

private:
    static size_t index(SpectrumSlider which) { return static_cast<size_t>(which); }

    kite::ui::Text* addTitle(kite::ui::Layout* row, const std::string& text);
    void addSliderRow(SpectrumSlider which, const std::string& title, const char* placeholder);
    void updateSliderLabel(SpectrumSlider which);
    void showAlert(const char* titleKey, const char* messageKey, bool withWebsite);
    void pickerChoseBand(int row);

    int pickerKind_ = NoPicker;
    MenuRows rows_{*this};
    kite::ui::Layout* bandRow_ = nullptr;
    kite::ui::Text* bandTitle_ = nullptr;
    kite::ui::Button* bandButton_ = nullptr;
    kite::ui::Layout* modeRow_ = nullptr;
    kite::ui::Text* modeTitle_ = nullptr;
    std::array<kite::ui::Button*, 3> modeButtons_{};
    kite::ui::Layout* scanRow_ = nullptr;
    kite::ui::Text* scanTitle_ = nullptr;
    kite::ui::Button* scanOff_ = nullptr;
    kite::ui::Button* scanOn_ = nullptr;
    kite::ui::Button* ssidTable_ = nullptr;
    kite::ui::Layout* utilizationRow_ = nullptr;
    kite::ui::Button* utilization_ = nullptr;
    std::array<kite::ui::Layout*, waveSlotCount> waveRows_{};
    std::array<kite::ui::Button*, waveSlotCount> waveButtons_{};
    kite::ui::Layout* clearRow_ = nullptr;
    kite::ui::Button* clear_ = nullptr;
    std::array<kite::ui::Layout*, 4> sliderRows_{};
    std::array<kite::ui::Text*, 4> sliderTitles_{};
    std::array<kite::ui::Slider*, 4> sliders_{};
    std::array<kite::ui::Text*, 4> sliderValues_{};
    kite::ui::Layout* scaleRow_ = nullptr;
    kite::ui::Text* scaleTitle_ = nullptr;
    kite::ui::Button* scaleOff_ = nullptr;
    kite::ui::Button* scaleOn_ = nullptr;
    kite::ui::Layout* internalRow_ = nullptr;
    kite::ui::Text* internalTitle_ = nullptr;
    kite::ui::Button* internalAttenuation_ = nullptr;
    kite::ui::Layout* externalRow_ = nullptr;
    kite::ui::Text* externalTitle_ = nullptr;
    kite::ui::Button* externalAttenuation_ = nullptr;
};
