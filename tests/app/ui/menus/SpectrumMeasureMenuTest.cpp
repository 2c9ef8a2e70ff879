/*
 * Checks the spectrum measure menu on two levels: the static rules that turn picker rows and
 * slider percentages into stored values, and the open menu built from the view mode, the trace
 * waves and the instrument's flags. Tests fill the state first, since opening decides which rows
 * exist. From then on a slider move or a closed picker writes to spectrumSettings, while a refresh
 * may only read it. The last test compares boxes of nodes with different parents, so it first
 * converts them to window points.
 */
#include "../../../support/MenusOnScene.h"
#include "MenuStage.h"

#include "2d/Label.h"
#include "2d/Sprite.h"

#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/SpectrumMeasureMenu.h"

#include <cstring>

namespace {

using kite::Rect;
using menus_test::MenuStage;
using SpectrumMeasure = SpectrumMeasureMenu;

TEST(SpectrumMeasureMenuRulesTest, PickerRowsAndTheValuesTheyStore)
{
    struct Case {
        int kind;
        int rows;
        std::vector<int> values; // per row
    };
    // The three guides share one numbering. Row 0 stores 0 in each, then Guide24 uses 1 to 7,
    // Guide5 8 to 11 and Guide6 12 and 13, so row 2 of Guide5 stores 9.
    const Case cases[] = {
        {SpectrumMeasure::TopPeaks, 6, {0, 1, 2, 3, 4, 5}},
        {SpectrumMeasure::Guide24, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {SpectrumMeasure::Guide5, 5, {0, 8, 9, 10, 11}},
        {SpectrumMeasure::Guide6, 3, {0, 12, 13}},
        {SpectrumMeasure::NoPicker, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpectrumMeasure::pickerRowCount(c.kind), c.rows) << c.kind;
        for (int row = 0; row < c.rows; ++row) {
            EXPECT_EQ(SpectrumMeasure::pickerRowValue(c.kind, row), c.values[static_cast<size_t>(row)])
                << c.kind << " " << row;
            // Each stored value opens the picker on its own row.
            EXPECT_EQ(SpectrumMeasure::pickerRowOfStored(c.kind, c.values[static_cast<size_t>(row)]), row) << c.kind;
        }
    }
    // A value of another guide, like 3, or of none, like 99, opens the picker on row 0.
    EXPECT_EQ(SpectrumMeasure::pickerRowOfStored(SpectrumMeasure::Guide5, 3), 0);
    EXPECT_EQ(SpectrumMeasure::pickerRowOfStored(SpectrumMeasure::Guide6, 99), 0);
    EXPECT_EQ(SpectrumMeasure::guideTitle(14), "UNKNOWN");
    // Each full 20 percent is one peak, rounded down and held between 0 and 5: 39 gives 1, 40
    // gives 2 and 250 gives 5.
    for (const auto& [percent, count] :
         std::vector<std::pair<int, int>>{{-5, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {99, 4}, {100, 5}, {250, 5}})
        EXPECT_EQ(SpectrumMeasure::peakCountForPercent(percent), count) << percent;
}

class SpectrumMeasureMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        kite::test::showMenusOn(stage.scene);
        state.spectrumSettings = SpectrumSettings{};
        // The 5 GHz flag is not set here, and the test of the guide rows relies on that.
        state.hardware.supports2p4GHz = 1;
        state.hardware.supports6GHz = 1;
        state.hardware.supportsSsid = 1;
    }
    void TearDown() override
    {
        // Menus go before the state is reset, so none is left open over settings that change
        // beneath it.
        controller->removeAllMenus();
        state.spectrumSettings = SpectrumSettings{};
        state.hardware = HardwareInfo{};
    }

    SpectrumMeasure* open()
    {
        SpectrumMeasure* menu = SpectrumMeasure::create();
        controller->addMenu(menu, Rect::ZERO);
        // Time passes and a frame runs before the menu is returned, so callers read titles and
        // sizes that are already laid out.
        advance(0.5f);
        frame();
        return menu;
    }
};

TEST_F(SpectrumMeasureMenuTest, PeakRowsFollowTheTraceSlotsAndARepeatedWaveMarksNothing)
{
    state.spectrumSettings.viewMode = ViewMode::traces;
    state.spectrumSettings.traceWave = {TraceWave::raw, TraceWave::raw, TraceWave::maxHold};
    // Counts are indexed by wave, not by trace slot: max hold is drawn in slot 2 but its count
    // lives at 3.
    state.spectrumSettings.peakCounts[3] = 2;
    SpectrumMeasure* menu = open();
    EXPECT_EQ(menu->peakTitle(0)->getString(), localize("SPECTRUM_MEASURE_PEAKS_RAW_TITLE"));
    EXPECT_EQ(menu->peakTitle(1)->getString(), localize("SPECTRUM_MEASURE_PEAKS_NONE_TITLE"));
    EXPECT_EQ(menu->peakCountLabel(1)->getString(), "0");
    EXPECT_FALSE(menu->peakSlider(1)->isEnabled());
    EXPECT_EQ(menu->peakTitle(2)->getString(), localize("SPECTRUM_MEASURE_PEAKS_MAX_HOLD_TITLE"));
    EXPECT_EQ(menu->peakSlider(2)->getPercent(), 40);

    // A move of the slider stores its count; a refresh stores nothing.
    menu->peakSlider(2)->setPercent(39);
    // 39 lies just under the step at 40, so it rounds down to one peak; one percent more brings
    // the two back.
    EXPECT_EQ(state.spectrumSettings.peakCounts[3], 1);
    EXPECT_EQ(menu->peakCountLabel(2)->getString(), "1");
    menu->peakSlider(2)->setPercent(40);
    EXPECT_EQ(state.spectrumSettings.peakCounts[3], 2);
    // The 6 GHz guide row is there, the 5 GHz one is not.
    EXPECT_NE(menu->guideButton(SpectrumMeasure::Guide6), nullptr);
    EXPECT_EQ(menu->guideButton(SpectrumMeasure::Guide5), nullptr);
}

// The titles are two short lines wide: a title that wraps keeps its second
// line inside the title, in every peak row as in the guide rows.
TEST_F(SpectrumMeasureMenuTest, AWrappedTitleShowsBothItsLines)
{
    state.spectrumSettings.viewMode = ViewMode::traces;
    state.spectrumSettings.traceWave = {TraceWave::maxHold, TraceWave::minHold, TraceWave::none};
    SpectrumMeasure* menu = open();
    for (int i = 0; i < 2; ++i) {
        kite::ui::Text* title = menu->peakTitle(i);
        auto* label = static_cast<kite::Label*>(title->getVirtualRenderer());
        // Asserted first because a title on one line would pass the height check without proving
        // anything about wrapping.
        ASSERT_GE(label->getStringNumLines(), 2) << title->getString() << " wraps at this width";
        EXPECT_GE(title->getContentSize().height + 0.5f,
                  static_cast<float>(label->getStringNumLines()) * label->getLineHeight())
            << title->getString();
    }
}

TEST_F(SpectrumMeasureMenuTest, InTheWaterfallViewTheRowsEditItsTwoAxes)
{
    state.spectrumSettings.viewMode = ViewMode::waterfall;
    SpectrumMeasure* menu = open();
    EXPECT_EQ(menu->peakTitle(0)->getString(), localize("SPECTRUM_MEASURE_PEAKS_HORZ_TITLE"));
    EXPECT_EQ(menu->peakTitle(1)->getString(), localize("SPECTRUM_MEASURE_PEAKS_VERT_TITLE"));
    EXPECT_FALSE(menu->peakSlider(2)->isEnabled());
    menu->peakSlider(0)->setPercent(20);
    menu->peakSlider(1)->setPercent(60);
    // Copied after the two valid moves, so the comparison isolates the third slider. Setting its
    // percentage from code works although it is disabled, so the menu itself must store nothing
    // for it.
    const std::array<uint8_t, 7> before = state.spectrumSettings.peakCounts;
    menu->peakSlider(2)->setPercent(100);
    // The axes have their own slots after those of the waves: 20 percent stores 1 at 5, and 60
    // percent stores 3 at 6.
    EXPECT_EQ(state.spectrumSettings.peakCounts[5], 1);
    EXPECT_EQ(state.spectrumSettings.peakCounts[6], 3);
    EXPECT_EQ(state.spectrumSettings.peakCounts, before);
}

TEST_F(SpectrumMeasureMenuTest, OpeningAndRefreshingLeaveTheSettingsByteForByte)
{
    state.spectrumSettings.viewMode = ViewMode::traces;
    // The second raw trace is drawn with a count of 0, so a refresh that stored what its slider
    // shows could overwrite a real count.
    state.spectrumSettings.traceWave = {TraceWave::raw, TraceWave::raw, TraceWave::none};
    state.spectrumSettings.peakCounts = {3, 2, 1, 4, 0, 5, 2};
    SpectrumSettings before = state.spectrumSettings;
    SpectrumMeasure* menu = open();
    for (int i = 0; i < 3; ++i) {
        menu->setNeedsContentUpdate();
        frame();
    }
    // Comparing the whole object also covers fields that this test does not name.
    EXPECT_EQ(std::memcmp(&before, &state.spectrumSettings, sizeof before), 0);
}

TEST_F(SpectrumMeasureMenuTest, TheSixGigahertzGuidePickerAndTheInformationSwitch)
{
    SpectrumMeasure* menu = open();
    // The row and title queries answer for the kind of picker opened last, so this call must come
    // first.
    menu->openPicker(SpectrumMeasure::Guide6);
    EXPECT_EQ(menu->numberOfRowsInComponent(0), 3);
    EXPECT_EQ(menu->titleForRow(0, 1), localize("SPECTRUM_MEASURE_GUIDE_6E_80MHZ"));
    // This picker is not put on screen; it only carries the selected rows into the close callback.
    // Row 1 stores 12 and row 2 stores 13.
    PickerViewMenu* picker = PickerViewMenu::create();
    picker->setSelectedRows({1});
    menu->pickerViewMenuDidClose(picker);
    EXPECT_EQ(state.spectrumSettings.guide6, 12);
    picker->setSelectedRows({2});
    menu->pickerViewMenuDidClose(picker);
    EXPECT_EQ(state.spectrumSettings.guide6, 13);

    ASSERT_NE(menu->informationButton(false), nullptr);
    menu->setInformationShown(false);
    EXPECT_EQ(state.spectrumSettings.ssidInfoShown, 0);
    // Switched off while open: the rows stay, disabled.
    state.spectrumSettings.ssidScanOn = 0;
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_FALSE(menu->informationButton(true)->isEnabled());
    EXPECT_FALSE(menu->siteEvaluationButton()->isEnabled());
}

TEST_F(SpectrumMeasureMenuTest, WithoutAccessPointsThereIsNoSiteEvaluationRow)
{
    // Support is read when the menu is built, so the buttons are null here, whereas switching
    // scans off in an open menu only disables them.
    state.hardware.supportsSsid = 0;
    SpectrumMeasure* menu = open();
    EXPECT_EQ(menu->siteEvaluationButton(), nullptr);
    EXPECT_EQ(menu->informationButton(true), nullptr);
}

// A node's box in window points.
Rect windowBox(const kite::Node* node)
{
    // A bounding box is in the parent's space, so the node needs a parent. Both corners are
    // converted, rather than the origin alone, so that the scale of the ancestors enters the size
    // too.
    const Rect box = node->getBoundingBox();
    const kite::Vec2 origin = node->getParent()->convertToWorldSpace(box.origin);
    const kite::Vec2 corner =
        node->getParent()->convertToWorldSpace(box.origin + kite::Vec2(box.size.width, box.size.height));
    return Rect(origin.x, origin.y, corner.x - origin.x, corner.y - origin.y);
}

// The slider's ball is centred on its bar's end at 0 and at the most: it
// covered the last letter of "No Peaks" at 0. It now stays clear of the
// title's text and of the count's box at both ends.
TEST_F(SpectrumMeasureMenuTest, ASlidersBallCoversNeitherTitleNorCountAtEitherEnd)
{
    state.spectrumSettings.viewMode = ViewMode::traces;
    state.spectrumSettings.traceWave = {TraceWave::none, TraceWave::none, TraceWave::none};
    SpectrumMeasure* menu = open();
    for (int i = 0; i < 3; ++i) {
        // The renderer is measured because the text widget's own box can be wider than its
        // letters.
        const Rect text = windowBox(menu->peakTitle(i)->getVirtualRenderer());
        const Rect count = windowBox(menu->peakCountLabel(i));
        for (int percent : {0, 100}) {
            menu->peakSlider(i)->setPercent(percent);
            const Rect ball = windowBox(menu->peakSlider(i)->getSlidBallNormalRenderer());
            // A ball without width could pass both comparisons below while covering nothing
            // visible.
            ASSERT_GT(ball.size.width, 0.0f);
            // Half a point of overlap is allowed for rounding.
            EXPECT_GE(ball.getMinX() + 0.5f, text.getMaxX()) << "row " << i << " at " << percent;
            EXPECT_LE(ball.getMaxX(), count.getMinX() + 0.5f) << "row " << i << " at " << percent;
        }
    }
}

} // namespace
