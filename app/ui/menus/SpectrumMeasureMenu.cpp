/*
 * Sets which trace has its top peaks marked, how many peaks each wave marks, which channel guide
 * each band shows, and whether access-point information appears. init decides once, from the
 * hardware flags and the scan setting, which rows exist; absent rows stay null and later steps
 * test for them. updateContent copies the stored settings into the widgets, and the handlers write
 * them back. One picker serves the top-peaks row and the guide rows: pickerKind_ tells the
 * delegate methods which of them it is open for, so it must be set before the picker is pushed.
 */
#include "ui/menus/SpectrumMeasureMenu.h"

#include "base/Director.h"
#include "platform/FontDefinition.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuAppState.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/AccountMenu.h"
#include "ui/menus/SpectrumMenu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The index is the guide number kept in the settings: 0 for none, 1 to 7 for 2.4 GHz, 8 to 11 for
// 5 GHz, 12 and 13 for 6 GHz. The picker conversions below rely on this order, so an entry put in
// the middle would change the meaning of stored numbers.
constexpr std::array<const char*, 14> guideKeys{
    "SPECTRUM_MEASURE_GUIDE_NONE",
    "SPECTRUM_MEASURE_GUIDE_B",
    "SPECTRUM_MEASURE_GUIDE_G",
    "SPECTRUM_MEASURE_GUIDE_2_4GHZ_20MHZ",
    "SPECTRUM_MEASURE_GUIDE_2_4GHZ_40MHZ_BELOW",
    "SPECTRUM_MEASURE_GUIDE_2_4GHZ_40MHZ_ABOVE",
    "SPECTRUM_MEASURE_GUIDE_ZIGBEE",
    "SPECTRUM_MEASURE_GUIDE_SES_CUSTOM",
    "SPECTRUM_MEASURE_GUIDE_5GHZ_20MHZ",
    "SPECTRUM_MEASURE_GUIDE_5GHZ_40MHZ",
    "SPECTRUM_MEASURE_GUIDE_5GHZ_80MHZ",
    "SPECTRUM_MEASURE_GUIDE_5GHZ_160MHZ",
    "SPECTRUM_MEASURE_GUIDE_6E_80MHZ",
    "SPECTRUM_MEASURE_GUIDE_6E_160MHZ",
};

// Peak-row titles of the waves raw to min hold.
constexpr std::array<const char*, 5> peakWaveKeys{
    "SPECTRUM_MEASURE_PEAKS_RAW_TITLE",      "SPECTRUM_MEASURE_PEAKS_DECAY_TITLE",
    "SPECTRUM_MEASURE_PEAKS_AVERAGE_TITLE",  "SPECTRUM_MEASURE_PEAKS_MAX_HOLD_TITLE",
    "SPECTRUM_MEASURE_PEAKS_MIN_HOLD_TITLE",
};
// Every other title a peak row shows.
constexpr std::array<const char*, 4> peakOtherKeys{
    "SPECTRUM_MEASURE_PEAKS_TOP_TITLE", "SPECTRUM_MEASURE_PEAKS_HORZ_TITLE", "SPECTRUM_MEASURE_PEAKS_VERT_TITLE",
    "SPECTRUM_MEASURE_PEAKS_NONE_TITLE"};
// In the order of guideRows_ and of the picker kinds from Guide24 on; the three are indexed alike.
constexpr std::array<const char*, 3> guideTitleKeys{
    "SPECTRUM_MEASURE_GUIDE_2_4GHZ_TITLE", "SPECTRUM_MEASURE_GUIDE_5GHZ_TITLE", "SPECTRUM_MEASURE_GUIDE_6E_TITLE"};
// peakCounts holds the five traces' counts, then the waterfall's two.
constexpr size_t waterfallHorizontal = 5;
constexpr size_t waterfallVertical = 6;
// The most peaks a slider can set, at 20 percent of its travel for each.
constexpr int maxPeaks = 5;

// The wave of peak row index in the trace views: a slot repeating an
// earlier slot's wave marks no peaks of its own.
TraceWave waveOfRow(const SpectrumSettings& s, int index)
{
    const auto& w = s.traceWave;
    const TraceWave wave = w[static_cast<size_t>(index)];
    // If slots 0 and 2 hold the same wave, row 0 keeps it and row 2 gets none, so one count is
    // never edited by two sliders.
    for (int earlier = 0; earlier < index; ++earlier)
        if (w[static_cast<size_t>(earlier)] == wave)
            return TraceWave::none;
    return wave;
}

