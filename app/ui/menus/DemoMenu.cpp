/*
 * Lets the person choose the demo's instrument model and recorded signal, each from a picker
 * opened by its button. Both pickers use this menu as data source and delegate, and pickerKind_
 * says which one is open and so which rows to give. When a picker closes, its row is turned into a
 * model or signal number through the tables below and stored in the demo settings. The connection
 * is then restarted, or the settings are resent, or nothing more happens while an instrument is
 * connected.
 */
#include "ui/menus/DemoMenu.h"

#include "base/Director.h"
#include "base/RefHolding.h"
#include "records/DemoSettings.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuAppState.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/MenuScene.h"
#include "ui/scene/main/MainScene.h"

#include <algorithm>
#include <array>
#include <vector>

using kite::Size;

namespace {

// Shown for a model or signal number outside the tables, for instance one from stored settings.
constexpr const char* kUnknown = "Unknown";

// The offered signals and the accepted range are kept apart because they can differ: the last
// model offers only signal 1 but also accepts 0.
struct ModelEntry {
    const char* titleKey;
    std::vector<int> signals; // offered, in the picker's row order
    int lowestSignal;         // the signals it plays, and the one it plays
    int highestSignal;        // in place of any other
    int fallbackSignal;
};

// The position in this table is the model number kept in demoSettings.demoModel, so the order must
// not change. Rows can be shown in another order through kModelRows.
const std::array<ModelEntry, 7> kModels{{
    {"DEMO_HDWR_SONDU", {0, 1, 2, 3}, 0, 3, 1},
    {"DEMO_HDWR_SONDU_ARIA", {0, 1, 2, 3}, 0, 3, 1},
    {"DEMO_HDWR_SONDU_Tern", {0, 1}, 0, 1, 1},
    {"DEMO_HDWR_SONDU_900MHZ", {4, 5, 6, 7, 8, 9}, 4, 9, 4},
    {"DEMO_HDWR_SONDU_433MHZ", {10, 11}, 10, 11, 10},
    {"DEMO_HDWR_SONDU_Tern_V2", {0, 1}, 0, 1, 1},
    {"DEMO_HDWR_SONDU_6E", {1}, 0, 1, 1},
}};

// The model picker's rows: the 433 MHz model before the 900 MHz one.
constexpr std::array<int, 7> kModelRows{0, 1, 2, 4, 3, 5, 6};

// Indexed by signal type, the numbers used in the signals lists of kModels.
constexpr std::array<const char*, 12> kSignalKeys{{
    "DEMO_SIGNAL_TYPE_NONE",
    "DEMO_SIGNAL_TYPE_WIFI",
    "DEMO_SIGNAL_TYPE_DECT",
    "DEMO_SIGNAL_TYPE_DSSS",
    "DEMO_SIGNAL_TYPE_900MHZ_USA",
    "DEMO_SIGNAL_TYPE_900MHZ_CHINA",
    "DEMO_SIGNAL_TYPE_900MHZ_EUROPE",
    "DEMO_SIGNAL_TYPE_900MHZ_JAPAN",
    "DEMO_SIGNAL_TYPE_900MHZ_KOREA",
    "DEMO_SIGNAL_TYPE_900MHZ_SINGAPORE",
    "DEMO_SIGNAL_TYPE_315MHZ",
    "DEMO_SIGNAL_TYPE_433MHZ",
}};

// The sub-GHz models: a new signal of theirs starts the demo again.
constexpr int kModel900MHz = 3;
// These two numbers are positions in kModels and have to follow any change there.
constexpr int kModel433MHz = 4;
// Signal types from here on are sub-GHz recordings.
constexpr int kFirstSubGhzSignal = 4;

// The bounds check for the model tables: a number below 0 or above 6 gives null, and each caller
// has its own answer for that.
const ModelEntry* entryOf(int model)
{
    return model >= 0 && model < static_cast<int>(kModels.size()) ? &kModels[static_cast<size_t>(model)] : nullptr;
}

} // namespace

