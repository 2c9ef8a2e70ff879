#include "../../../support/FileModes.h"
#include "../../../support/MenusOnScene.h"
#include "../../history/HistoryTestSupport.h"
#include "DataFolder.h"
#include "MenuStage.h"
#include "ShownAlerts.h"

#include "history/HistoryDatabase.h"
#include "history/HistoryWorkControl.h"
#include "records/Time.h"
#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Text.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/PickerViewDelegate.h"
#include "ui/menus/CaptureReplay.h"
#include "ui/menus/CaptureSave.h"
#include "ui/menus/FilePickerViewMenu.h"
#include "ui/menus/HistoryMenu.h"
#include "ui/scene/capture/CaptureWorkLine.h"
#include "ui/scene/main/MainScene.h"

#include "2d/Label.h"
#include "base/AffineTransform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using menus_test::MenuStage;

constexpr int64_t kNow = 1'700'000'000'000;

// The application state's timeline and mode put back after each test.
class ReplayStage : public MenuStage {
protected:
    ReplayStage()
    {
        scene->retain();
        scene->setLinkPauseControl([this](bool paused) { pauses.push_back(paused); });
        state.resetTimeline(kNow);
        state.captureReplayMode = false;
    }
    ~ReplayStage() override
    {
        state.captureHistory->close();
        state.captureReplayMode = false;
        state.rangeEditing = false;
        state.replayPaused = 0;
        state.resetTimeline(0);
        scene->release();
    }

    // A capture whose events run from 5000 to 8000 ms.
    std::string writeCapture(const std::string& name)
    {
        HistoryDatabase file(records.sources());
        EXPECT_TRUE(file.create(folder.file(name)));
        file.close();
        HistorySql sql(folder.file(name));
        EXPECT_TRUE(sql.run("DELETE FROM EVENTS;"));
        sql.insertEvent(5000, 2, 1, {1});
        sql.insertEvent(8000, 2, 1, {2});
        return folder.file(name);
    }

    // A capture of `sweeps` sweeps of 160 bytes, one every 10 ms from
    // 5000 ms on: large enough that its save or open takes far longer than
    // a frame.
    std::string writeLargeCapture(const std::string& name, int64_t sweeps)
    {
        const std::string path = writeCapture(name);
        HistorySql sql(path);
        EXPECT_TRUE(sql.run("DELETE FROM EVENTS;"));
        EXPECT_TRUE(sql.insertSweeps(sweeps, 5000, 10, 1, 160));
        return path;
    }

    void expectWindow(int64_t start, int64_t end, bool followEnd)
    {
        const AppState::TimelineWindow window = state.timelineWindow();
        EXPECT_EQ(window.start, start);
        EXPECT_EQ(window.end, end);
        EXPECT_EQ(window.playPosition, start);
        EXPECT_EQ(window.spanMs, capture_replay::windowSpanMs);
        EXPECT_EQ(state.selectionStart.load(), start);
        EXPECT_EQ(state.selectionEnd.load(), end);
        EXPECT_TRUE(state.followWindowStart);
        EXPECT_TRUE(state.followWindowEnd);
        EXPECT_EQ(state.followPlayPosition.load(), followEnd);
    }

    menus_test::DataFolder folder;
    HistoryTestRecords records;
    MainScene* scene = MainScene::create();
    std::vector<bool> pauses;
};

