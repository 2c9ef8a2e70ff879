// Every picker of the menus opens on the value its button shows, and one
// closed by a tap beside it, with no wheel touched, changes no setting and
// resends nothing.
#include "PowerViewMenuStage.h"

#include "radio/AccessPoint.h"
#include "state/StateLocks.h"
#include "ui/menus/AccountMenu.h"
#include "ui/menus/DemoMenu.h"
#include "ui/menus/PowerMeasureMenu.h"
#include "ui/menus/PowerMenu.h"
#include "ui/menus/SpectrumMeasureMenu.h"
#include "ui/menus/SpectrumMenu.h"
#include "ui/menus/TriggerMenu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<int>;

// Builds a network that differs from its siblings only in the last BSSID byte. The caller owns the
// raw pointer; here it goes into state.accessPoints, which the fixture deletes. The name is copied
// without a terminator, so ssidLength alone tells its end ("Free WiFi" gives 9), and it must fit
// the ssid array.
AccessPoint* pickerNetwork(uint8_t last, const std::string& ssid)
{
    auto* ap = new AccessPoint;
    ap->band = AccessPoint::Band24Ghz;
    ap->bssid = {0, 0x1a, 0x2b, 0x3c, 0x4d, last};
    ap->ssidLength = static_cast<uint8_t>(ssid.size());
    std::memcpy(ap->ssid.data(), ssid.data(), ssid.size());
    return ap;
}

// Adds to the power view stage the clean-up its base does not do: the access points, the evaluated
// network and the demo settings. This destructor runs before the base one, so the scene and the
// controller are still in place here.
class PickersKeepTheirValueTest : public menus_test::PowerViewMenuStage {
protected:
    ~PickersKeepTheirValueTest() override
    {
        // Menus are closed before the networks are deleted, so none is left open over freed access
        // points.
        controller->removeAllMenus();
        for (AccessPoint* ap : state.accessPoints)
            delete ap;
        state.accessPoints.clear();
        state.siteEvaluationTarget = SiteEvaluationTarget{};
        state.demoSettings = demoBefore;
    }

    // Reads the evaluated network under the access point lock and returns a copy, so the caller
    // can compare it after the lock is released.
    std::array<uint8_t, 6> evaluatedBssid()
    {
        StateLocks locks(state, StateLocks::accessPoint);
        return state.siteEvaluationTarget.bssid;
    }

    // Copied while the fixture is built, before the test body runs, because the base destructor
    // resets the other settings records but not this one.
    const DemoSettings demoBefore = state.demoSettings;
};

// How a picker is reached: the toolbar menu it belongs to (in the display
// it belongs to), the settings it opens on and the press that opens it.
struct PickerCase {
    const char* name;
    int menuType;
    DisplayMode display;
    // Runs before the menu opens, so the menu is built from this value.
    std::function<void(AppState&)> setValue;
    // Gets the menu that menuType opened. The casts in the table are not checked, so menuType and
    // the class cast to must belong together.
    std::function<void(MenuLayer*)> openPicker;
    Rows openedOn; // empty: not checked here (the menus' own tests do)
};