DemoMenu* DemoMenu::create() { return createNode<DemoMenu>(); }

DemoMenu::~DemoMenu()
{
    // Gives up the references taken in init. The rows and their parents hold their own, so the
    // order here doesn't matter.
    kite::releaseAndClear(headingRow_);
    kite::releaseAndClear(modelRow_);
    kite::releaseAndClear(signalRow_);
    kite::releaseAndClear(headingLabel_);
    kite::releaseAndClear(modelLabel_);
    kite::releaseAndClear(signalLabel_);
    kite::releaseAndClear(modelButton_);
    kite::releaseAndClear(signalButton_);
}

bool DemoMenu::init()
{
    if (!MenuLayer::init())
        return false;
    const float fontSize = getFontSize();
    // The menu keeps its own reference to each node, as it goes on using them through these
    // members after they have joined the rows.
    kite::assignRetained(headingRow_, createHorizontalLayout());
    kite::assignRetained(modelRow_, createHorizontalLayout());
    kite::assignRetained(signalRow_, createHorizontalLayout());
    kite::assignRetained(headingLabel_, createLabel(LOCALIZE("DEMO_VARNEL_HDWR_TITLE"), fontSize));
    kite::assignRetained(modelLabel_, createLabel(LOCALIZE("DEMO_HDWR_TITLE"), fontSize));
    kite::assignRetained(signalLabel_, createLabel(LOCALIZE("DEMO_SIGNAL_TYPE_TITLE"), fontSize));
    // These two titles only fill the buttons until updateContent puts in the chosen model and
    // signal.
    kite::assignRetained(modelButton_, createButton(LOCALIZE("DEMO_HDWR_SONDU"), fontSize));
    kite::assignRetained(signalButton_, createButton(LOCALIZE("DEMO_SIGNAL_TYPE_NONE"), fontSize));
    const std::array<kite::Node*, 8> nodes{headingRow_, modelRow_,    signalRow_,   headingLabel_,
                                           modelLabel_, signalLabel_, modelButton_, signalButton_};
    // Checked before anything is added, so init fails as a whole rather than building a menu that
    // lacks a label or button.
    if (std::find(nodes.begin(), nodes.end(), nullptr) != nodes.end())
        return false;
    headingRow_->addChild(headingLabel_);
    modelRow_->addChild(modelLabel_);
    modelRow_->addChild(modelButton_);
    signalRow_->addChild(signalLabel_);
    signalRow_->addChild(signalButton_);
    for (kite::Node* row : {headingRow_, modelRow_, signalRow_})
        addContent(row);
    // Only the end of a touch opens the picker; the begin and move events pass through here too.
    modelButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onModelButton();
    });
    signalButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onSignalButton();
    });
    return true;
}

// A share of the visible width for classes 0 to 2, and a fixed width for the rest. At 1000 visible
// units the three give 800, 550 and 450.
float DemoMenu::getMenuWidth() const
{
    const double visibleWidth = kite::Director::getInstance()->getVisibleSize().width;
    switch (appState().displayClass) {
    case 0:
        return static_cast<float>(0.8 * visibleWidth);
    case 1:
        return static_cast<float>(0.55 * visibleWidth);
    case 2:
        return static_cast<float>(0.45 * visibleWidth);
    default:
        return 384.0f;
    }
}

// Sizes the widgets of all three rows whichever row is passed. It runs on each call from the same
// measurements, so repeating it gives the same result.
void DemoMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    const kite::ui::Margin& margin = getMargin();
    const float width = getContentSize().width - margin.left - margin.right;
    // Measured as the menu's labels are made, at the font size in force (the
    // labels were made before the controller gave the menu its font size),
    // with a space's room: at its text's own width the label wraps its
    // last letter away.
    // The two titles share the width of the wider one in the language shown.
    const Size title(widestLabelWidth({modelLabel_->getString() + " ", signalLabel_->getString() + " "}, getFontSize()),
                     menuLabelSize(signalLabel_->getString() + " ", getFontSize()).height);
    // Fixed sizes are switched on before they are set; otherwise a label would go on taking the
    // size of its own text.
    for (kite::ui::Text* label : {headingLabel_, modelLabel_, signalLabel_})
        label->ignoreContentAdaptWithSize(false);
    headingLabel_->setContentSize(Size(width, title.height));
    for (kite::ui::Text* label : {modelLabel_, signalLabel_})
        label->setContentSize(title);
    // The button gets what the title and the gap leave. With a width of 360, a title of 120 and a
    // spacing of 10 it is 230 wide.
    for (kite::ui::Button* button : {modelButton_, signalButton_})
        setWidgetWidth(button, width - (title.width + getItemSpacing()));
}

