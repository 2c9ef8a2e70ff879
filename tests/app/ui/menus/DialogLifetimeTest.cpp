// Every dialog a menu opens (an alert, a label input, a picker), left open
// while the program closes all menus, then answered after the menus have
// gone: nothing may reach a menu that has gone. Run under the sanitizers,
// a call into a freed menu fails the test; a recording menu kept alive
// counts every call that reaches it after it left, and shows that a menu
// on its way out opens no dialog.

#include "DataFolder.h"
#include "MenuStage.h"

#include "../../AppDelegateTestSupport.h"

#include "base/Director.h"
#include "history/HistoryDatabase.h"
#include "platform/GLView.h"
#include "radio/AccessPoint.h"
#include "state/StateLocks.h"
#include "ui/Button.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/AccountMenu.h"
#include "ui/menus/DataLogPickerViewMenu.h"
#include "ui/menus/DemoMenu.h"
#include "ui/menus/HistoryMenu.h"
#include "ui/menus/NameInput.h"
#include "ui/menus/PowerMeasureMenu.h"
#include "ui/menus/PowerMenu.h"
#include "ui/menus/SettingsMenu.h"
#include "ui/menus/SpectrumMeasureMenu.h"
#include "ui/menus/SpectrumMenu.h"
#include "ui/menus/TriggerMenu.h"
#include "ui/scene/main/MainScene.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using kite::Rect;
using menus_test::MenuStage;

constexpr const char* kKeptLog = "Tobrelin_20250101_101010.csv";

// The toolbar's menu types.
enum DialogToolbarMenu {
    kToolbarSpectrum = 0,
    kToolbarPower = 1,
    kToolbarSpectrumMeasure = 3,
    kToolbarPowerMeasure = 4,
    kToolbarTrigger = 7,
    kToolbarDemo = 8,
    kToolbarSettings = 9,
    kToolbarHistory = 10,
};

// A menu that answers for every kind of dialog and counts the calls that
// reach it, and those that reach it once it has left the menus. The test
// keeps it alive, so such a call is counted rather than landing in a freed
// menu.
class RecordingMenu : public MenuLayer,
                      public AlertViewDelegate,
                      public PickerViewDataSource,
                      public PickerViewDelegate,
                      public LabelInputMenuDelegate {
public:
    static RecordingMenu* create() { return createNode<RecordingMenu>(); }

    void alertViewButtonClicked(AlertViewLayer*, int) override { note(); }
    int numberOfComponents() override
    {
        note();
        return 1;
    }
    int numberOfRowsInComponent(int) override
    {
        note();
        return 3;
    }
    std::string titleForRow(int, int row) override
    {
        note();
        return std::to_string(row);
    }
    void pickerViewMenuDidClose(PickerViewMenu*) override { note(); }
    void labelInputMenuDidClose(LabelInputMenu*) override { note(); }

    int calls = 0;
    int callsAfterLeaving = 0;

protected:
    friend class kite::Node;
    RecordingMenu() = default;

private:
    void note()
    {
        ++calls;
        // Gone once the controller has let it go; while closing, a dialog
        // closing with it still reports (a label input hands in its text).
        if (presence().expired())
            ++callsAfterLeaving;
    }
};

// The three kinds of dialog a menu opens, with the menu as their delegate.
enum class DialogKind { alert, picker, labelInput };
constexpr DialogKind dialogKinds[] = {DialogKind::alert, DialogKind::picker, DialogKind::labelInput};

const char* nameOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::alert:
        return "alert";
    case DialogKind::picker:
        return "picker";
    case DialogKind::labelInput:
        return "label input";
    }
    return "";
}

// Opens the dialog for the menu as the menus do; whether it came up.
bool openDialog(DialogKind kind, RecordingMenu* menu)
{
    switch (kind) {
    case DialogKind::alert: {
        AlertViewLayer* alert = AlertViewLayer::create("Title", "Message", "Cancel", {"OK"});
        alert->setDelegate(menu);
        alert->show();
        return alert->getParent() != nullptr;
    }
    case DialogKind::picker:
        return PickerViewMenu::push(menu, menu) != nullptr;
    case DialogKind::labelInput:
        return pushNameInput(menu, "name", "DATALOG_RENAME_LABEL_TITLE", "DATALOG_RENAME_LABEL_PLACEHOLDER") != nullptr;
    }
    return false;
}

