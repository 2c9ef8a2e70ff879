/*
 * Covers the account menu in two parts: free functions that cut titles, check names and decide
 * whether a report can start, which need no stage, and the menu itself, run through the controller
 * and the shared state. Typed texts and a picked network reach the state when their form or picker
 * closes, and the buttons show them after the next frame. Refusals appear as alert layers directly
 * under the scene, where alerts() counts them. That state outlives a test, so TearDown clears the
 * names, networks and target and removes the alerts.
 */
#include "../../../support/MenusOnScene.h"
#include "MenuStage.h"

#include "radio/AccessPoint.h"
#include "ui/Button.h"
#include "ui/EditBox.h"
#include "ui/Text.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/AccountMenu.h"
#include "ui/menus/AccountMenuRules.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using kite::Rect;
using menus_test::MenuStage;

// The name must fit the ssid array, as the copy is not bounded here. Its length is kept beside the
// bytes, so a name made of zero bytes keeps its length, and an empty one copies nothing.
AccessPoint network(int32_t band, uint8_t last, const std::string& ssid)
{
    AccessPoint ap;
    ap.band = band;
    ap.bssid = {0, 0x1a, 0x2b, 0x3c, 0x4d, last};
    ap.ssidLength = static_cast<uint8_t>(ssid.size());
    std::memcpy(ap.ssid.data(), ssid.data(), ssid.size());
    return ap;
}

TEST(AccountMenuRulesTest, TitlesAreCutWhereTheyWouldNotFit)
{
    // An empty text gives a single space and not an empty title.
    EXPECT_EQ(accountFieldTitle(""), " ");
    EXPECT_EQ(accountFieldTitle("Seventeen letters"), "Seventeen letters");
    // Seventeen characters is the limit. Eighteen are cut to the first 7, three dots and the last
    // 7, which makes 17 again.
    EXPECT_EQ(accountFieldTitle("Eighteen letters!!"), "Eightee...tters!!");
    // Characters, not bytes: 18 Japanese characters are cut as 7 + 7.
    std::string japanese;
    for (int i = 0; i < 18; ++i)
        japanese += "\xE6\x97\xA5";
    // Fourteen characters of 3 bytes each and three dots: 45 bytes.
    EXPECT_EQ(accountFieldTitle(japanese).size(), 14u * 3 + 3);

    EXPECT_EQ(accessPointButtonTitle(std::string(25, 'a')), std::string(25, 'a'));
    // 26 characters are one too many, and 11 + 3 + 11 gives exactly the 25 that still pass whole.
    EXPECT_EQ(accessPointButtonTitle(std::string(13, 'a') + std::string(13, 'b')),
              std::string(11, 'a') + "..." + std::string(11, 'b'));

    const AccessPoint hidden = network(AccessPoint::Band24Ghz, 0x5e, "");
    EXPECT_EQ(accessPointRowTitle(hidden, "Hidden"), "Hidden [00:1a:2b:3c:4d:5e]");
    // Many access points hide their network by sending as many zero bytes as
    // the name is long: hidden too, not a row of replacement characters.
    const AccessPoint zeroBytes = network(AccessPoint::Band24Ghz, 0x5e, std::string(4, '\0'));
    EXPECT_EQ(accessPointRowTitle(zeroBytes, "Hidden"), "Hidden [00:1a:2b:3c:4d:5e]");
    const AccessPoint longName = network(AccessPoint::Band24Ghz, 0x5e, "Harbour Office");
    // 14 + 2 + 17 + 1 = 34 bytes: the first 4, "..." and the last 23.
    EXPECT_EQ(accessPointRowTitle(longName, "Hidden"), "Harb...ice [00:1a:2b:3c:4d:5e]");

    // Network names are counted in characters too: nine Japanese characters
    // (27 bytes) are shown whole, 26 are cut as 11 + 11.
    const std::string sun = "\xE6\x97\xA5";
    const auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // At 27 bytes this name would be cut if bytes were counted against the limit of 25.
    EXPECT_EQ(accessPointButtonTitle(repeated(sun, 9)), repeated(sun, 9));
    EXPECT_EQ(accessPointButtonTitle(repeated(sun, 26)), repeated(sun, 11) + "..." + repeated(sun, 11));
    // 10 + 2 + 17 + 1 = 30 characters: the first 4, "..." and the last 23.
    const AccessPoint japaneseName = network(AccessPoint::Band24Ghz, 0x5e, repeated(sun, 10));
    EXPECT_EQ(accessPointRowTitle(japaneseName, "Hidden"),
              repeated(sun, 4) + "..." + repeated(sun, 3) + " [00:1a:2b:3c:4d:5e]");
    // Eight of them, 28 characters, are shown whole.
    const AccessPoint shortJapanese = network(AccessPoint::Band24Ghz, 0x5e, repeated(sun, 8));
    EXPECT_EQ(accessPointRowTitle(shortJapanese, "Hidden"), repeated(sun, 8) + " [00:1a:2b:3c:4d:5e]");
}

