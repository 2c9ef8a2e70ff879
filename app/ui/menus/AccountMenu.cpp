/*
 * Lets the user enter a name and an address, choose a Wi-Fi network and start a site report from
 * them. Buttons built in init run handlers that open a text form or a picker, or check whether the
 * report may run; those dialogs call back into this same object, which writes the results to
 * AppState, and updateContent titles the buttons from there. The picker's rows are indexes into
 * accessPoints_, a copy of the shared network list cut down to the current band, so the copy must
 * be refilled before rows are asked for. The shared list and the chosen target are touched only
 * under the accessPoint lock, held in short blocks.
 */
#include "ui/menus/AccountMenu.h"

#include "base/Director.h"
#include "records/Format.h"
#include "records/Utf8.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/AccountMenuRules.h"
#include "ui/scene/main/MainScene.h"

#include <cmath>
#include <cstring>

namespace {

// Alerts without a delegate: one OK button.
void showAlert(const char* title, const char* message)
{
    // Both texts are localization keys, translated here. When the alert cannot be created the
    // message is dropped and the caller carries on.
    if (AlertViewLayer* alert =
            AlertViewLayer::create(localize(title), localize(message), "", {localize("ALERTVIEW_OK")}))
        alert->show();
}

void setTitle(kite::ui::Button* button, const std::string& title)
{
    if (button)
        button->setTitleText(title);
}

// The alert of a failed precondition, title and message; null for a
// decision that runs or waits.
const char* const* refusalAlert(ReportCheck check, int32_t bandSelector)
{
    // The switch below picks pairs by position, so inserting a pair means renumbering its cases.
    // Static storage keeps the returned pointer valid after the call.
    static constexpr const char* texts[][2] = {
        {"ACCOUNT_MENU_INTERNAL_HDWR_ALERT_TITLE", "ACCOUNT_MENU_INTERNAL_HDWR_ALERT_MSG"},
        {"ACCOUNT_MENU_NO_SSID_ALERT_TITLE", "ACCOUNT_MENU_NO_SSID_ALERT_MSG"},
        {"ACCOUNT_MENU_WRONG_BAND_ALERT_TITLE", "ACCOUNT_MENU_WRONG_BAND_ALERT_MSG"},
        {"ACCOUNT_MENU_SSID_ABSENT_ALERT_TITLE", "ACCOUNT_MENU_SSID_ABSENT_ALERT_MSG"},
        {"ACCOUNT_MENU_SSID_BAND_WRONG_ALERT_TITLE", "ACCOUNT_MENU_SSID_BAND_WRONG_2_4GHZ_ALERT_MSG"},
        {"ACCOUNT_MENU_SSID_BAND_WRONG_ALERT_TITLE", "ACCOUNT_MENU_SSID_BAND_WRONG_5GHZ_ALERT_MSG"},
    };
    switch (check) {
    case ReportCheck::NeedsInstrument:
        return texts[0];
    case ReportCheck::NoNetworkChosen:
        return texts[1];
    case ReportCheck::WrongBand:
        return texts[2];
    case ReportCheck::NetworkAbsent:
        return texts[3];
    case ReportCheck::NetworkOnOtherBand:
        // Selector 1 takes the 5GHZ message, any other value the 2_4GHZ one; the title is the same
        // for both.
        return texts[bandSelector == 1 ? 5 : 4];
    default:
        return nullptr;
    }
}

// The main scene this menu's report runs in: the running scene or, on a
// test stage, the one among its children.
MainScene* mainScene()
{
    // The cast gives null for a null scene as well as for one of another type, so a null test is
    // needed only before walking the children. Only direct children are searched, and the caller
    // must expect null.
    kite::Scene* running = kite::Director::getInstance()->getRunningScene();
    if (auto* scene = dynamic_cast<MainScene*>(running))
        return scene;
    if (running)
        for (kite::Node* child : running->getChildren())
            if (auto* scene = dynamic_cast<MainScene*>(child))
                return scene;
    return nullptr;
}

} // namespace

AccountMenu* AccountMenu::create() { return createNode<AccountMenu>(); }