// The main scene running as the program runs it: the director's frames
// update, visit and draw it, and empty the autorelease pool after each.
class DialogLifetimeTest : public MenuStage {
protected:
    DialogLifetimeTest()
    {
        view = stage.director->getOpenGLView();
        designBefore = view->getDesignResolutionSize();
        policy = view->getResolutionPolicy();
        folder.write(kKeptLog, "log");
        main->retain();
        stage.director->replaceScene(main);
        frames(1);
    }
    ~DialogLifetimeTest() override
    {
        controller->removeAllMenus();
        for (AlertViewLayer* alert : openAlerts())
            alert->removeFromParentAndCleanup(true);
        stage.director->replaceScene(stage.scene);
        frames(1);
        main->release();
        view->setDesignResolutionSize(designBefore.width, designBefore.height, policy);
        for (AccessPoint* ap : state.accessPoints)
            delete ap;
        state.accessPoints.clear();
        state.siteEvaluationTarget = SiteEvaluationTarget{};
        state.siteEvaluationPending = false;
        state.accountName.clear();
        state.deviceConnected = false;
        state.liveHistory->close();
        StateLocks locks(state, StateLocks::all);
        state.resetSettings();
        state.resetAllTraces(false);
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            stage.director->mainLoop(1.0f / 60.0f);
    }
    // Long enough for every fade of the menus and the alerts, then a frame.
    void settle()
    {
        advance(0.6f);
        frames(1);
    }

    // The alerts on the scene not yet answered.
    std::vector<AlertViewLayer*> openAlerts() const
    {
        std::vector<AlertViewLayer*> alerts;
        for (kite::Node* child : main->getChildren())
            if (auto* alert = dynamic_cast<AlertViewLayer*>(child); alert && !alert->isDismissed())
                alerts.push_back(alert);
        return alerts;
    }

    template <typename Menu>
    Menu* top() const
    {
        return controller->getMenus().empty() ? nullptr : dynamic_cast<Menu*>(controller->getMenus().back());
    }
    template <typename Menu>
    Menu* openToolbarMenu(int type)
    {
        controller->showMenu(type, Rect(400, 0, 100, 75));
        settle();
        return top<Menu>();
    }

    // A network of the band shown, chosen for the report and not yet graded,
    // with an instrument that sweeps it: Generate asks to wait.
    void prepareReportThatWaits()
    {
        auto* ap = new AccessPoint();
        ap->band = AccessPoint::Band24Ghz;
        ap->bssid = {0, 1, 2, 3, 4, 5};
        state.accessPoints.push_back(ap);
        state.spectrumSettings.band = SpectrumBand::Ghz2p4;
        state.siteEvaluationTarget.selector = 0;
        state.siteEvaluationTarget.bssid = ap->bssid;
        state.deviceConnected = true;
    }

    // The ways the program closes every menu at once.
    struct Road {
        const char* name;
        std::function<void()> close;
    };
    std::vector<Road> closingRoads()
    {
        return {
            // A toolbar press or the scene leaving: the alerts stay up.
            {"close all", [this] { controller->hideAllMenus(true); }},
        };
    }

    // A recording menu pushed and shown, held by the test as well.
    RecordingMenu* pushRecordingMenu()
    {
        RecordingMenu* menu = RecordingMenu::create();
        menu->retain();
        controller->addMenu(menu, Rect(400, 0, 100, 75));
        settle();
        return menu;
    }

    // Lets the menus go, answers what is still up, and lets the test's hold
    // on the recording menu go: nothing reached it after it left.
    void answerOnceTheMenusHaveGone(RecordingMenu* menu)
    {
        settle();
        EXPECT_TRUE(controller->getMenus().empty());
        for (AlertViewLayer* alert : openAlerts())
            alert->dismiss(0);
        settle();
        EXPECT_EQ(menu->callsAfterLeaving, 0);
        menu->release();
    }