void DemoMenu::updateContent()
{
    // Titles are read from the settings each time, so a choice needs only to be stored and an
    // update asked for.
    const DemoSettings& demo = appState().demoSettings;
    modelButton_->setTitleText(modelTitle(demo.demoModel));
    signalButton_->setTitleText(signalTitle(demo.demoScenario));
    setButtonSelected(modelButton_, false);
    setButtonSelected(signalButton_, false);
}

std::string DemoMenu::modelTitle(int model)
{
    const ModelEntry* entry = entryOf(model);
    return entry ? LOCALIZE(entry->titleKey) : kUnknown;
}

std::string DemoMenu::signalTitle(int signal)
{
    return signal >= 0 && signal < static_cast<int>(kSignalKeys.size())
               ? LOCALIZE(kSignalKeys[static_cast<size_t>(signal)])
               : kUnknown;
}

// A row outside the table falls back to model 0. Row 3 gives model 4 and row 4 gives model 3, the
// swapped pair.
int DemoMenu::modelForRow(int row)
{
    return row >= 0 && row < static_cast<int>(kModelRows.size()) ? kModelRows[static_cast<size_t>(row)] : 0;
}

// The reverse of modelForRow, used to open the picker on the current model. An unknown model opens
// it on row 0.
int DemoMenu::rowForModel(int model)
{
    const auto found = std::find(kModelRows.begin(), kModelRows.end(), model);
    return found == kModelRows.end() ? 0 : static_cast<int>(found - kModelRows.begin());
}

int DemoMenu::signalCountForModel(int model)
{
    const ModelEntry* entry = entryOf(model);
    return entry ? static_cast<int>(entry->signals.size()) : 0;
}

// Finds the signal behind a picker row, so row 1 of model 4 is signal 11. An unknown model, or a
// row outside a longer list, gives 0.
int DemoMenu::signalTypeForRow(int model, int row)
{
    const ModelEntry* entry = entryOf(model);
    if (!entry)
        return 0;
    if (row >= 0 && row < static_cast<int>(entry->signals.size()))
        return entry->signals[static_cast<size_t>(row)];
    // The one-signal model plays its signal whatever the row.
    return entry->signals.size() == 1 ? entry->signals.front() : 0;
}

// Finds the row to open the signal picker on: signal 6 of model 3 is row 2. A signal the model
// doesn't offer opens it on row 0.
int DemoMenu::rowForSignalType(int model, int signal)
{
    const ModelEntry* entry = entryOf(model);
    if (!entry)
        return 0;
    const auto found = std::find(entry->signals.begin(), entry->signals.end(), signal);
    return found == entry->signals.end() ? 0 : static_cast<int>(found - entry->signals.begin());
}

// Keeps a signal within the model's range, ends included, and otherwise takes the fallback. Signal
// 1 under model 3 becomes 4, and signal 7 under model 0 becomes 1. For an unknown model the signal
// is returned unchanged, as there is no range to test.
int DemoMenu::validSignalType(int model, int signal)
{
    const ModelEntry* entry = entryOf(model);
    if (!entry || (signal >= entry->lowestSignal && signal <= entry->highestSignal))
        return signal;
    return entry->fallbackSignal;
}