// Gives back the references addRow took. The null tests cover a menu whose init stopped before the
// rows were built.
AccountMenu::~AccountMenu()
{
    for (kite::Ref* ref : {static_cast<kite::Ref*>(nameButton_), static_cast<kite::Ref*>(addressButton_),
                           static_cast<kite::Ref*>(accessPointButton_), static_cast<kite::Ref*>(generateButton_)})
        if (ref)
            ref->release();
    for (kite::ui::Text* title : titles_)
        if (title)
            title->release();
    for (kite::ui::Layout* row : rows_)
        if (row)
            row->release();
}

// Builds one row, adds it to the menu and stores the widgets through the caller's pointers. The
// row, title and button are each retained because the fields outlive this call and are used in
// later layouts; the destructor holds the matching releases. A null title makes a row with only a
// button, and titleKey is then not read.
kite::ui::Layout* AccountMenu::addRow(const char* titleKey, kite::ui::Text** title, kite::ui::Button** button,
                                      const char* buttonKey, void (AccountMenu::*act)())
{
    kite::ui::Layout* row = createHorizontalLayout();
    row->retain();
    if (title) {
        *title = createLabel(localize(titleKey), getFontSize());
        (*title)->retain();
        row->addChild(*title);
    }
    *button = createButton(localize(buttonKey), getFontSize());
    (*button)->retain();
    (*button)->addTouchEventListener([this, act](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        // Only the end of a touch runs the handler, so one press acts once rather than on each
        // touch event.
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            (this->*act)();
    });
    row->addChild(*button);
    addContent(row);
    return row;
}

bool AccountMenu::init()
{
    if (!MenuLayer::init())
        return false;
    // Rows 0 to 2 share their index with titles_, and applyItemSpacing pairs them with the buttons
    // in this same order: name, address, network. A new titled row has to be added in both places.
    rows_[0] = addRow("ACCOUNT_MENU_NAME_TITLE", &titles_[0], &nameButton_, "ACCOUNT_MENU_NAME_BUTTON",
                      &AccountMenu::editName);
    rows_[1] = addRow("ACCOUNT_MENU_ADDRESS_TITLE", &titles_[1], &addressButton_, "ACCOUNT_MENU_ADDRESS_BUTTON",
                      &AccountMenu::editAddress);
    rows_[2] = addRow("ACCOUNT_MENU_SSID_TITLE", &titles_[2], &accessPointButton_, "ACCOUNT_MENU_SSID_BUTTON",
                      &AccountMenu::pickAccessPoint);
    rows_[3] =
        addRow(nullptr, nullptr, &generateButton_, "ACCOUNT_MENU_GENERATE_REPORT_BUTTON", &AccountMenu::generateReport);
    return true;
}

// A share of the visible width for display classes 0 to 2, a fixed width for any other. On a
// visible width of 1000 that gives 750, 500, 400 and otherwise 384.
float AccountMenu::getMenuWidth() const
{
    const float visible = kite::Director::getInstance()->getVisibleSize().width;
    switch (AppState::getInstance()->displayClass) {
    case 0:
        return 0.75f * visible;
    case 1:
        return 0.5f * visible;
    case 2:
        return 0.4f * visible;
    default:
        return 384.0f;
    }
}

void AccountMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    const kite::ui::Margin& margin = getMargin();
    const float inner = getContentSize().width - margin.left - margin.right;
    // The report row has no title, so its button takes the full width between the margins.
    if (row == rows_[3]) {
        setWidgetWidth(generateButton_, inner);
        return;
    }
    // The three buttons line up after the widest of the translated titles.
    const float titleWidth =
        widestLabelWidth({localize("ACCOUNT_MENU_NAME_TITLE") + " ", localize("ACCOUNT_MENU_ADDRESS_TITLE") + " ",
                          localize("ACCOUNT_MENU_SSID_TITLE") + " "},
                         getFontSize());
    kite::ui::Button* buttons[] = {nameButton_, addressButton_, accessPointButton_};
    // Each call lays out the one row it was given. The title width is measured over all three
    // titles each time, so the rows agree whatever order they are laid out in.
    for (size_t i = 0; i < titles_.size(); ++i) {
        if (row != rows_[i])
            continue;
        // The label has to stop fitting itself to its text first, or the common width would not
        // hold.
        titles_[i]->ignoreContentAdaptWithSize(false);
        setWidgetWidth(titles_[i], titleWidth);
        // The button gets what title and spacing leave: with 360 between the margins, a title
        // width of 100 and a spacing of 10, it is 250 wide.
        setWidgetWidth(buttons[i], inner - (getItemSpacing() + titleWidth));
    }
}