TEST_F(ReplayStage, OpeningAndClosingACapturePauseAndResumeTheLink)
{
    using capture_replay::OpenResult;
    const std::string path = writeCapture("survey.db");
    EXPECT_EQ(capture_replay::openCapture(state, scene, path, kNow), OpenResult::opened);
    EXPECT_TRUE(state.captureReplayMode);
    expectWindow(5000, 8000, false);
    EXPECT_TRUE(scene->isHistoryReloadPending());

    // A failed open during a replay ends it at the present.
    EXPECT_EQ(capture_replay::openCapture(state, scene, folder.file("gone.db"), kNow + 1),
              OpenResult::failedEndingReplay);
    EXPECT_FALSE(state.captureReplayMode);
    expectWindow(kNow + 1, kNow + 1, true);

    // A failed open while live leaves live untouched and the link as it is.
    state.resetTimeline(kNow + 2);
    EXPECT_EQ(capture_replay::openCapture(state, scene, "", kNow + 3), OpenResult::failedWhileLive);
    expectWindow(kNow + 2, kNow + 2, true);

    EXPECT_EQ(capture_replay::openCapture(state, scene, path, kNow), OpenResult::opened);
    capture_replay::switchToLive(state, scene, kNow + 4);
    EXPECT_FALSE(state.captureReplayMode);
    expectWindow(kNow + 4, kNow + 4, true);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false, true, false}));
}

TEST(CaptureFileSpanTest, AMissingEndTakesTheOther)
{
    const struct {
        int64_t earliest, latest, first, last;
    } cases[] = {{5, 9, 5, 9}, {-1, 9, 9, 9}, {5, -1, 5, 5}, {-1, -1, 0, 0}};
    for (const auto& c : cases) {
        const capture_replay::FileSpan span = capture_replay::fileSpan(c.earliest, c.latest);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
    }
}

kite::Rect boxOnScreen(const kite::Node* node)
{
    const kite::Size size = node->getContentSize();
    return kite::rectApplyAffineTransform(kite::Rect(0, 0, size.width, size.height),
                                          node->getNodeToWorldAffineTransform());
}

// The history menu over the data folder, with the capture-file picker.
class HistoryMenuTest : public ReplayStage {
protected:
    void SetUp() override
    {
        kite::test::showMenusOn(stage.scene);
        controller->showMenu(10, kite::Rect(400, 0, 100, 75));
        advance(0.6f);
        frame();
        menu = dynamic_cast<HistoryMenu*>(controller->getMenus().back());
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override { controller->removeAllMenus(); }

    FilePickerViewMenu* openPicker()
    {
        tapCentreOf(menu->button(HistoryMenu::open));
        advance(0.6f);
        frame();
        auto* picker = dynamic_cast<FilePickerViewMenu*>(controller->getMenus().back());
        EXPECT_NE(picker, nullptr);
        return picker;
    }
    int alerts() const
    {
        const auto& children = stage.scene->getChildren();
        return static_cast<int>(std::count_if(children.begin(), children.end(), [](kite::Node* node) {
            return dynamic_cast<AlertViewLayer*>(node) != nullptr;
        }));
    }

    // Types the name into Save Capture's input and closes it, which starts
    // the save.
    void startSave(const std::string& name)
    {
        tapCentreOf(menu->button(HistoryMenu::saveLabel));
        auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
        ASSERT_NE(input, nullptr);
        input->setText(name);
        controller->hideTopMenu(false);
    }

    // The frames drawn until the capture work has ended. A work still
    // running after a generous bound fails the test.
    int framesUntilTheWorkEnds()
    {
        using Clock = std::chrono::steady_clock;
        int frames = 0;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
        while (capture_work::shared().busy() && Clock::now() < deadline) {
            advance(0.0f);
            frame();
            ++frames;
        }
        EXPECT_FALSE(capture_work::shared().busy()) << "the work did not end";
        return frames;
    }

    // Frames go on while the work runs: many are drawn before it ends. A
    // work on the main thread would end within the frame that runs it. The
    // frames are counted, not timed, so that a loaded machine, which slows
    // the test's thread and the work's alike, cannot fail it.
    static void expectFramesWentOn(int frames) { EXPECT_GE(frames, 10) << "frames drawn while the work ran"; }

    // Whether text is the save's line at some share.
    static bool savingText(const std::string& text)
    {
        for (int percent = 0; percent <= 100; ++percent) {
            if (text == LOCALIZE_FORMAT("CAPTURE_MENU_SAVING_MSG", "%d", percent))
                return true;
        }
        return false;
    }

    bool alertSays(const std::string& text) const
    {
        const std::vector<std::string> texts = menus_test::shownAlertTexts(*stage.scene);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    static constexpr int64_t largeSweeps = 400'000;
    HistoryMenu* menu = nullptr;
};

// With no capture in the data folder, Replay and Open say so and what
// makes one, where an empty wheel would offer a Select that does nothing.
TEST_F(HistoryMenuTest, WithoutACaptureReplayAndOpenSayWhatMakesOne)
{
    for (const HistoryMenu::ButtonIndex which : {HistoryMenu::replay, HistoryMenu::open}) {
        SCOPED_TRACE(which);
        tapCentreOf(menu->button(which));
        advance(0.6f);
        frame();
        EXPECT_EQ(dynamic_cast<FilePickerViewMenu*>(controller->getMenus().back()), nullptr) << "no empty picker";
        const std::vector<std::string> texts = menus_test::shownAlertTexts(*stage.scene);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "No capture yet."), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), localize("CAPTURE_MENU_NO_CAPTURE_ALERT_MSG")), texts.end());
        menus_test::answerShownAlerts(*stage.scene, 0);
        advance(0.6f);
    }
    writeCapture("kitchen.db");
    EXPECT_NE(openPicker(), nullptr) << "a saved capture is offered";
}