// Without an open picker pickerKind_ is 0 and there is no wheel to fill.
int DemoMenu::numberOfComponents() { return pickerKind_ == kModelPicker || pickerKind_ == kSignalPicker ? 1 : 0; }

int DemoMenu::numberOfRowsInComponent(int)
{
    if (pickerKind_ == kModelPicker)
        return static_cast<int>(kModelRows.size());
    // The count depends on the stored model, so the signal picker lists the signals of the model
    // chosen last.
    if (pickerKind_ == kSignalPicker)
        return signalCountForModel(appState().demoSettings.demoModel);
    return 0;
}

std::string DemoMenu::titleForRow(int, int row)
{
    if (pickerKind_ == kModelPicker)
        return modelTitle(modelForRow(row));
    if (pickerKind_ == kSignalPicker)
        return signalTitle(signalTypeForRow(appState().demoSettings.demoModel, row));
    return {};
}

void DemoMenu::openPicker(int kind, int row)
{
    // Set before the push, because the rows and titles the picker asks for depend on it.
    pickerKind_ = kind;
    PickerViewMenu* picker = PickerViewMenu::push(this, this);
    if (!picker)
        return;
    // Opens the wheel on the current choice, so closing it unmoved picks the same value again.
    picker->setSelectedRows({row});
    setNeedsContentUpdate();
    usage::increment(appState(), usage::buttonPresses);
}

void DemoMenu::onModelButton() { openPicker(kModelPicker, rowForModel(appState().demoSettings.demoModel)); }

void DemoMenu::onSignalButton()
{
    const DemoSettings& demo = appState().demoSettings;
    openPicker(kSignalPicker, rowForSignalType(demo.demoModel, demo.demoScenario));
}

// Stores the picked row and decides what the running demo must do. Picking row 3 while model 0
// plays signal 3 gives model 4; signal 3 is outside 10 to 11 and becomes 10, the sub-GHz region
// follows, and the connection restarts.
void DemoMenu::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    if (!picker)
        return;
    const std::vector<int> rows = picker->getSelectedRows();
    const int kind = pickerKind_;
    // Cleared at once, with the kind kept in a local, so that the early returns below also leave
    // no picker marked as open.
    pickerKind_ = 0;
    setNeedsContentUpdate();
    if (rows.empty() || (kind != kModelPicker && kind != kSignalPicker))
        return;
    AppState& state = appState();
    DemoSettings& demo = state.demoSettings;
    MainScene* scene = menuMainScene();
    // While an instrument that left the bus is awaited any pick is the
    // person's choice of the demo over the wait, even of the demo already
    // chosen: the restart gives the wait up. With an instrument on the bus
    // (back while the menu was open), the choice waits for the next demo.
    const bool awaited = state.instrumentAwaited;
    bool restart = awaited;
    if (kind == kModelPicker) {
        const int model = modelForRow(rows.front());
        if (model == demo.demoModel && !awaited)
            return;
        demo.demoModel = static_cast<uint8_t>(model);
        // The old signal may not exist for the new model, so it is brought into range with the
        // model change.
        demo.demoScenario = static_cast<uint8_t>(validSignalType(model, demo.demoScenario));
        restart = true;
    } else {
        const int signal = signalTypeForRow(demo.demoModel, rows.front());
        if (signal == demo.demoScenario && !awaited)
            return;
        demo.demoScenario = static_cast<uint8_t>(validSignalType(demo.demoModel, signal));
        restart = awaited || demo.demoModel == kModel900MHz || demo.demoModel == kModel433MHz;
    }
    // Signals from 4 up also set the spectrum's region; lower ones leave it as it was.
    if (demo.demoScenario >= kFirstSubGhzSignal)
        state.spectrumSettings.subGhzRegion = demoSubGhzRegion(demo.demoScenario, demo.demoModel == kModel900MHz);
    // The choice is already stored at this point, so returning here only leaves the running
    // connection alone.
    if (!scene || (state.deviceConnected && !awaited))
        return;
    if (restart)
        scene->restartConnection();
    else
        scene->requestSettingsChange(true, true, false);
}