// Gives the settings field a guide picker edits. Null means the kind is no guide, which the
// callers use to turn to the top-peaks trace instead.
int32_t* guideOf(SpectrumSettings& s, int kind)
{
    switch (kind) {
    case SpectrumMeasureMenu::Guide24:
        return &s.guide24;
    case SpectrumMeasureMenu::Guide5:
        return &s.guide5;
    case SpectrumMeasureMenu::Guide6:
        return &s.guide6;
    default:
        return nullptr;
    }
}

bool anyAccessPointsReported(const HardwareInfo& h)
{
    return h.supportsSsid || h.ssid2p4GHz || h.ssid5GHz || h.ssid6GHz;
}

} // namespace

SpectrumMeasureMenu* SpectrumMeasureMenu::create() { return createNode<SpectrumMeasureMenu>(); }

SpectrumMeasureMenu::~SpectrumMeasureMenu() = default;

std::string SpectrumMeasureMenu::guideTitle(int guide)
{
    // Numbers below 0 or above 13 are caught before the table is indexed.
    return guide >= 0 && guide < static_cast<int>(guideKeys.size()) ? localize(guideKeys[static_cast<size_t>(guide)])
                                                                    : "UNKNOWN";
}

int SpectrumMeasureMenu::peakCountForPercent(int percent)
{
    // Each full 20 percent is one peak and the rest is cut off: 39 gives 1, 40 gives 2, and
    // anything from 100 up gives 5.
    return percent < 0 ? 0 : static_cast<int>(std::min(percent, 100) * 0.05);
}

SpectrumMeasureMenu::PeakRow SpectrumMeasureMenu::peakRow(int index)
{
    const SpectrumSettings& s = AppState::getInstance()->spectrumSettings;
    // The waterfall uses the first two rows, for its horizontal and vertical peaks; the others are
    // shown disabled with a count of 0.
    if (s.viewMode == ViewMode::waterfall) {
        if (index == 0)
            return {"SPECTRUM_MEASURE_PEAKS_HORZ_TITLE", s.peakCounts[waterfallHorizontal], true};
        if (index == 1)
            return {"SPECTRUM_MEASURE_PEAKS_VERT_TITLE", s.peakCounts[waterfallVertical], true};
        return {"SPECTRUM_MEASURE_PEAKS_NONE_TITLE", 0, false};
    }
    // In the trace views the count belongs to the wave, not to the row: a wave moved to another
    // slot takes its count along.
    const TraceWave wave = waveOfRow(s, index);
    if (!isLineWave(wave))
        return {"SPECTRUM_MEASURE_PEAKS_NONE_TITLE", 0, false};
    return {peakWaveKeys[lineWaveIndex(wave)], s.peakCounts[lineWaveIndex(wave)], true};
}

int SpectrumMeasureMenu::pickerRowCount(int kind)
{
    // These counts must agree with the ranges in pickerRowValue and pickerRowOfStored.
    switch (kind) {
    case TopPeaks:
        return 6;
    case Guide24:
        return 8;
    case Guide5:
        return 5;
    case Guide6:
        return 3;
    default:
        return 0;
    }
}

int SpectrumMeasureMenu::pickerRowValue(int kind, int row)
{
    switch (kind) {
    case TopPeaks:
        return row >= 0 && row < 6 ? row : 0;
    case Guide24:
        return row >= 1 && row <= 7 ? row : 0;
    case Guide5:
        // Row 0 is no guide and rows 1 to 4 become guides 8 to 11; row 3, for example, stores 10.
        return row >= 1 && row <= 4 ? row + 7 : 0;
    case Guide6:
        return row == 1 ? 12 : row == 2 ? 13 : 0;
    default:
        return 0;
    }
}

// The inverse of pickerRowValue: a stored 5 GHz guide 10 selects row 3. A number that does not
// belong to the kind selects row 0.
int SpectrumMeasureMenu::pickerRowOfStored(int kind, int stored)
{
    switch (kind) {
    case TopPeaks:
        return stored >= 1 && stored <= 5 ? stored : 0;
    case Guide24:
        return stored >= 1 && stored <= 7 ? stored : 0;
    case Guide5:
        return stored >= 8 && stored <= 11 ? stored - 7 : 0;
    case Guide6:
        return stored == 13 ? 2 : stored == 12 ? 1 : 0;
    default:
        return 0;
    }
}

kite::ui::Text* SpectrumMeasureMenu::addTitle(kite::ui::Layout* row, const std::string& text)
{
    return rows_.addLabel(row, text, kite::TextHAlignment::CENTER);
}