void AccountMenu::updateContent()
{
    setButtonSelected(addressButton_, false);
    setButtonSelected(accessPointButton_, false);
    AppState& state = *AppState::getInstance();
    setTitle(nameButton_, accountFieldTitle(state.accountName));
    setTitle(addressButton_, accountFieldTitle(state.accountAddress));

    // The target is copied under the lock, so the title can be worked out below without holding
    // it.
    SiteEvaluationTarget target;
    {
        StateLocks locks(state, StateLocks::accessPoint);
        target = state.siteEvaluationTarget;
    }
    std::string title;
    // Three cases: a network in the copied list is titled from its entry; one not in it, as before
    // the list is first filled or after a band change, from the name stored with the target; an
    // all-zero BSSID means nothing is chosen and shows the prompt.
    if (const int i = indexOfAccessPoint(target.bssid.data()); i >= 0) {
        const AccessPoint& ap = accessPoints_[static_cast<size_t>(i)];
        // The SSID is bytes with a length, not a terminated string. The length is capped at 32,
        // the longest an SSID can be, so a larger stored value cannot widen the read.
        title = std::string(reinterpret_cast<const char*>(ap.ssid.data()), std::min<size_t>(ap.ssidLength, 32));
        if (title.empty())
            title = localize("ACCOUNT_MENU_HIDDEN_SSID");
    } else if (target.bssid != std::array<uint8_t, 6>{}) {
        title = std::string(reinterpret_cast<const char*>(target.ssid.data()), std::min<size_t>(target.ssidLength, 32));
        if (title.empty())
            title = localize("ACCOUNT_MENU_HIDDEN_SSID");
    } else {
        title = localize("ACCOUNT_MENU_SELECT_ACCESS_POINT");
    }
    setTitle(accessPointButton_,
             accessPointButtonTitle(displayableSsid(reinterpret_cast<const uint8_t*>(title.data()), title.size())));
}

// Opens the form for name and address; which decides only the field that starts with the keyboard.
// If the form cannot be made, nothing changes and no press is counted.
void AccountMenu::openLabelInput(PendingInput which)
{
    LabelInputMenu* input = LabelInputMenu::create();
    if (!input)
        return;
    // One form for both texts, the keyboard in the one whose button was
    // pressed: Tab moves between them as in any form.
    const AppState& state = *AppState::getInstance();
    input->setLabelText(localize("ACCOUNT_MENU_NAME_LABEL_INPUT_TITLE"));
    input->setText(state.accountName);
    input->setPlaceholder(localize("ACCOUNT_MENU_NAME_LABEL_INPUT_PLACEHOLDER"));
    input->addField(localize("ACCOUNT_MENU_ADDRESS_LABEL_INPUT_TITLE"), state.accountAddress,
                    localize("ACCOUNT_MENU_ADDRESS_LABEL_INPUT_PLACEHOLDER"));
    input->setFocusedField(which == Address ? addressField : nameField);
    // Marks a form as open, so that labelInputMenuDidClose takes its texts; it is set before the
    // delegate and the menu are in place.
    pendingInput_ = which;
    input->setDelegate(this);
    MenuController::getInstance()->addMenu(input, kite::Rect::ZERO);
    const kite::Director* director = kite::Director::getInstance();
    const kite::Vec2 origin = director->getVisibleOrigin();
    const kite::Size visible = director->getVisibleSize();
    input->setAnchorPoint({0.5f, 1.0f});
    input->setIgnoreAnchorPointForPosition(false);
    // With the anchor at the middle of the top edge, the form hangs centred 20 below the top of
    // the visible area: for an origin of 0 and a height of 700, its top edge is at 680.
    input->setPosition({origin.x + visible.width / 2, origin.y + visible.height - 20});
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
}

