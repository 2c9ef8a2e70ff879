/*
 * Offers the colour schemes as one button a row and stores the one pressed. The row and button
 * lists are filled together, so one index serves both and is also the scheme number. A press
 * writes the settings, asks for a refresh that moves the selection, and marks the bands for
 * redrawing under the trace mutex.
 */
#include "ui/menus/SpectrumColorMenu.h"

#include "base/Director.h"
#include "records/StateLock.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"

#include <array>

namespace {

// Fixed titles, not localised.
constexpr std::array<const char*, SpectrumColorMenu::kSchemeCount> kTitles{"RAINBOW", "FIRE", "X-RAY", "GREEN"};

} // namespace

SpectrumColorMenu* SpectrumColorMenu::create() { return createNode<SpectrumColorMenu>(); }

bool SpectrumColorMenu::init()
{
    if (!MenuLayer::init())
        return false;
    for (int scheme = 0; scheme < kSchemeCount; ++scheme) {
        kite::ui::Layout* row = createHorizontalLayout();
        kite::ui::Button* button = createButton(kTitles[static_cast<size_t>(scheme)], getFontSize());
        if (!row || !button)
            return false;
        // The scheme is captured by value, since the loop variable is gone by the time of a touch.
        button->addTouchEventListener([this, scheme](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED)
                chooseScheme(scheme);
        });
        row->addChild(button);
        addContent(row);
        rows_.pushBack(row);
        buttons_.pushBack(button);
    }
    return true;
}

float SpectrumColorMenu::getMenuWidth() const
{
    const double visibleWidth = kite::Director::getInstance()->getVisibleSize().width;
    // On a visible width of 1000, class 0 gives 500 and classes 1 and 2 give 300; other classes
    // get a fixed width.
    switch (AppState::getInstance()->displayClass) {
    case 0:
        return static_cast<float>(0.5 * visibleWidth);
    case 1:
    case 2:
        return static_cast<float>(0.3 * visibleWidth);
    default:
        return 288.0f;
    }
}

void SpectrumColorMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    const int64_t index = rows_.getIndex(row);
    // A row that is not in the list has a negative index and keeps the base class's spacing.
    if (index < 0)
        return;
    const kite::ui::Margin& margin = getMargin();
    setWidgetWidth(buttons_.at(index), getContentSize().width - margin.left - margin.right);
}

void SpectrumColorMenu::updateContent()
{
    const int stored = AppState::getInstance()->spectrumSettings.waterfallColorScheme;
    // A stored number outside 0 to 3 leaves every button unselected.
    for (int64_t i = 0; i < buttons_.size(); ++i)
        setButtonSelected(buttons_.at(i), i == stored);
}

void SpectrumColorMenu::chooseScheme(int scheme)
{
    AppState& state = *AppState::getInstance();
    state.spectrumSettings.heatMapColorScheme = scheme;
    state.spectrumSettings.waterfallColorScheme = scheme;
    setNeedsContentUpdate();
    // Every band's heat map is recoloured and its waterfall redrawn.
    lockMutexPolling(state.traceMutex);
    state.markBandsForRedraw();
    // There must be no return between the lock and this line, or the mutex would stay locked.
    state.traceMutex.unlock();
    usage::increment(state, usage::buttonPresses);
}