bool SpectrumMeasureMenu::init()
{
    if (!MenuLayer::init())
        return false;
    const AppState& state = *AppState::getInstance();
    const HardwareInfo& h = state.hardware;

    topPeaksRow_ = rows_.addRow();
    topPeaksTitle_ = addTitle(topPeaksRow_, localize("SPECTRUM_MEASURE_PEAKS_TOP_TITLE"));
    topPeaksButton_ = rows_.addButton(topPeaksRow_, localize("SPECTRUM_WAVE_NONE"), [this] { openPicker(TopPeaks); });

    // The peak rows are made in every view. Their texts are placeholders until updateContent fills
    // them in.
    for (size_t i = 0; i < peakRows_.size(); ++i) {
        peakRows_[i] = rows_.addRow();
        peakTitles_[i] = addTitle(peakRows_[i], localize("SPECTRUM_MEASURE_PEAKS_TOP_TITLE"));
        peakSliders_[i] = rows_.addSlider(
            peakRows_[i], [this](kite::Ref* sender, kite::ui::Slider::EventType type) { onSliderEvent(sender, type); });
        peakCounts_[i] = addTitle(peakRows_[i], std::to_string(i + 1));
    }

    // For 2.4 and 5 GHz either the band flag or the access-point flag is enough; 6 GHz goes by its
    // band flag alone.
    const bool guideShown[] = {h.supports2p4GHz || h.ssid2p4GHz, h.supports5GHz || h.ssid5GHz, h.supports6GHz != 0};
    for (size_t i = 0; i < guideRows_.size(); ++i) {
        // The skipped band's row, title and button stay null, while the indices of the other bands
        // are unchanged.
        if (!guideShown[i])
            continue;
        guideRows_[i] = rows_.addRow();
        guideTitles_[i] = addTitle(guideRows_[i], localize(guideTitleKeys[i]));
        // Counts on the three guide kinds being consecutive. The kind is captured by value, so
        // each button opens its own picker.
        const int kind = Guide24 + static_cast<int>(i);
        guideButtons_[i] = rows_.addButton(guideRows_[i], localize("SPECTRUM_MEASURE_GUIDE_2_4GHZ_40MHZ_BELOW"),
                                           [this, kind] { openPicker(kind); });
    }

    // Decided when the menu is built. Turning the scan off later disables these rows instead of
    // removing them.
    if (state.spectrumSettings.ssidScanOn && anyAccessPointsReported(h)) {
        infoRow_ = rows_.addRow();
        infoTitle_ = addTitle(infoRow_, localize("SPECTRUM_MEASURE_SSID_INFO_BUTTON"));
        infoOff_ = rows_.addButton(infoRow_, localize("BUTTON_OFF"), [this] { setInformationShown(false); });
        infoOn_ = rows_.addButton(infoRow_, localize("BUTTON_ON"), [this] { setInformationShown(true); });
        siteEvaluationRow_ = rows_.addRow();
        siteEvaluationTitle_ = addTitle(siteEvaluationRow_, localize("SPECTRUM_MEASURE_SITE_EVAL_TITLE"));
        siteEvaluation_ = rows_.addButton(siteEvaluationRow_, localize("SPECTRUM_MEASURE_SITE_EVAL_BUTTON"),
                                          [this] { openAccountMenu(); });
    }
    return rows_.complete();
}

float SpectrumMeasureMenu::getMenuWidth() const
{
    const float visible = kite::Director::getInstance()->getVisibleSize().width;
    // On a visible width of 1000, classes 0, 1 and 2 give 750, 500 and 400; other classes get a
    // fixed width.
    switch (AppState::getInstance()->displayClass) {
    case 0:
        return 3 * 0.25f * visible;
    case 1:
        return 0.5f * visible;
    case 2:
        return 0.4f * visible;
    default:
        return 384.0f;
    }
}

void SpectrumMeasureMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    const kite::ui::Margin& margin = getMargin();
    const float w = getContentSize().width - margin.left - margin.right;
    const float s = getItemSpacing();
    // Every title is as wide as the column and as tall as two lines, so a
    // title that wraps does so at a space and keeps both its lines; every
    // value then starts at the same place.
    const float t = titleWidth_;
    const kite::Size two(t, menuLabelSize("X\nX", getFontSize()).height);
    auto fixTitle = [two](kite::ui::Text* title) {
        title->ignoreContentAdaptWithSize(false);
        title->setContentSize(two);
        title->setTextVerticalAlignment(kite::TextVAlignment::CENTER);
    };
    if (row == topPeaksRow_) {
        fixTitle(topPeaksTitle_);
        // The button takes what the title and one gap leave: with w 300, s 10 and t 90 it is 200
        // wide.
        setWidgetWidth(topPeaksButton_, w - (s + t));
        // Laid out anew at its fixed width.
        topPeaksTitle_->setString(topPeaksTitle_->getString());
        return;
    }
    for (size_t i = 0; i < guideRows_.size(); ++i) {
        // Bands without a row hold null here, so a null row must not be allowed to match.
        if (row && row == guideRows_[i]) {
            fixTitle(guideTitles_[i]);
            setWidgetWidth(guideButtons_[i], w - (s + t));
            return;
        }
    }
    for (size_t i = 0; i < peakRows_.size(); ++i) {
        if (row == peakRows_[i]) {
            // The count's width comes from a fixed sample, so the slider keeps its length whatever
            // number is shown.
            const float v = menuLabelWidth("  99", getFontSize());
            fixTitle(peakTitles_[i]);
            peakCounts_[i]->ignoreContentAdaptWithSize(false);
            setWidgetWidth(peakCounts_[i], v);
            // Three widgets have two gaps between them: with w 300, s 10, t 90 and v 30 the slider
            // gets 160.
            fitSliderBetween(peakSliders_[i], w - (2 * s + t + v), peakCounts_[i]);
            return;
        }
    }
    if (row && row == infoRow_) {
        fixTitle(infoTitle_);
        // With w 300, s 10 and t 90, the two gaps and the title leave 190, so each button is 95
        // wide.
        const float buttonWidth = (w - (2 * s + t)) / 2;
        setWidgetWidth(infoOff_, buttonWidth);
        setWidgetWidth(infoOn_, buttonWidth);
    } else if (row && row == siteEvaluationRow_) {
        fixTitle(siteEvaluationTitle_);
        setWidgetWidth(siteEvaluation_, w - (s + t));
    }
}

float SpectrumMeasureMenu::titleColumnWidth() const
{
    // Covers every title a peak row can take, not just those on show, so the column keeps its
    // width when the view or a wave changes. A new peak title has to be added to one of the two
    // tables to be measured.
    std::vector<std::string> keys(peakWaveKeys.begin(), peakWaveKeys.end());
    keys.insert(keys.end(), peakOtherKeys.begin(), peakOtherKeys.end());
    for (size_t i = 0; i < guideRows_.size(); ++i)
        if (guideRows_[i])
            keys.emplace_back(guideTitleKeys[i]);
    if (infoRow_) {
        keys.emplace_back("SPECTRUM_MEASURE_SSID_INFO_BUTTON");
        keys.emplace_back("SPECTRUM_MEASURE_SITE_EVAL_TITLE");
    }
    float widest = 0.0f;
    for (const std::string& key : keys)
        widest = std::max(widest, twoLineLabelWidth(localize(key), getFontSize()));
    // A wrapping label tests each glyph's own right edge, which may lie a
    // little past the advance a label is measured by.
    return std::ceil(widest) + 2.0f;
}

void SpectrumMeasureMenu::layoutContent()
{
    // applyItemSpacing reads this width, so it is set before the base class lays out the rows.
    titleWidth_ = titleColumnWidth();
    MenuLayer::layoutContent();
}

void SpectrumMeasureMenu::updatePeakRow(int index)
{
    // Works the row out afresh from the settings and leaves the slider alone, so it can also run
    // while the slider is being dragged.
    const PeakRow r = peakRow(index);
    peakTitles_[static_cast<size_t>(index)]->setString(localize(r.titleKey));
    peakCounts_[static_cast<size_t>(index)]->setString(std::to_string(r.count));
}

void SpectrumMeasureMenu::updateContent()
{
    const AppState& state = *AppState::getInstance();
    const SpectrumSettings& s = state.spectrumSettings;
    topPeaksButton_->setTitleText(SpectrumMenu::waveTitle(static_cast<int>(s.peakTrace)));
    for (int i = 0; i < static_cast<int>(peakSliders_.size()); ++i) {
        const PeakRow r = peakRow(i);
        kite::ui::Slider* slider = peakSliders_[static_cast<size_t>(i)];
        setWidgetDisabled(slider, !r.enabled);
        // A count of 3 puts the slider at 60 percent; a stored count above 5 stops at 100, though
        // the number beside it shows the count as stored.
        slider->setPercent(std::min(r.count, maxPeaks) * 20);
        updatePeakRow(i);
    }
    // In the order of guideButtons_, so that i picks the matching setting.
    const int32_t stored[] = {s.guide24, s.guide5, s.guide6};
    for (size_t i = 0; i < guideButtons_.size(); ++i)
        if (guideButtons_[i])
            guideButtons_[i]->setTitleText(guideTitle(stored[i]));
    if (!infoRow_)
        return;
    // Reached when the scan was on as the menu was built and has been turned off since.
    if (!s.ssidScanOn) {
        disableButton(infoOff_);
        disableButton(infoOn_);
        disableButton(siteEvaluation_);
        return;
    }
    // An earlier pass may have disabled the buttons, so they are enabled again before their
    // selection is set.
    setWidgetDisabled(infoOff_, false);
    setWidgetDisabled(infoOn_, false);
    setButtonSelected(infoOff_, s.ssidInfoShown == 0);
    setButtonSelected(infoOn_, s.ssidInfoShown != 0);
    setWidgetDisabled(siteEvaluation_, false);
    setButtonSelected(siteEvaluation_, false);
}

