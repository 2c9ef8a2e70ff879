/*
 * Builds the settings menu from rows of named buttons, labels and a slider, and turns presses into
 * changes of the app state. init creates the rows, and addRow records each with a shape by which
 * applyItemSpacing later divides the width. updateContent reads the state back and marks the
 * buttons that match it, finding them by name. A widget or row that cannot be created sets
 * failed_, which stays set and makes init return false.
 */
#include "ui/menus/SettingsMenu.h"

#include "base/Director.h"
#include "platform/FontDefinition.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuAppState.h"
#include "ui/menus/SettingBitChoices.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float minimumPersistence = 0.1f;
constexpr float maximumPersistence = 20.0f;
constexpr int slotCount = 3;

// Measures by creating a label that is never added to the menu; the width is 0 when none can be
// created.
float textWidth(const std::string& text, float fontSize)
{
    kite::ui::Text* measure = MenuLayer::createLabel(text, fontSize);
    return measure ? measure->getContentSize().width : 0.0f;
}

float buttonWidth(const std::string& title, float fontSize)
{
    kite::ui::Button* measure = MenuLayer::createButton(title, fontSize);
    return measure ? measure->getContentSize().width : 0.0f;
}

} // namespace

SettingsMenu* SettingsMenu::create() { return createNode<SettingsMenu>(); }

// The name is the key by which findButton later reaches the button, so it has to be unique in the
// menu and match the names used in updateContent.
kite::ui::Button* SettingsMenu::addButton(const std::string& name, const std::string& title,
                                          std::function<void()> onPress)
{
    kite::ui::Button* button = createButton(title, getFontSize());
    if (!button) {
        failed_ = true;
        return nullptr;
    }
    button->setName(name);
    button->addTouchEventListener([onPress = std::move(onPress)](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        // The press counts when the touch ends on the button; its beginning, its moves and a
        // cancelled touch do nothing.
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onPress();
    });
    // retained_ holds the reference, while buttons_ is the list findButton searches.
    retained_.pushBack(button);
    buttons_.push_back(button);
    return button;
}

kite::ui::Text* SettingsMenu::addLabel(const std::string& text)
{
    kite::ui::Text* label = createLabel(text, getFontSize());
    if (!label) {
        failed_ = true;
        return nullptr;
    }
    retained_.pushBack(label);
    return label;
}

bool SettingsMenu::addRow(RowShape shape, std::initializer_list<kite::Node*> widgets)
{
    kite::ui::Layout* layout = createHorizontalLayout();
    // The widgets are created before this call, so a failure among them arrives here as a null
    // entry or as failed_ already set. After one failure the later rows are refused too.
    if (failed_ || !layout || std::find(widgets.begin(), widgets.end(), nullptr) != widgets.end()) {
        failed_ = true;
        return false;
    }
    for (kite::Node* widget : widgets)
        layout->addChild(widget);
    retained_.pushBack(layout);
    rows_.push_back({layout, shape});
    addContent(layout);
    return true;
}

// The handlers keep a reference to the row, so it has to live as long as the buttons; init passes
// members of the menu. The middle button bears the plain row name, under which updateChoiceButton
// finds it.
bool SettingsMenu::addCyclerRow(ChoiceRow& row)
{
    const std::string name = row.name;
    return addRow(RowShape::cycler,
                  {addButton(name + "<", "<", [this, &row] { stepChoice(row, -1); }),
                   addButton(name, LOCALIZE(row.choices->titleKey(0)), [this, &row] { pressChoice(row); }),
                   addButton(name + ">", ">", [this, &row] { stepChoice(row, 1); })});
}

bool SettingsMenu::addPersistenceRow()
{
    kite::ui::Slider* slider = createSlider();
    kite::ui::Text* value = addLabel("60ms");
    // The null entry makes addRow set failed_, which a missing slider would not do by itself.
    if (!slider || !value)
        return addRow(RowShape::persistence, {nullptr});
    slider->addEventListener(
        [this](kite::Ref* sender, kite::ui::Slider::EventType type) { onSliderEvent(sender, type); });
    value->setTextHorizontalAlignment(kite::TextHAlignment::RIGHT);
    retained_.pushBack(slider);
    persistenceSlider_ = slider;
    persistenceValue_ = value;
    return addRow(RowShape::persistence, {addLabel(LOCALIZE("SETTINGS_PERSISTANCE_TITLE") + "   "), slider, value});
}