// Each case stores a value, opens the menu and then its picker, closes the picker by a tap outside
// it, and compares the settings bytes and the resend count with those taken just before the picker
// opened.
TEST_F(PickersKeepTheirValueTest, APickerClosedWithoutAChoiceChangesNothing)
{
    using SM = SpectrumMeasureMenu;
    // These helpers turn a picker's kind into the function the table stores, so a row can name
    // just the picker.
    const auto spectrum = [](int kind) {
        return [kind](MenuLayer* m) { dynamic_cast<SpectrumMenu*>(m)->openPicker(kind); };
    };
    const auto measure = [](int kind) { return [kind](MenuLayer* m) { dynamic_cast<SM*>(m)->openPicker(kind); }; };
    const auto power = [](PowerMenu::EditedValue v) {
        return [v](MenuLayer* m) { dynamic_cast<PowerMenu*>(m)->openPicker(v); };
    };
    const auto trigger = [](TriggerMenu::EditedValue v) {
        return [v](MenuLayer* m) { dynamic_cast<TriggerMenu*>(m)->openPicker(v); };
    };
    // Rows are not always the stored value: 5 GHz guide 9 and 6 GHz guide 13 both open on row 2.
    // In a number picker the first row is the sign, 0 for minus, so -3.456 opens on 0, 3, 46
    // (rounded), while the trigger level -30.56 opens on 0, 30, 55. The power measurement picker
    // counts slots from 1, so openPicker(2) edits measurementSlots[1].
    const PickerCase cases[] = {
        {"band",
         0,
         DisplayMode::spectrum,
         [](AppState& s) { s.spectrumSettings.band = SpectrumBand::Ghz5; },
         spectrum(SpectrumMenu::BandPicker),
         {}},
        {"wave",
         0,
         DisplayMode::spectrum,
         [](AppState& s) { s.spectrumSettings.traceWave[1] = TraceWave::average; },
         spectrum(SpectrumMenu::FirstWavePicker + 1),
         {static_cast<int>(TraceWave::average)}},
        {"spectrum internal attenuation",
         0,
         DisplayMode::spectrum,
         [](AppState& s) { s.commonSettings.internalAttenuationIndex = 3; },
         spectrum(SpectrumMenu::InternalAttenuationPicker),
         {3}},
        {"spectrum external attenuation",
         0,
         DisplayMode::spectrum,
         [](AppState& s) { s.commonSettings.externalAttenuation = -3.456f; },
         spectrum(SpectrumMenu::ExternalAttenuationPicker),
         {}},
        {"peaks on",
         3,
         DisplayMode::spectrum,
         [](AppState& s) { s.spectrumSettings.peakTrace = TraceWave::average; },
         measure(SM::TopPeaks),
         {static_cast<int>(TraceWave::average)}},
        {"2.4 GHz guide",
         3,
         DisplayMode::spectrum,
         [](AppState& s) { s.spectrumSettings.guide24 = 2; },
         measure(SM::Guide24),
         {2}},
        {"5 GHz guide",
         3,
         DisplayMode::spectrum,
         [](AppState& s) { s.spectrumSettings.guide5 = 9; },
         measure(SM::Guide5),
         {2}},
        {"6 GHz guide",
         3,
         DisplayMode::spectrum,
         [](AppState& s) { s.spectrumSettings.guide6 = 13; },
         measure(SM::Guide6),
         {2}},
        {"power internal attenuation",
         1,
         DisplayMode::power,
         [](AppState& s) { s.commonSettings.internalAttenuationIndex = 4; },
         power(PowerMenu::Internal),
         {4}},
        {"power internal attenuation outside the table",
         1,
         DisplayMode::power,
         [](AppState& s) { s.commonSettings.internalAttenuationIndex = 9; },
         power(PowerMenu::Internal),
         {}},
        {"power external attenuation",
         1,
         DisplayMode::power,
         [](AppState& s) { s.commonSettings.externalAttenuation = -3.456f; },
         power(PowerMenu::External),
         {0, 3, 46, 0}},
        {"trigger position",
         7,
         DisplayMode::power,
         [](AppState& s) { s.powerSettings.triggerPosition = 0.15f; },
         trigger(TriggerMenu::Position),
         {1, 0, 15, 3}},
        {"trigger holdoff",
         7,
         DisplayMode::power,
         [](AppState& s) { s.powerSettings.triggerHoldoff = 0.15f; },
         trigger(TriggerMenu::Holdoff),
         {1, 0, 15, 3}},
        {"trigger level",
         7,
         DisplayMode::power,
         [](AppState& s) { s.powerSettings.analogLevel = -30.56f; },
         trigger(TriggerMenu::Level),
         {0, 30, 55, 0}},
        {"power measurement",
         4,
         DisplayMode::power,
         [](AppState& s) { s.powerSettings.measurementSlots[1] = 3; },
         [](MenuLayer* m) { dynamic_cast<PowerMeasureMenu*>(m)->openPicker(2); },
         {}},
        {"demo model",
         8,
         DisplayMode::spectrum,
         [](AppState& s) { s.demoSettings.demoModel = 2; },
         [](MenuLayer* m) { dynamic_cast<DemoMenu*>(m)->onModelButton(); },
         {DemoMenu::rowForModel(2)}},
        {"demo signal",
         8,
         DisplayMode::spectrum,
         [](AppState& s) {
             // The signal's row is looked up from model and scenario together, so both are set
             // here and the case does not lean on the one before it.
             s.demoSettings.demoModel = 2;
             s.demoSettings.demoScenario = 2;
         },
         [](MenuLayer* m) { dynamic_cast<DemoMenu*>(m)->onSignalButton(); },
         {DemoMenu::rowForSignalType(2, 2)}},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the last case's menu must go before the next opens;
        // open() returns the front menu of the list, which would otherwise be the old one.
        controller->removeAllMenus();
        advance(0.6f);
        // Comes before the menu is opened, because attenuation rows are built only for a connected
        // instrument with an attenuator.
        connectInstrument();
        state.commonSettings.displayMode = c.display;
        c.setValue(state);
        MenuLayer* menu = open<MenuLayer>(c.menuType);
        ASSERT_NE(menu, nullptr);
        // Taken after the menu has opened, so a difference found below comes from the picker and
        // its closing, not from the menu or from setValue.
        const std::vector<uint8_t> before = slotBytes();
        // The list of resends grows over the whole loop, so only its growth within this case
        // counts.
        const size_t resendsBefore = resends.size();
        c.openPicker(menu);
        PickerViewMenu* picker = shownPicker();
        ASSERT_NE(picker, nullptr);
        if (!c.openedOn.empty()) {
            EXPECT_EQ(picker->getCurrentRows(), c.openedOn) << "opens on the value shown";
        }

        // A point near the lower left corner, away from the button rectangle at x 400 that the
        // menu was opened from.
        tap(5, 5);
        advance(0.6f);
        frame();
        // Only the address is searched for. The picker may already be destroyed by now, so it must
        // not be dereferenced after the tap.
        EXPECT_EQ(controller->getMenus().end(),
                  std::find(controller->getMenus().begin(), controller->getMenus().end(), picker))
            << "the tap beside it closed the picker";
        EXPECT_EQ(slotBytes(), before) << "no setting changed";
        EXPECT_EQ(resends.size(), resendsBefore) << "nothing resent";
    }
}