void AccountMenu::editName() { openLabelInput(Name); }

void AccountMenu::editAddress() { openLabelInput(Address); }

// Stores both texts whichever button opened the form. The address is taken as it is; a name that
// fails the check leaves the old name in place and raises an alert, while the address from the
// same form is still kept.
void AccountMenu::labelInputMenuDidClose(LabelInputMenu* menu)
{
    AppState& state = *AppState::getInstance();
    if (pendingInput_ != None) {
        state.accountAddress = menu->getText(addressField);
        // The name becomes part of the report's file name.
        const std::string name = menu->getText(nameField);
        if (accountNameAcceptable(name))
            state.accountName = name;
        else
            showAlert("ACCOUNT_MENU_INVALID_CHARACTER_ALERT_TITLE", "ACCOUNT_MENU_INVALID_CHARACTER_ALERT_MSG");
    }
    pendingInput_ = None;
    setNeedsContentUpdate();
}

// This menu is both data source and delegate of the picker. The target is read in its own block so
// that the lock is released before reloadAccessPoints takes the same one.
void AccountMenu::pickAccessPoint()
{
    PickerViewMenu* picker = PickerViewMenu::push(this, this);
    if (!picker)
        return;
    AppState& state = *AppState::getInstance();
    std::array<uint8_t, 6> bssid;
    {
        StateLocks locks(state, StateLocks::accessPoint);
        bssid = state.siteEvaluationTarget.bssid;
    }
    // The list as the picker will show it, so that it opens on the network
    // chosen.
    reloadAccessPoints();
    const int index = indexOfAccessPoint(bssid.data());
    // A target missing from the list gives -1, which becomes row 0. That only places the wheel:
    // closing without a choice still keeps the old target.
    picker->setSelectedRows({index > 0 ? index : 0});
    setNeedsContentUpdate();
    usage::increment(state, usage::buttonPresses);
}

// One column. The list is refilled here, so the row count and titles asked for afterwards describe
// the same copy.
int AccountMenu::numberOfComponents()
{
    reloadAccessPoints();
    return 1;
}

int AccountMenu::numberOfRowsInComponent(int) { return static_cast<int>(accessPoints_.size()); }

std::string AccountMenu::titleForRow(int, int row)
{
    if (row < 0 || row >= static_cast<int>(accessPoints_.size()))
        return "UNKNOWN";
    return accessPointRowTitle(accessPoints_[static_cast<size_t>(row)], localize("ACCOUNT_MENU_HIDDEN_SSID"));
}

// Copies the entries by value, so the picker's rows can be read later without the lock and
// whatever happens to the shared objects. A selector that maps to a negative band leaves the list
// empty. Indexes from before a reload may no longer name the same network.
void AccountMenu::reloadAccessPoints()
{
    accessPoints_.clear();
    AppState& state = *AppState::getInstance();
    StateLocks locks(state, StateLocks::accessPoint);
    const int32_t band = accessPointBandOfSelector(static_cast<int32_t>(state.spectrumSettings.band));
    for (const AccessPoint* ap : state.accessPoints)
        if (ap && band >= 0 && ap->band == band)
            accessPoints_.push_back(*ap);
}

// Compares the six BSSID bytes and returns the first match, or -1 for a null pointer or no match.
// The index holds until the next reload.
int AccountMenu::indexOfAccessPoint(const uint8_t* bssid) const
{
    if (!bssid)
        return -1;
    for (size_t i = 0; i < accessPoints_.size(); ++i)
        if (std::memcmp(accessPoints_[i].bssid.data(), bssid, 6) == 0)
            return static_cast<int>(i);
    return -1;
}