TEST_F(HistoryMenuTest, PickerListsTheCapturesOfTheDataFolder)
{
    writeCapture("Lab.DB");
    folder.write("notes.csv");
    folder.write("db");
    folder.write("capture.dbx");
    // What a save killed half-way leaves until the next launch.
    folder.write(".capture-a1B2c3.unfinished");
    folder.write(".capture-a1B2c3.unfinished-journal");
    std::filesystem::create_directory(folder.file("folder.db"));
    FilePickerViewMenu* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getFiles(), (std::vector<std::string>{"Lab.DB"}));
    EXPECT_EQ(picker->getMenuWidth(), 480.0f);

    tapCentreOf(picker->getSelectButton());
    tapCentreOf(picker->getCancelButton());
    EXPECT_EQ(picker->getResult(), FilePickerViewMenu::selected);
    advance(0.6f);
    ASSERT_TRUE(finishCaptureWork());
    EXPECT_TRUE(state.captureReplayMode);
    expectWindow(5000, 8000, false);
    frame();
    EXPECT_FALSE(menu->button(HistoryMenu::trimSave)->isEnabled());
}

// A folder of a thousand captures: the picker lists every name at once
// and makes the labels of the rows near its band only, the others as the
// wheel brings them there.
TEST_F(HistoryMenuTest, APickerOfAThousandCapturesOpensAtOnce)
{
    for (int i = 0; i < 1000; ++i) {
        folder.write("capture-" + std::to_string(10000 + i) + ".db");
    }
    const auto labelled = [](kite::ui::ListView* list) {
        std::vector<int> rows;
        for (ssize_t r = 0; r < list->getItems().size(); ++r) {
            if (list->getItems().at(r)->getChildrenCount() > 0) {
                rows.push_back(static_cast<int>(r));
            }
        }
        return rows;
    };
    FilePickerViewMenu* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getFiles().size(), 1000u);
    ASSERT_EQ(picker->getColumnLists().size(), 1);
    kite::ui::ListView* wheel = picker->getColumnLists().at(0);
    ASSERT_EQ(wheel->getItems().size(), 1000);
    const std::vector<int> first = labelled(wheel);
    EXPECT_LE(first.size(), static_cast<size_t>(4 * picker->getVisibleRows() + 1))
        << "the open builds the rows near the band alone";
    EXPECT_EQ(first.front(), 0);

    picker->selectRow(0, 900, false);
    frame();
    const std::vector<int> after = labelled(wheel);
    EXPECT_NE(std::find(after.begin(), after.end(), 900), after.end());
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{900}));
    auto* label = dynamic_cast<kite::ui::Text*>(wheel->getItems().at(900)->getChildren().at(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), picker->getFiles()[900]);
}

