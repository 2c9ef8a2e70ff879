#pragma once

#include "ui/Slider.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"

#include <array>
#include <string>

// The spectrum's measurement menu: how many peaks each shown trace marks
// (in the waterfall view, along its two axes), whose peaks are drawn on
// top, the channel guide of each Wi-Fi band, the access-point information
// over the spectrum, and the way into the account menu and its site
// report. Nothing here is sent to the instrument.
class SpectrumMeasureMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    static SpectrumMeasureMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void layoutContent() override;
    void updateContent() override;

    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;

    // What the open picker edits.
    enum PickerKind { NoPicker = 0, TopPeaks = 1, Guide24 = 2, Guide5 = 3, Guide6 = 4 };
    // The picker's rows and the stored value of a row, per kind.
    static int pickerRowCount(int kind);
    static int pickerRowValue(int kind, int row);
    static int pickerRowOfStored(int kind, int stored);
    // Peaks marked for a slider position: 0 below 20 %, 5 at 100 %.
    static int peakCountForPercent(int percent);

    static std::string guideTitle(int guide);
    // The title key and the count of a peak row (0 to 2) for the settings
    // in force; a row with nothing to count is disabled.
    struct PeakRow {
        const char* titleKey;
        int count;
        bool enabled;
    };
    static PeakRow peakRow(int index);

    void onSliderEvent(kite::Ref* sender, kite::ui::Slider::EventType type);
    void openPicker(int kind);
    void setInformationShown(bool shown);
    void openAccountMenu();

    kite::ui::Button* topPeaksButton() const { return topPeaksButton_; }
    kite::ui::Slider* peakSlider(int index) const { return peakSliders_[static_cast<size_t>(index)]; }
    kite::ui::Text* peakTitle(int index) const { return peakTitles_[static_cast<size_t>(index)]; }
    kite::ui::Text* peakCountLabel(int index) const { return peakCounts_[static_cast<size_t>(index)]; }
    kite::ui::Button* guideButton(int kind) const { return guideButtons_[static_cast<size_t>(kind - Guide24)]; }
    kite::ui::Button* informationButton(bool on) const { return on ? infoOn_ : infoOff_; }
    kite::ui::Button* siteEvaluationButton() const { return siteEvaluation_; }
    int pickerKind() const { return pickerKind_; }

protected:
    friend class kite::Node;
    SpectrumMeasureMenu() = default;
    ~SpectrumMeasureMenu() override;

private:
    void updatePeakRow(int index);
    // The width of the title column: the widest of the titles this menu can
    // show in the language shown, each on at most two lines broken at a
    // space.
    float titleColumnWidth() const;
    kite::ui::Text* addTitle(kite::ui::Layout* row, const std::string& text);

    int pickerKind_ = NoPicker;
    float titleWidth_ = 0.0f;
    MenuRows rows_{*this};
    kite::ui::Layout* topPeaksRow_ = nullptr;
    kite::ui::Text* topPeaksTitle_ = nullptr;
    kite::ui::Button* topPeaksButton_ = nullptr;
    std::array<kite::ui::Layout*, 3> peakRows_{};
    std::array<kite::ui::Text*, 3> peakTitles_{};
    std::array<kite::ui::Slider*, 3> peakSliders_{};
    std::array<kite::ui::Text*, 3> peakCounts_{};
    std::array<kite::ui::Layout*, 3> guideRows_{};
    std::array<kite::ui::Text*, 3> guideTitles_{};
    std::array<kite::ui::Button*, 3> guideButtons_{};
    kite::ui::Layout* infoRow_ = nullptr;
    kite::ui::Text* infoTitle_ = nullptr;
    kite::ui::Button* infoOff_ = nullptr;
    kite::ui::Button* infoOn_ = nullptr;
    kite::ui::Layout* siteEvaluationRow_ = nullptr;
    kite::ui::Text* siteEvaluationTitle_ = nullptr;
    kite::ui::Button* siteEvaluation_ = nullptr;
};