    ScratchHome home;
    menus_test::DataFolder folder;
    MainScene* main = MainScene::create();
    kite::GLView* view = nullptr;
    kite::Size designBefore;
    kite::ResolutionPolicy policy{};
};

TEST_F(DialogLifetimeTest, ADialogLeftOpenWhileTheMenusCloseReachesNoMenuThatHasGone)
{
    enum Shows { showsAlert, showsSubMenu };
    struct Case {
        const char* dialog;
        Shows shows;
        // Opens the menus and leaves the dialog showing.
        std::function<void()> open;
        // What holds once the dialog was answered with its first button.
        std::function<void()> check;
    };
    const auto dataLogMenu = [this] {
        if (auto* settings = openToolbarMenu<SettingsMenu>(kToolbarSettings))
            settings->pressManageFiles();
        settle();
        return top<DataLogPickerViewMenu>();
    };
    const auto accountMenu = [this] {
        if (auto* measure = openToolbarMenu<SpectrumMeasureMenu>(kToolbarSpectrumMeasure))
            measure->openAccountMenu();
        settle();
        return top<AccountMenu>();
    };
    const auto logKept = [this] { EXPECT_TRUE(folder.exists(kKeptLog)); };
    const auto nothing = [] {};
    const std::vector<Case> cases{
        {"stored files: the rename's name input", showsSubMenu,
         [&] {
             if (DataLogPickerViewMenu* files = dataLogMenu()) {
                 files->pressRename();
                 if (auto* input = top<LabelInputMenu>())
                     input->setText("kitchen.csv");
             }
         },
         [this] {
             EXPECT_TRUE(folder.exists(kKeptLog));
             EXPECT_FALSE(folder.exists("kitchen.csv"));
         }},
        {"stored files: the rename's confirmation", showsAlert,
         [&] {
             if (DataLogPickerViewMenu* files = dataLogMenu()) {
                 files->pressRename();
                 if (auto* input = top<LabelInputMenu>())
                     input->setText("kitchen.csv");
                 controller->hideTopMenu(false);
                 settle();
             }
         },
         [this] { EXPECT_FALSE(folder.exists("kitchen.csv")); }},
        {"stored files: the delete's confirmation", showsAlert,
         [&] {
             if (DataLogPickerViewMenu* files = dataLogMenu())
                 files->pressDelete();
         },
         logKept},
        {"account: the name input", showsSubMenu,
         [&] {
             if (AccountMenu* account = accountMenu()) {
                 account->editName();
                 if (auto* input = top<LabelInputMenu>())
                     input->setText("Harbour Clinic");
             }
         },
         // Closing all menus takes the typed text, as any close does.
         [this] { EXPECT_EQ(state.accountName, "Harbour Clinic"); }},
        {"account: the network picker", showsSubMenu,
         [&] {
             if (AccountMenu* account = accountMenu())
                 account->pickAccessPoint();
         },
         nothing},
        {"account: the wait for the analysis", showsAlert,
         [&] {
             prepareReportThatWaits();
             if (AccountMenu* account = accountMenu())
                 account->generateReport();
         },
         nothing},
        {"history: the capture name input", showsSubMenu,
         [this] {
             // A name is asked for only when there is a history to save.
             if (!state.liveHistory->isOpen())
                 state.liveHistory->create(folder.file("history.db"));
             if (auto* history = openToolbarMenu<HistoryMenu>(kToolbarHistory))
                 tapCentreOf(history->button(HistoryMenu::saveLabel));
         },
         nothing},
        {"history: the capture file picker", showsSubMenu,
         [this] {
             if (auto* history = openToolbarMenu<HistoryMenu>(kToolbarHistory))
                 history->showCaptureFilePicker();
         },
         nothing},
        {"spectrum: a wave picker", showsSubMenu,
         [this] {
             if (auto* spectrum = openToolbarMenu<SpectrumMenu>(kToolbarSpectrum))
                 spectrum->openPicker(SpectrumMenu::FirstWavePicker);
         },
         nothing},
        {"spectrum: the network table's notice", showsAlert,
         [this] {
             if (auto* spectrum = openToolbarMenu<SpectrumMenu>(kToolbarSpectrum))
                 spectrum->toggleSSIDTable();
         },
         nothing},
        {"spectrum measurement: the peaks picker", showsSubMenu,
         [this] {
             if (auto* measure = openToolbarMenu<SpectrumMeasureMenu>(kToolbarSpectrumMeasure))
                 measure->openPicker(SpectrumMeasureMenu::TopPeaks);
         },
         nothing},
        {"power: the attenuation picker", showsSubMenu,
         [this] {
             if (auto* power = openToolbarMenu<PowerMenu>(kToolbarPower))
                 power->openPicker(PowerMenu::Internal);
         },
         nothing},
        {"power measurement: a measurement picker", showsSubMenu,
         [this] {
             if (auto* measure = openToolbarMenu<PowerMeasureMenu>(kToolbarPowerMeasure))
                 measure->openPicker(1);
         },
         nothing},
        {"trigger: the position picker", showsSubMenu,
         [this] {
             if (auto* trigger = openToolbarMenu<TriggerMenu>(kToolbarTrigger))
                 trigger->openPicker(TriggerMenu::Position);
         },
         nothing},
        {"demo: the model picker", showsSubMenu,
         [this] {
             if (auto* demo = openToolbarMenu<DemoMenu>(kToolbarDemo))
                 demo->onModelButton();
         },
         nothing},
    };
    for (const Road& road : closingRoads()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road.name) + ", " + c.dialog);
            c.open();
            const bool shown =
                c.shows == showsAlert ? !openAlerts().empty() : top<PickerViewMenu>() || top<LabelInputMenu>();
            EXPECT_TRUE(shown) << "the dialog did not open";
            road.close();
            settle();
            EXPECT_TRUE(controller->getMenus().empty());
            // The menus are freed by now; what is still up is answered.
            for (AlertViewLayer* alert : openAlerts())
                alert->dismiss(0);
            settle();
            c.check();
            EXPECT_TRUE(openAlerts().empty());
            view->setDesignResolutionSize(designBefore.width, designBefore.height, policy);
            folder.write(kKeptLog, "log");
            state.accountName.clear();
            state.deviceConnected = false;
            if (main->isSSIDTableVisible())
                main->hideSSIDTable();
            settle();
        }
    }
}