void SpectrumMeasureMenu::onSliderEvent(kite::Ref* sender, kite::ui::Slider::EventType type)
{
    // A refresh sets the sliders to the stored counts: it stores nothing.
    if (type != kite::ui::Slider::EventType::ON_PERCENTAGE_CHANGED || isRefreshingContent())
        return;
    // The slider's place in the array is its row number; events from any other sender are ignored.
    const auto found = std::find(peakSliders_.begin(), peakSliders_.end(), sender);
    if (found == peakSliders_.end())
        return;
    const int index = static_cast<int>(found - peakSliders_.begin());
    if (!peakRow(index).enabled)
        return;
    // The slider itself is not moved to a step here: at 50 percent it stores 2, and the next
    // refresh puts it at 40.
    const int n = peakCountForPercent((*found)->getPercent());
    SpectrumSettings& s = AppState::getInstance()->spectrumSettings;
    if (s.viewMode == ViewMode::waterfall) {
        if (index < 2)
            s.peakCounts[index == 0 ? waterfallHorizontal : waterfallVertical] = static_cast<uint8_t>(n);
    } else {
        // The same lookup as in peakRow, so the count written is the one this row displays.
        const TraceWave wave = waveOfRow(s, index);
        if (isLineWave(wave))
            s.peakCounts[lineWaveIndex(wave)] = static_cast<uint8_t>(n);
    }
    updatePeakRow(index);
}

void SpectrumMeasureMenu::openPicker(int kind)
{
    // Set before the push, because the row count and titles the picker asks this menu for depend
    // on it.
    pickerKind_ = kind;
    PickerViewMenu* picker = PickerViewMenu::push(this, this);
    // Without a picker there is nothing to select, and the press is not counted.
    if (!picker)
        return;
    SpectrumSettings& s = AppState::getInstance()->spectrumSettings;
    const int32_t* guide = guideOf(s, kind);
    // Opens on the stored choice: the guide's number if the kind has one, else the top-peaks
    // trace.
    picker->selectRow(0, pickerRowOfStored(kind, guide ? *guide : static_cast<int>(s.peakTrace)), false);
    setNeedsContentUpdate();
    countPress();
}

int SpectrumMeasureMenu::numberOfComponents() { return 1; }

int SpectrumMeasureMenu::numberOfRowsInComponent(int) { return pickerRowCount(pickerKind_); }

std::string SpectrumMeasureMenu::titleForRow(int, int row)
{
    if (row < 0 || row >= pickerRowCount(pickerKind_))
        return "UNKNOWN";
    // The row is first turned into its stored number and the title looked up from that, so the
    // picker and the menu's button show the same text.
    const int value = pickerRowValue(pickerKind_, row);
    return pickerKind_ == TopPeaks ? SpectrumMenu::waveTitle(value) : guideTitle(value);
}

void SpectrumMeasureMenu::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    // The choice is stored when the picker closes, not while it is turned. An empty selection
    // leaves the setting as it was.
    const std::vector<int> rows = picker->getSelectedRows();
    if (!rows.empty()) {
        SpectrumSettings& s = AppState::getInstance()->spectrumSettings;
        // pickerKind_ still names the picker that was opened, as openPicker alone changes it here.
        const int value = pickerRowValue(pickerKind_, rows.front());
        if (int32_t* guide = guideOf(s, pickerKind_))
            *guide = value;
        else if (pickerKind_ == TopPeaks)
            s.peakTrace = static_cast<TraceWave>(value);
    }
    // The refresh puts the new choice's title on the button that opened the picker.
    setNeedsContentUpdate();
}

void SpectrumMeasureMenu::setInformationShown(bool shown)
{
    AppState::getInstance()->spectrumSettings.ssidInfoShown = shown ? 1 : 0;
    setNeedsContentUpdate();
    countPress();
}

void SpectrumMeasureMenu::openAccountMenu()
{
    MenuController::getInstance()->addMenu(AccountMenu::create(), kite::Rect::ZERO);
    setNeedsContentUpdate();
    countPress();
}