TEST(AccountMenuRulesTest, NamesThatGoIntoAFileNameRefuseSeparatorsAndDelete)
{
    EXPECT_TRUE(accountNameAcceptable("Acme & Co."));
    // An empty name is accepted, so a name can be cleared.
    EXPECT_TRUE(accountNameAcceptable(""));
    for (const char* bad : {"a/b", "a\\b", "a\x7f"})
        EXPECT_FALSE(accountNameAcceptable(bad)) << bad;
}

TEST(AccountMenuRulesTest, GenerateChecksItsPreconditionsInOrder)
{
    // A baseline that passes every check. Each case below spoils a copy of it, so the answer shows
    // which check spoke.
    ReportPreconditions ready;
    ready.instrumentConnected = true;
    ready.bssid = {0, 1, 2, 3, 4, 5};
    ready.found = ready.bandMatches = ready.analysed = true;
    EXPECT_EQ(checkReport(ready).check, ReportCheck::Ready);

    struct Case {
        const char* what;
        std::function<void(ReportPreconditions&)> change;
        ReportCheck check;
    };
    const Case cases[] = {
        {"no instrument, plain demo", [](auto& p) { p.instrumentConnected = false; }, ReportCheck::NeedsInstrument},
        {"internal-hardware demo",
         [](auto& p) {
             p.instrumentConnected = false;
             p.internalHardwareDemo = true;
         },
         ReportCheck::Ready},
        // No spectrum comes with the computer's own Wi-Fi, so no grade
        // either: waiting for one would never end.
        {"internal-hardware demo, a network without its grade",
         [](auto& p) {
             p.instrumentConnected = false;
             p.internalHardwareDemo = true;
             p.analysed = false;
             p.sweepSeconds = 0.25f;
         },
         ReportCheck::Ready},
        {"no network, on the sub-GHz band",
         [](auto& p) {
             // Two things are wrong here, the missing network and the band. The expected answer
             // fixes the order: the network is checked first.
             p.bssid = {};
             p.bandSelector = 2;
         },
         ReportCheck::NoNetworkChosen},
        {"sub-GHz band", [](auto& p) { p.bandSelector = 2; }, ReportCheck::WrongBand},
        {"6 GHz band, which is not graded", [](auto& p) { p.bandSelector = 3; }, ReportCheck::WrongBand},
        {"not heard", [](auto& p) { p.found = false; }, ReportCheck::NetworkAbsent},
        {"another band", [](auto& p) { p.bandMatches = false; }, ReportCheck::NetworkOnOtherBand},
        {"no sweep time",
         [](auto& p) {
             // The sweep time stays at its default, so the sweeps still missing cannot be turned
             // into a waiting time.
             p.analysed = false;
             p.sweepsHeld = 40;
         },
         ReportCheck::PendAtOnce},
        {"a hundred sweeps",
         [](auto& p) {
             // The time per sweep is known, but a hundred sweeps are already held, so none are
             // left to wait for.
             p.analysed = false;
             p.sweepsHeld = 100;
             p.sweepSeconds = 0.5f;
         },
         ReportCheck::PendAtOnce},
    };
    for (const Case& c : cases) {
        ReportPreconditions p = ready;
        c.change(p);
        EXPECT_EQ(checkReport(p).check, c.check) << c.what;
    }

    ReportPreconditions waiting = ready;
    waiting.analysed = false;
    waiting.sweepsHeld = 40;
    waiting.sweepSeconds = 0.5f;
    const ReportDecision d = checkReport(waiting);
    EXPECT_EQ(d.check, ReportCheck::WaitForAnalysis);
    // 100 - 40 = 60 sweeps are missing, and at 0.5 seconds each they take 30 seconds.
    EXPECT_FLOAT_EQ(d.waitSeconds, 30.0f);
}

class AccountMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        kite::test::showMenusOn(stage.scene);
        menu = AccountMenu::create();
        ASSERT_NE(menu, nullptr);
        controller->addMenu(menu, Rect::ZERO);
        advance(0.5f);
    }
    void TearDown() override
    {
        // The menus go before the networks are deleted, so no menu is left that could still read
        // one of them.
        controller->removeAllMenus();
        // The list holds plain pointers made with new by the picker test, so they have to be
        // deleted before the list is cleared.
        for (AccessPoint* ap : state.accessPoints)
            delete ap;
        state.accessPoints.clear();
        state.siteEvaluationTarget = SiteEvaluationTarget{};
        state.accountName.clear();
        state.accountAddress.clear();
        state.spectrumSettings = SpectrumSettings{};
        for (kite::Node* child : stage.scene->getChildren())
            if (auto* alert = dynamic_cast<AlertViewLayer*>(child))
                alert->removeFromParentAndCleanup(true);
    }

    size_t alerts() const
    {
        size_t n = 0;
        // The comparison adds 1 for an alert and 0 for anything else. Only direct children of the
        // scene are looked at.
        for (kite::Node* child : stage.scene->getChildren())
            n += dynamic_cast<AlertViewLayer*>(child) != nullptr;
        return n;
    }

    // Opens the account form at the name or the address, types text into
    // that field and closes it.
    void enter(bool name, const std::string& text)
    {
        name ? menu->editName() : menu->editAddress();
        // The form just opened is the last of the controller's menus. A failed ASSERT below leaves
        // only this helper, and the calling test goes on.
        auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->fieldCount(), 2u);
        // Field 0 is the name and field 1 the address, whichever button opened the form. Setting
        // the text stores nothing yet; the closing on the next line does.
        input->getEditBox(name ? 0 : 1)->setText(text.c_str());
        controller->hideTopMenu(false);
        advance(0.5f);
    }

    AccountMenu* menu = nullptr;
};

TEST_F(AccountMenuTest, ANameWithASeparatorIsRefusedAndAnAddressKeepsIt)
{
    enter(true, "Acme");
    EXPECT_EQ(state.accountName, "Acme");
    // The slash makes the name unacceptable: the earlier one stays and one alert is shown.
    enter(true, "Acme/Sub");
    EXPECT_EQ(state.accountName, "Acme");
    EXPECT_EQ(alerts(), 1u);
    enter(false, "1/3 Harbour Road");
    EXPECT_EQ(state.accountAddress, "1/3 Harbour Road");
    // The buttons take their titles from the state during a refresh, so they are read only after a
    // frame.
    frame();
    EXPECT_EQ(menu->nameButton()->getTitleText(), "Acme");
    EXPECT_EQ(menu->addressButton()->getTitleText(), "1/3 Harbour Road");
}