// Each kind of dialog left open while the menus close, then answered:
// nothing reaches its menu once the menu has left.
TEST_F(DialogLifetimeTest, NoCallReachesARecordingMenuAfterItLeft)
{
    std::vector<Road> roads = closingRoads();
    roads.push_back({"remove all", [this] { controller->removeAllMenus(); }});
    for (const Road& road : roads)
        for (DialogKind kind : dialogKinds) {
            SCOPED_TRACE(std::string(road.name) + ", " + nameOf(kind));
            RecordingMenu* menu = pushRecordingMenu();
            EXPECT_TRUE(openDialog(kind, menu)) << "the dialog did not open";
            settle();
            road.close();
            answerOnceTheMenusHaveGone(menu);
            view->setDesignResolutionSize(designBefore.width, designBefore.height, policy);
            settle();
        }
}

// A menu on its way out (fading after a toolbar press) lends itself to no
// new dialog, and none of them reports to it later.
TEST_F(DialogLifetimeTest, AClosingMenuOpensNoDialog)
{
    for (DialogKind kind : dialogKinds) {
        SCOPED_TRACE(nameOf(kind));
        RecordingMenu* menu = pushRecordingMenu();
        controller->hideAllMenus(true);
        ASSERT_TRUE(menu->isClosing());
        EXPECT_FALSE(openDialog(kind, menu)) << "a dialog opened from a closing menu";
        EXPECT_TRUE(openAlerts().empty());
        for (MenuLayer* open : controller->getMenus())
            EXPECT_EQ(open, menu) << "a dialog was pushed over a closing menu";
        answerOnceTheMenusHaveGone(menu);
    }
}

} // namespace