bool SettingsMenu::addConfigurationRows()
{
    resetButton_ = addButton("reset", LOCALIZE("SETTINGS_CONFIG_RESET_BUTTON"), [this] { pressReset(); });
    if (!addRow(RowShape::single, {resetButton_}))
        return false;
    // The names run from save1 and load1 to save3 and load3, and updateContent composes the same
    // ones. Each handler copies its slot number.
    for (int slot = 1; slot <= slotCount; ++slot) {
        const std::string n = std::to_string(slot);
        if (!addRow(
                RowShape::titledPair,
                {addLabel(LOCALIZE(("SETTINGS_CONFIG_" + n + "_TITLE").c_str())),
                 addButton("save" + n, LOCALIZE("SETTINGS_CONFIG_SAVE_BUTTON"), [this, slot] { pressSave(slot); }),
                 addButton("load" + n, LOCALIZE("SETTINGS_CONFIG_LOAD_BUTTON"), [this, slot] { pressLoad(slot); })}))
            return false;
    }
    return true;
}

bool SettingsMenu::init()
{
    if (!MenuLayer::init())
        return false;
    const AppState& state = appState();
    // Read once while the rows are built: it decides whether the persistence row exists in this
    // menu at all.
    const bool power = state.commonSettings.displayMode == DisplayMode::power;
    // The results of addRow can be ignored here because failed_ remembers a failure until the end
    // of init.
    addRow(RowShape::pair, {addButton("lines", LOCALIZE("SETTINGS_LINES_BUTTON"),
                                      [this] {
                                          appState().commonSettings.traceStyle = TraceStyle::lines;
                                          setNeedsContentUpdate();
                                          usage::increment(appState(), usage::buttonPresses);
                                      }),
                            addButton("dots", LOCALIZE("SETTINGS_DOTS_BUTTON"), [this] {
                                appState().commonSettings.traceStyle = TraceStyle::dots;
                                setNeedsContentUpdate();
                                usage::increment(appState(), usage::buttonPresses);
                            })});
    addCyclerRow(graticuleRow_);
    addCyclerRow(alertRow_);
    if (power)
        addPersistenceRow();
    // Makes a press handler that stores one fixed value in one field of the common settings. The
    // field is given as a member pointer, so the same code serves the units and the axis legends.
    const auto storeByte = [this]<typename Field>(Field CommonSettings::*field, Field value) {
        return [this, field, value] {
            appState().commonSettings.*field = value;
            setNeedsContentUpdate();
            usage::increment(appState(), usage::buttonPresses);
        };
    };
    addRow(RowShape::titledPair, {addLabel(LOCALIZE("SETTINGS_UNITS_TITLE")),
                                  addButton("dBm", "dBm", storeByte(&CommonSettings::units, PowerUnits::dBm)),
                                  addButton("mW", "mW", storeByte(&CommonSettings::units, PowerUnits::watts))});
    // The values are written as uint8_t because Field is deduced from both arguments; a plain 0
    // would be an int and not compile.
    addRow(RowShape::titledPair,
           {addLabel(LOCALIZE("SETTINGS_AXIS_LEGENDS_TITLE")),
            addButton("legendsOff", LOCALIZE("BUTTON_OFF"), storeByte(&CommonSettings::axisLegends, uint8_t{0})),
            addButton("legendsOn", LOCALIZE("BUTTON_ON"), storeByte(&CommonSettings::axisLegends, uint8_t{1}))});
    addRow(RowShape::single,
           {addButton("screenshot", LOCALIZE("SETTINGS_SCREENSHOT_BUTTON"), [this] { pressScreenshot(); })});
    addRow(RowShape::titledPair,
           {addLabel(LOCALIZE("SETTINGS_DATA_LOG_TITLE")),
            addButton("dataStart", LOCALIZE("SETTINGS_DATA_START_BUTTON"), [this] { pressDataLogStart(); }),
            addButton("dataStop", LOCALIZE("SETTINGS_DATA_STOP_BUTTON"), [this] { pressDataLogStop(); })});
    addRow(RowShape::single,
           {addButton("files", LOCALIZE("SETTINGS_MANAGE_FILES_BUTTON"), [this] { pressManageFiles(); })});
    // The reset, save and load rows are left out only for a capture replay outside power mode.
    if (power || !state.captureReplayMode)
        addConfigurationRows();
    return !failed_;
}