// A capture with nothing to replay, and a damaged one, are said to be so,
// and live goes on.
TEST_F(HistoryMenuTest, ACaptureThatCannotBeReplayedIsSaidSoAndLiveGoesOn)
{
    const std::string empty = writeCapture("empty.db");
    ASSERT_TRUE(HistorySql(empty).run("DELETE FROM EVENTS;"));
    const std::string foreign = writeCapture("foreign.db");
    ASSERT_TRUE(HistorySql(foreign).run("CREATE TRIGGER t AFTER INSERT ON EVENTS BEGIN SELECT 1; END;"));
    const struct {
        const char* name;
        const char* messageKey;
    } cases[] = {
        {"empty.db", "CAPTURE_MENU_OPEN_EMPTY_ALERT_MSG"},
        {"foreign.db", "CAPTURE_MENU_OPEN_FAILED_ALERT_MSG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menu->openCaptureFile(folder.file(c.name));
        ASSERT_TRUE(finishCaptureWork());
        const std::vector<std::string> texts = menus_test::shownAlertTexts(*stage.scene);
        menus_test::answerShownAlerts(*stage.scene, 0);
        advance(0.6f);
        EXPECT_NE(std::find(texts.begin(), texts.end(), localize("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE")), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), localize(c.messageKey)), texts.end());
        EXPECT_FALSE(state.captureReplayMode);
        expectWindow(kNow, kNow, true);
    }
    EXPECT_TRUE(pauses.empty());
}

// The captures are listed again at every rebuild of the picker: one
// removed while it is open can leave it empty.
TEST_F(HistoryMenuTest, SelectInAnEmptiedPickerOpensNothing)
{
    writeCapture("gone.db");
    FilePickerViewMenu* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    std::filesystem::remove(folder.file("gone.db"));
    picker->reloadAllComponents();
    frame();
    EXPECT_TRUE(picker->getFiles().empty());
    tapCentreOf(picker->getSelectButton());
    advance(0.6f);
    EXPECT_EQ(picker->getSelectedFilePath(), "");
    EXPECT_FALSE(state.captureReplayMode);
    EXPECT_EQ(alerts(), 0);
    expectWindow(kNow, kNow, true);
}

TEST_F(HistoryMenuTest, TouchOutsideThePickerOpensNothing)
{
    writeCapture("a.db");
    FilePickerViewMenu* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    controller->hideTopMenu(true);
    advance(0.6f);
    EXPECT_EQ(picker->getResult(), FilePickerViewMenu::closedOutside);
    EXPECT_FALSE(state.captureReplayMode);
}