// The site report's network: the picker opens on the network chosen, and a
// close without a choice keeps it, also when it is not in the list.
TEST_F(PickersKeepTheirValueTest, TheReportsNetworkStaysTheOneChosen)
{
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.spectrumSettings.band = SpectrumBand::Ghz2p4;
    state.accessPoints = {pickerNetwork(1, "Morvane-Office"), pickerNetwork(2, "Free WiFi")};
    // Ends in 9, while the listed networks end in 1 and 2, so no entry matches it.
    const std::array<uint8_t, 6> gone{0, 0x1a, 0x2b, 0x3c, 0x4d, 9};
    // The second listed network opens on row 1; the missing one falls back to row 0.
    const struct {
        std::array<uint8_t, 6> bssid;
        Rows openedOn;
    } cases[] = {{state.accessPoints[1]->bssid, {1}}, {gone, {0}}};
    for (const auto& c : cases) {
        controller->removeAllMenus();
        advance(0.6f);
        {
            // The inner scope releases the lock before any menu code runs.
            StateLocks locks(state, StateLocks::accessPoint);
            // The 9 is the length of "Free WiFi" without its terminator.
            state.chooseNetwork(static_cast<uint8_t>(SpectrumBand::Ghz2p4), c.bssid,
                                reinterpret_cast<const uint8_t*>("Free WiFi"), 9);
        }
        auto* measure = open<SpectrumMeasureMenu>(3);
        ASSERT_NE(measure, nullptr);
        measure->openAccountMenu();
        frame();
        advance(0.6f);
        // The account menu was opened from the measure menu, so it is the last in the list, while
        // the measure menu stays at the front.
        auto* account = dynamic_cast<AccountMenu*>(controller->getMenus().back());
        ASSERT_NE(account, nullptr);
        account->pickAccessPoint();
        PickerViewMenu* picker = shownPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->getCurrentRows(), c.openedOn);
        tap(5, 5);
        advance(0.6f);
        frame();
        // For the missing network the picker stood on row 0, whose BSSID ends in 1. Had closing
        // stored the row shown, the last byte would now be 1 instead of 9.
        EXPECT_EQ(evaluatedBssid(), c.bssid);
    }
}

} // namespace