void AccountMenu::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    const std::vector<int> rows = picker->getSelectedRows();
    // No rows means the picker was closed without a choice, so the target stays as it was.
    if (rows.empty())
        return;
    const int row = rows.front();
    AppState& state = *AppState::getInstance();
    {
        StateLocks locks(state, StateLocks::accessPoint);
        // The row is checked against the copied list. When that is empty even row 0 is out of
        // range, and the choice is cleared instead.
        if (row >= 0 && row < static_cast<int>(accessPoints_.size())) {
            const AccessPoint& ap = accessPoints_[static_cast<size_t>(row)];
            state.chooseNetwork(static_cast<uint8_t>(ap.band), ap.bssid, ap.ssid.data(), ap.ssidLength);
        } else {
            state.chooseNetwork(SiteEvaluationTarget::none, {}, nullptr, 0);
        }
    }
    setNeedsContentUpdate();
}

// Gathers what checkReport needs, then acts on its decision: an alert for a refusal, the report
// itself, a question whether to wait, or the pending flag. The two locks are taken one after the
// other, never nested.
void AccountMenu::generateReport()
{
    AppState& state = *AppState::getInstance();
    ReportPreconditions p;
    p.instrumentConnected = state.deviceConnected;
    p.internalHardwareDemo = state.demoSettings.demoActive != 0;
    p.bandSelector = static_cast<int32_t>(state.spectrumSettings.band);
    {
        StateLocks locks(state, StateLocks::accessPoint);
        p.bssid = state.siteEvaluationTarget.bssid;
        const int32_t band = accessPointBandOfSelector(p.bandSelector);
        for (const AccessPoint* ap : state.accessPoints) {
            // The shared list is searched, not the picker's copy, so networks on the other band
            // are found too. That is how an absent network is told from one on the wrong band.
            if (ap && ap->bssid == p.bssid) {
                p.found = true;
                p.bandMatches = band >= 0 && ap->band == band;
                p.analysed = ap->analyzed;
                break;
            }
        }
    }
    // Sweeps are looked up for these three selectors only; for any other, both sweep fields keep
    // their initial values.
    if (p.bandSelector == 0 || p.bandSelector == 1 || p.bandSelector == 3) {
        const SpectrumBand shown = state.spectrumSettings.band;
        StateLocks locks(state, StateLocks::trace);
        p.sweepsHeld = state.bandData(shown).sweeps.size();
        p.sweepSeconds = state.hardware.sweepPeriodSeconds[slotIndex(bandSlotOf(shown))];
    }

    const ReportDecision decision = checkReport(p);
    if (const char* const* texts = refusalAlert(decision.check, p.bandSelector)) {
        showAlert(texts[0], texts[1]);
    } else if (decision.check == ReportCheck::Ready) {
        if (MainScene* scene = mainScene())
            scene->performSiteEvaluationSequence();
    } else if (decision.check == ReportCheck::WaitForAnalysis) {
        // The wait is rounded up to whole seconds, so 12.3 is shown as 13 and the text does not
        // promise too little. The delegate is set before the alert is shown, so that the answer
        // reaches alertViewButtonClicked.
        if (AlertViewLayer* alert =
                AlertViewLayer::create(localize("ACCOUNT_MENU_WAIT_FOR_UTILIZATION_ALERT_TITLE"),
                                       LOCALIZE_FORMAT("ACCOUNT_MENU_WAIT_FOR_UTILIZATION_ALERT_MSG", "%s",
                                                       formatFixed(0, std::ceil(decision.waitSeconds)).c_str()),
                                       localize("ALERTVIEW_CANCEL"), {localize("ALERTVIEW_WAIT")})) {
            alert->setDelegate(this);
            alert->show();
        }
    } else {
        // Any other decision sets the pending flag without asking, the same flag that agreeing to
        // wait sets.
        state.siteEvaluationPending = true;
    }
    setNeedsContentUpdate();
    // Reached on every path, so a refused press is counted as well.
    usage::increment(state, usage::buttonPresses);
}

// Answers the wait question, the only alert here that has this menu as delegate. An index of 0 or
// more, such as the Wait button's, marks the report as pending; a negative one leaves the flag
// alone.
void AccountMenu::alertViewButtonClicked(AlertViewLayer*, int buttonIndex)
{
    if (buttonIndex >= 0)
        AppState::getInstance()->siteEvaluationPending = true;
}