// A capture saved from the menu, of the whole window or of the marked
// range, holds the site's network names: readable by its owner only,
// whatever the umask. A name longer than the file system takes is said to
// be so before anything is tried.
TEST_F(HistoryMenuTest, SavedCapturesAreTheOwnersOnlyAndATooLongNameIsSaidSo)
{
    const kite::test::ScopedUmask permissive(022);
    ASSERT_EQ(capture_replay::openCapture(state, scene, writeCapture("survey.db"), kNow),
              capture_replay::OpenResult::opened);
    frame();
    const auto saveAs = [&](HistoryMenu::ButtonIndex button, const std::string& name) {
        tapCentreOf(menu->button(button));
        auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
        ASSERT_NE(input, nullptr) << name;
        input->setText(name);
        controller->hideTopMenu(false);
        advance(0.6f);
        ASSERT_TRUE(finishCaptureWork()) << name;
    };
    const std::string tooLong = [] {
        std::string name;
        for (int i = 0; i < 100; ++i)
            name += "\xE6\x97\xA5";
        return name;
    }();
    const struct {
        HistoryMenu::ButtonIndex button;
        std::string name;
        const char* titleKey;
    } cases[] = {
        {HistoryMenu::saveLabel, "whole", "CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"},
        {HistoryMenu::trimSave, "trimmed", "CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"},
        {HistoryMenu::saveLabel, tooLong, "FILE_NAME_TOO_LONG_ALERT_TITLE"},
    };
    for (const auto& c : cases) {
        if (c.button == HistoryMenu::trimSave) {
            tapCentreOf(menu->button(HistoryMenu::trimGuide));
            frame();
        }
        saveAs(c.button, c.name);
        const std::vector<std::string> texts = menus_test::shownAlertTexts(*stage.scene);
        menus_test::answerShownAlerts(*stage.scene, 0);
        EXPECT_NE(std::find(texts.begin(), texts.end(), localize(c.titleKey)), texts.end()) << c.titleKey;
        advance(0.6f);
        frame();
    }
    for (const char* name : {"whole.db", "trimmed.db"}) {
        EXPECT_EQ(kite::test::permissionBits(folder.file(name)), kite::test::FileMode(0600)) << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().rfind("\xE6\x97\xA5", 0), 0u) << "nothing tried under the long name";
}

// A name a save refused for itself (too long, not a file name, already
// taken) is in the field at the next Save Capture, to be mended rather than
// typed again; a save that took its name leaves the field empty again.
TEST_F(HistoryMenuTest, ARefusedNameIsInTheFieldAtTheNextSave)
{
    ASSERT_EQ(capture_replay::openCapture(state, scene, writeCapture("survey.db"), kNow),
              capture_replay::OpenResult::opened);
    folder.write("taken.db", "a person's file");
    frame();
    const auto openedName = [&] {
        tapCentreOf(menu->button(HistoryMenu::saveLabel));
        auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
        return input ? input->getText() : std::string("(no input)");
    };
    const auto close = [&] {
        controller->hideTopMenu(false);
        advance(0.6f);
        EXPECT_TRUE(finishCaptureWork());
        menus_test::answerShownAlerts(*stage.scene, 0);
        advance(0.6f);
        frame();
    };
    std::string tooLong;
    for (int i = 0; i < 100; ++i)
        tooLong += "\xE6\x97\xA5";
    EXPECT_EQ(openedName(), "");
    close();
    for (const std::string& refused : {tooLong, std::string("taken"), std::string("a/b")}) {
        startSave(refused);
        close();
        EXPECT_EQ(openedName(), refused);
        close();
    }
    startSave("fresh");
    close();
    EXPECT_TRUE(folder.exists("fresh.db"));
    EXPECT_EQ(openedName(), "");
    close();
    EXPECT_EQ(folder.read("taken.db"), "a person's file");
}

// A session that records no history has nothing to save: Save Capture
// says so at once, before a name is asked for, rather than sending the
// person to check the disk, and claims no file.
TEST_F(HistoryMenuTest, WithoutALiveHistorySaveCaptureSaysThisSessionRecordsNone)
{
    state.liveHistory->close();
    const size_t menusBefore = controller->getMenus().size();
    tapCentreOf(menu->button(HistoryMenu::saveLabel));
    EXPECT_EQ(controller->getMenus().size(), menusBefore) << "no name is asked for";
    EXPECT_EQ(dynamic_cast<LabelInputMenu*>(controller->getMenus().back()), nullptr);
    advance(0.6f);
    const std::vector<std::string> texts = menus_test::shownAlertTexts(*stage.scene);
    menus_test::answerShownAlerts(*stage.scene, 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), localize("CAPTURE_MENU_NO_HISTORY_ALERT_MSG")), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), localize("CAPTURE_MENU_SAVE_FAILED_ALERT_MSG")), texts.end());
    EXPECT_FALSE(folder.exists("survey.db"));
}