// Either button opens one form of both texts (the keys that move between
// them are the label input session's); closing it takes both, and a refused
// name keeps the address typed beside it.
TEST_F(AccountMenuTest, TheNameAndAddressButtonsOpenOneFormOfBothTexts)
{
    // Set before the form opens, because its fields start with the texts held in the state.
    state.accountName = "Clinic";
    state.accountAddress = "Harbour Road";
    for (const bool name : {true, false}) {
        name ? menu->editName() : menu->editAddress();
        auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->fieldCount(), 2u);
        EXPECT_EQ(input->getLabel(0)->getString(), "Account Name");
        EXPECT_EQ(input->getLabel(1)->getString(), "Account Address");
        EXPECT_EQ(input->getText(0), "Clinic");
        EXPECT_EQ(input->getText(1), "Harbour Road");
        EXPECT_TRUE(input->getEditBox(0)->getTabEndsEditing() && input->getEditBox(1)->getTabEndsEditing());
        // The fields get their places in the layout, so their positions mean nothing before this
        // frame.
        frame();
        EXPECT_EQ(input->getEditBox(0)->getPositionX(), input->getEditBox(1)->getPositionX())
            << "the fields line up after the wider caption";
        // Closing the untouched form must leave both texts as they were; the second round relies
        // on it.
        controller->hideTopMenu(false);
        advance(0.5f);
    }

    menu->editName();
    auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
    ASSERT_NE(input, nullptr);
    // One refused and one good text go in with the same closing, so the two have to be judged
    // separately.
    input->getEditBox(0)->setText("Clinic/East");
    input->getEditBox(1)->setText("2 Quay Street");
    controller->hideTopMenu(false);
    advance(0.5f);
    EXPECT_EQ(state.accountName, "Clinic");
    EXPECT_EQ(state.accountAddress, "2 Quay Street");
    EXPECT_EQ(alerts(), 1u);
}

TEST_F(AccountMenuTest, ThePickerListsTheNetworksOfTheBandShownAndChoosesOneWhole)
{
    // Made with new because the state holds pointers; TearDown deletes them. Two of the three are
    // on the band chosen below.
    state.accessPoints = {new AccessPoint(network(AccessPoint::Band5Ghz, 1, "Five")),
                          new AccessPoint(network(AccessPoint::Band24Ghz, 2, "")),
                          new AccessPoint(network(AccessPoint::Band24Ghz, 3, "Office"))};
    state.spectrumSettings.band = SpectrumBand::Ghz2p4;
    EXPECT_EQ(menu->numberOfComponents(), 1);
    ASSERT_EQ(menu->numberOfRowsInComponent(0), 2);
    // "[Hidden network] [00:1a:2b:3c:4d:02]" is 32 bytes: cut to keep the BSSID.
    EXPECT_EQ(menu->titleForRow(0, 0), "[Hid...rk] [00:1a:2b:3c:4d:02]");
    // A row past the end gives a placeholder title instead of reading beyond the list.
    EXPECT_EQ(menu->titleForRow(0, 5), "UNKNOWN");
    // The result is a row of the picker, not a place in the state's list: the third network is the
    // second on this band, so its row is 1.
    EXPECT_EQ(menu->indexOfAccessPoint(state.accessPoints[2]->bssid.data()), 1);
    EXPECT_EQ(menu->indexOfAccessPoint(nullptr), -1);

    // This picker is never opened. Setting its row and calling the delegate method directly takes
    // the place of a user who picks row 1.
    PickerViewMenu* picker = PickerViewMenu::create();
    picker->setSelectedRows({1});
    menu->pickerViewMenuDidClose(picker);
    const SiteEvaluationTarget& target = state.siteEvaluationTarget;
    EXPECT_TRUE(target.isChosen());
    EXPECT_EQ(target.bssid, state.accessPoints[2]->bssid);
    // Built from the pointer and the length, since the stored name has no end mark to rely on.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.ssid.data()), target.ssidLength), "Office");
    frame();
    EXPECT_EQ(menu->accessPointButton()->getTitleText(), "Office");

    // The sub-GHz band lists none.
    state.spectrumSettings.band = SpectrumBand::SubGhz;
    // Called for its effect and not its result: the networks are gathered anew for the band just
    // set before the rows are counted.
    menu->numberOfComponents();
    EXPECT_EQ(menu->numberOfRowsInComponent(0), 0);
}

TEST_F(AccountMenuTest, GenerateInThePlainDemoStopsAtItsFirstAlert)
{
    state.deviceConnected = false;
    state.demoSettings.demoActive = 0;
    menu->generateReport();
    // No network has been chosen either, so a second alert would show that checking went on after
    // the first failure.
    EXPECT_EQ(alerts(), 1u);
    // A report that was refused must not be left pending, or it could start later without being
    // asked for.
    EXPECT_FALSE(state.siteEvaluationPending);
}

} // namespace