float SettingsMenu::getMenuWidth() const
{
    const double visibleWidth = kite::Director::getInstance()->getVisibleSize().width;
    // For a visible width of 1000 the menu is 600 wide in class 0, 400 in classes 1 and 2, and 384
    // in the others.
    switch (appState().displayClass) {
    case 0:
        return static_cast<float>(0.6 * visibleWidth);
    case 1:
    case 2:
        return static_cast<float>(0.4 * visibleWidth);
    default:
        return 384.0f;
    }
}

void SettingsMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    const auto found = std::find_if(rows_.begin(), rows_.end(), [row](const Row& r) { return r.layout == row; });
    // A row that addRow did not record keeps the spacing the base class gave it.
    if (found == rows_.end())
        return;
    const kite::ui::Margin& margin = getMargin();
    // The width left for widgets and the gaps between them. The examples below take it as 400 with
    // a spacing of 10.
    const float width = getContentSize().width - margin.left - margin.right;
    const float spacing = getItemSpacing();
    const auto& widgets = row->getChildren();
    // The index follows the order in which the widgets were listed for addRow, so reordering a row
    // there means changing its case here. The cast relies on each child being a widget.
    const auto widget = [&widgets](int64_t i) { return static_cast<kite::ui::Widget*>(widgets.at(i)); };
    switch (found->shape) {
    // Two equal halves around one gap: 195 each.
    case RowShape::pair:
        for (int64_t i = 0; i < 2; ++i)
            setWidgetWidth(widget(i), (width - spacing) / 2);
        break;
    case RowShape::cycler: {
        // Each arrow gets twice its natural width. If that makes 40, the middle button gets 400 -
        // (80 + 20) = 300.
        const float arrow = 2 * buttonWidth("<", getFontSize());
        setWidgetWidth(widget(0), arrow);
        setWidgetWidth(widget(1), width - (2 * arrow + 2 * spacing));
        setWidgetWidth(widget(2), arrow);
        break;
    }
    case RowShape::persistence: {
        // Measured from a sample longer than the longest value, 20.0s, so the slider keeps its
        // width while the number changes.
        const float valueWidth = textWidth("   30.0s", getFontSize());
        const float titleWidth = widget(0)->getContentSize().width;
        setWidgetWidth(widget(1), width - (2 * spacing + titleWidth + valueWidth));
        // Without this the label would shrink to its text again, and its right alignment would
        // have no room to work in.
        widget(2)->ignoreContentAdaptWithSize(false);
        setWidgetWidth(widget(2), valueWidth);
        break;
    }
    // The title keeps its natural width and the two buttons share the rest: a title of 80 leaves
    // 150 for each.
    case RowShape::titledPair: {
        const float titleWidth = widget(0)->getContentSize().width;
        for (int64_t i = 1; i < 3; ++i)
            setWidgetWidth(widget(i), (width - (2 * spacing + titleWidth)) / 2);
        break;
    }
    case RowShape::single:
        setWidgetWidth(widget(0), width);
        break;
    }
}

void SettingsMenu::updateContent()
{
    MenuLayer::updateContent();
    const AppState& state = appState();
    const CommonSettings& common = state.commonSettings;
    setButtonSelected(findButton("lines"), common.traceStyle == TraceStyle::lines);
    setButtonSelected(findButton("dots"), common.traceStyle == TraceStyle::dots);
    updateGraticuleButton();
    updateAlertButton();
    // The slider exists only when the menu was built in power mode.
    if (persistenceSlider_) {
        persistenceSlider_->setPercent(persistencePercent(state.powerSettings.persistenceSeconds));
        updatePersistenceLabel();
    }
    setButtonSelected(findButton("dBm"), common.units == PowerUnits::dBm);
    setButtonSelected(findButton("mW"), common.units == PowerUnits::watts);
    setButtonSelected(findButton("legendsOff"), common.axisLegends == 0);
    setButtonSelected(findButton("legendsOn"), common.axisLegends == 1);
    updateDataLogButtons();
    // These buttons start an action and stand for no stored setting, so they are shown unselected.
    setButtonSelected(findButton("files"), false);
    for (const char* prefix : {"save", "load"})
        for (int slot = 1; slot <= slotCount; ++slot)
            setButtonSelected(findButton(prefix + std::to_string(slot)), false);
    setButtonSelected(resetButton_, false);
}