// The save's line says a new share at most twice a second, however fast
// the share moves (each new text costs a whole frame, drawn while the save
// waits for the cores), and says a cancel at once.
TEST_F(HistoryMenuTest, TheSaveLineSaysANewShareAtMostEveryStep)
{
    using Clock = std::chrono::steady_clock;
    // Shared with the work, which may outlive a failed assertion.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(capture_work::start(
        CaptureWork::Kind::saving,
        [release](HistoryWorkControl& control) {
            // A percent every 10 ms, then held until the test lets go.
            control.total = 100;
            for (int done = 1; done <= 100 && !control.cancelled; ++done) {
                control.done = done;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            while (!*release && !control.cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return !control.cancelled;
        },
        [](bool, bool) {}));
    CaptureWorkLine* line = capture_work::shownLine();
    ASSERT_NE(line, nullptr);
    const Clock::time_point start = Clock::now();
    std::vector<std::string> texts{line->label()->getString()};
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    while (capture_work::shared().share() < 1.0 && Clock::now() < deadline) {
        advance(0.0f);
        frame();
        if (line->label()->getString() != texts.back())
            texts.push_back(line->label()->getString());
    }
    const auto elapsed = Clock::now() - start;
    const size_t bound = static_cast<size_t>(elapsed / CaptureWorkLine::shareStep) + 1;
    EXPECT_LE(texts.size(), bound) << "texts shown in " << std::chrono::duration<double>(elapsed).count() << " s";
    EXPECT_GE(texts.size(), 2u) << "the share moved on screen";
    for (const std::string& text : texts)
        EXPECT_TRUE(savingText(text)) << text;

    capture_work::shared().cancel();
    line->refresh();
    EXPECT_EQ(line->label()->getString(), localize("CAPTURE_MENU_SAVE_CANCELLING_MSG"));
    *release = true;
    framesUntilTheWorkEnds();
}

// An instrument that streamed nothing leaves a live history of settings
// rows and no sweep: Save Capture says that nothing was recorded, never
// "Capture saved.", and leaves no capture that Open would call empty.
TEST_F(HistoryMenuTest, SavingAHistoryThatRecordedNothingSaysSoAndKeepsNoFile)
{
    ASSERT_TRUE(state.liveHistory->create(folder.file("live-history.db")));
    state.liveHistory->insertHardwareInfo();
    state.liveHistory->insertAppState(true);
    state.liveHistory->insertClearEvent();
    state.setTimeline(0, 4 * kNow, false); // the rows bear the wall clock's time
    startSave("silent");
    advance(0.6f);
    framesUntilTheWorkEnds();
    frame();
    const std::vector<std::string> texts = menus_test::shownAlertTexts(*stage.scene);
    menus_test::answerShownAlerts(*stage.scene, 0);
    state.liveHistory->close();
    EXPECT_NE(std::find(texts.begin(), texts.end(), localize("CAPTURE_MENU_NOTHING_RECORDED_ALERT_TITLE")),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), localize("CAPTURE_MENU_NOTHING_RECORDED_ALERT_MSG")), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), localize("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE")), texts.end());
    EXPECT_FALSE(folder.exists("silent.db"));
}

// A save that fails for another reason than a full disk gives the system's
// reason (here a file stands where the data folder was), not the free disk
// space.
TEST_F(HistoryMenuTest, AFailedSaveGivesTheSystemsReason)
{
    ASSERT_EQ(capture_replay::openCapture(state, scene, writeCapture("survey.db"), kNow),
              capture_replay::OpenResult::opened);
    frame();
    const std::filesystem::path data = std::filesystem::path(folder.path()).parent_path();
    const std::filesystem::path moved = data.string() + ".moved";
    std::filesystem::rename(data, moved);
    std::ofstream(data.string()) << "not a folder";
    startSave("kept");
    // The input fades out before it hands over the name and the save starts.
    advance(0.6f);
    framesUntilTheWorkEnds();
    frame();
    std::filesystem::remove(data);
    std::filesystem::rename(moved, data);
    const std::vector<std::string> texts = menus_test::shownAlertTexts(*stage.scene);
    menus_test::answerShownAlerts(*stage.scene, 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), capture_save::failureMessage(ENOTDIR)), texts.end())
        << (texts.empty() ? std::string("no alert") : texts.front());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), localize("CAPTURE_MENU_SAVE_FAILED_ALERT_MSG")), texts.end());
}

// Live shows the present's data however the replay was left: a paused
// capture, or the live history paused or played back from an earlier time.
TEST_F(HistoryMenuTest, LiveFromAPausedReplayShowsLiveData)
{
    const std::string path = writeCapture("survey.db");
    const struct {
        const char* name;
        bool capture;
        bool followPlay;
    } cases[] = {
        {"paused capture", true, false},
        {"paused live history", false, false},
        {"paused live history at its end", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.resetTimeline(kNow);
        if (c.capture) {
            ASSERT_EQ(capture_replay::openCapture(state, scene, path, kNow), capture_replay::OpenResult::opened);
        }
        state.replayPaused = 1;
        state.followPlayPosition = c.followPlay;
        EXPECT_FALSE(capture_replay::showsLive(state));
        const int64_t before = currentTimeMillis();
        tapCentreOf(menu->button(HistoryMenu::live));
        frame();
        EXPECT_FALSE(state.captureReplayMode);
        EXPECT_EQ(state.replayPaused.load(), 0);
        EXPECT_TRUE(state.followPlayPosition);
        EXPECT_TRUE(capture_replay::showsLive(state));
        EXPECT_GE(state.windowEnd.load(), before);
    }
}

TEST_F(HistoryMenuTest, TrimSaveIsDisabledUntilTheGuideShows)
{
    EXPECT_FALSE(menu->button(HistoryMenu::trimSave)->isEnabled());
    tapCentreOf(menu->button(HistoryMenu::trimGuide));
    frame();
    EXPECT_TRUE(state.rangeEditing);
    EXPECT_TRUE(menu->button(HistoryMenu::trimSave)->isEnabled());
    // Live while live only refreshes.
    tapCentreOf(menu->button(HistoryMenu::live));
    frame();
    expectWindow(kNow, kNow, true);
}

// A large save runs off the main thread: frames go on, the line says the
// share written, no second save or open starts meanwhile, and the menu
// says when it is done; the capture holds every event.
TEST_F(HistoryMenuTest, ALargeSaveLetsFramesGoOnAndRefusesASecondWork)
{
    const std::string large = writeLargeCapture("day.db", largeSweeps);
    ASSERT_EQ(capture_replay::openCapture(state, scene, large, kNow), capture_replay::OpenResult::opened);
    frame();
    startSave("copy");
    advance(0.0f);
    frame();
    ASSERT_TRUE(capture_work::shared().busy()) << "the save ended within the frame that asked for it";
    CaptureWorkLine* line = capture_work::shownLine();
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->getParent(), nullptr);
    EXPECT_TRUE(savingText(line->label()->getString())) << line->label()->getString();
    // The history menu stays open during the save: no part of the line
    // lies under it.
    for (const kite::Node* part : std::vector<const kite::Node*>{line->label(), line->cancelButton()})
        EXPECT_FALSE(boxOnScreen(part).intersectsRect(boxOnScreen(menu)))
            << boxOnScreen(part).origin.y << " under " << boxOnScreen(menu).getMaxY();
    for (HistoryMenu::ButtonIndex refused : {HistoryMenu::saveLabel, HistoryMenu::open, HistoryMenu::live})
        EXPECT_FALSE(menu->button(refused)->isEnabled()) << refused;
    menu->openCaptureFile(large);
    EXPECT_TRUE(alertSays(localize("CAPTURE_MENU_BUSY_MSG")));
    menus_test::answerShownAlerts(*stage.scene, 0);

    expectFramesWentOn(framesUntilTheWorkEnds());
    EXPECT_EQ(capture_work::shownLine(), nullptr);
    EXPECT_TRUE(alertSays(localize("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE")));
    HistorySql copy(folder.file("copy.db"));
    EXPECT_EQ(copy.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(copy.value("SELECT COUNT(*) FROM EVENTS"), std::to_string(largeSweeps));
    frame();
    EXPECT_TRUE(menu->button(HistoryMenu::saveLabel)->isEnabled());
}

// The line's Cancel ends a save: nothing under the name, no temporary file,
// and nothing to say.
TEST_F(HistoryMenuTest, TheLinesCancelEndsASaveAndLeavesNothing)
{
    const std::string large = writeLargeCapture("day.db", largeSweeps);
    ASSERT_EQ(capture_replay::openCapture(state, scene, large, kNow), capture_replay::OpenResult::opened);
    frame();
    startSave("copy");
    advance(0.0f);
    CaptureWorkLine* line = capture_work::shownLine();
    ASSERT_NE(line, nullptr);
    tapCentreOf(line->cancelButton());
    EXPECT_TRUE(capture_work::shared().cancelRequested());
    ASSERT_TRUE(finishCaptureWork());
    EXPECT_EQ(alerts(), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"day.db"});
}