// Gives null for a name whose row was not built, such as the save buttons when the configuration
// rows are left out.
kite::ui::Button* SettingsMenu::findButton(const std::string& name) const
{
    const auto found = std::find_if(buttons_.begin(), buttons_.end(),
                                    [&name](const kite::ui::Button* b) { return b->getName() == name; });
    return found == buttons_.end() ? nullptr : *found;
}

// The title comes from the choice the menu is showing, the selection from the bits in the app
// state.
void SettingsMenu::updateChoiceButton(const ChoiceRow& row)
{
    kite::ui::Button* button = findButton(row.name);
    if (!button)
        return;
    button->setTitleText(LOCALIZE(row.choices->titleKey(row.choice)));
    setButtonSelected(button, row.choices->isSelected(row.choice, appState().*row.bits));
}

// Stepping changes only which choice is shown; the stored bits stay as they are until the middle
// button is pressed.
void SettingsMenu::stepChoice(ChoiceRow& row, int step)
{
    row.choice = row.choices->stepped(row.choice, step);
    updateChoiceButton(row);
    usage::increment(appState(), usage::buttonPresses);
}

void SettingsMenu::pressChoice(ChoiceRow& row)
{
    AppState& state = appState();
    // The row's member pointer selects which bit set of the app state is changed, so graticule and
    // alerts share this code.
    state.*row.bits = row.choices->pressed(row.choice, state.*row.bits);
    updateChoiceButton(row);
    usage::increment(state, usage::buttonPresses);
}

void SettingsMenu::updateGraticuleButton() { updateChoiceButton(graticuleRow_); }

void SettingsMenu::updateAlertButton() { updateChoiceButton(alertRow_); }

void SettingsMenu::pressGraticuleStep(int step) { stepChoice(graticuleRow_, step); }

void SettingsMenu::pressGraticule() { pressChoice(graticuleRow_); }

void SettingsMenu::pressAlertStep(int step) { stepChoice(alertRow_, step); }

void SettingsMenu::pressAlert() { pressChoice(alertRow_); }

int SettingsMenu::persistencePercent(float seconds)
{
    // The factor is about 1 / 0.199, the inverse of persistenceSeconds. The cast drops the
    // fraction: 2.0 s gives 9.55 and so 9 percent.
    const double percent = (static_cast<double>(seconds) - 0.1) * 5.0251255;
    return std::clamp(static_cast<int>(percent), 0, 100);
}

float SettingsMenu::persistenceSeconds(int percent)
{
    // One percent is 0.199 s: 0 gives 0.1 s, 50 gives 10.05 s and 100 gives 20 s. The clamp also
    // catches rounding at the ends.
    return std::clamp(static_cast<float>(percent) * 0.199f + 0.1f, minimumPersistence, maximumPersistence);
}

void SettingsMenu::updatePersistenceLabel()
{
    if (!persistenceValue_)
        return;
    char text[32];
    // Shows the stored seconds and not the slider's percent, to one decimal: 1.891 reads 1.9s.
    std::snprintf(text, sizeof text, "%.1fs", static_cast<double>(appState().powerSettings.persistenceSeconds));
    persistenceValue_->setString(text);
}

void SettingsMenu::onSliderEvent(kite::Ref* sender, kite::ui::Slider::EventType type)
{
    if (sender != persistenceSlider_ || type != kite::ui::Slider::EventType::ON_PERCENTAGE_CHANGED)
        return;
    // A refresh places the slider on the stored value: storing the slider's
    // whole percent back would move it (2.0 s would become 1.891 s).
    if (isRefreshingContent())
        return;
    // The label is rewritten directly, so a drag needs no refresh of the whole menu.
    appState().powerSettings.persistenceSeconds = persistenceSeconds(persistenceSlider_->getPercent());
    updatePersistenceLabel();
}