// What a person asks for starts when asked, not when a closing fade ends:
// a minimised window runs no frames, so none is run here after Return in
// the name field or Select in the picker. A close then (what it runs of the
// capture work) waits for the save, and the capture is written whole.
TEST_F(HistoryMenuTest, ASaveOrAnOpenStartsWithNoFrameAfterAndACloseWaitsForTheSave)
{
    const std::string large = writeLargeCapture("day.db", largeSweeps);
    ASSERT_EQ(capture_replay::openCapture(state, scene, large, kNow), capture_replay::OpenResult::opened);
    frame();
    tapCentreOf(menu->button(HistoryMenu::saveLabel));
    auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
    ASSERT_NE(input, nullptr);
    input->setText("kept");
    input->onDialogKey(DialogKey::confirm);
    EXPECT_TRUE(capture_work::shared().busy()) << "the save waits for the field's fade";
    capture_work::abandon();
    HistorySql kept(folder.file("kept.db"));
    EXPECT_EQ(kept.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(kept.value("SELECT COUNT(*) FROM EVENTS"), std::to_string(largeSweeps));
    advance(0.6f);
    frame();
    menus_test::answerShownAlerts(*stage.scene, 0);
    advance(0.6f);
    frame();

    FilePickerViewMenu* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    picker->onDialogKey(DialogKey::confirm);
    EXPECT_TRUE(capture_work::shared().busy()) << "the open waits for the picker's fade";
    ASSERT_TRUE(finishCaptureWork());
    EXPECT_TRUE(state.captureReplayMode);
}

// A large capture opens off the main thread with "Opening…" on screen; the
// replay starts once it is open and checked.
TEST_F(HistoryMenuTest, ALargeCaptureOpensWhileFramesGoOnAndThenReplays)
{
    const std::string large = writeLargeCapture("day.db", largeSweeps);
    menu->openCaptureFile(large);
    ASSERT_TRUE(capture_work::shared().busy());
    ASSERT_NE(capture_work::shownLine(), nullptr);
    EXPECT_EQ(capture_work::shownLine()->label()->getString(), localize("CAPTURE_MENU_OPENING_MSG"));
    EXPECT_FALSE(state.captureReplayMode);
    expectFramesWentOn(framesUntilTheWorkEnds());
    EXPECT_TRUE(state.captureReplayMode);
    expectWindow(5000, 5000 + (largeSweeps - 1) * 10, false);
    EXPECT_EQ(alerts(), 0);
}

} // namespace
