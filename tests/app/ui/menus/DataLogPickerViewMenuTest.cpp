#include "../../../support/MenusOnScene.h"
#include "DataFolder.h"
#include "MenuStage.h"
#include "ShownAlerts.h"

#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/menus/DataLogPickerViewMenu.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using menus_test::MenuStage;

class DataLogPickerViewMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        folder.write("Tobrelin_20250101_101010.csv", "first");
        folder.write("Tobrelin_20250101_111111.csv", "second");
        kite::test::showMenusOn(stage.scene);
        controller->showMenu(9, kite::Rect(400, 0, 100, 75));
        advance(0.6f);
        menu = DataLogPickerViewMenu::create();
        controller->addMenu(menu, kite::Rect::ZERO);
        advance(0.6f);
        frame();
    }
    void TearDown() override { controller->removeAllMenus(); }

    std::string nameAt(int row) const { return menu->getFileNames().at(static_cast<size_t>(row)); }
    // The text the pushed input opens with.
    std::string openedName() const
    {
        auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
        return input ? input->getText() : "(no input)";
    }
    // Types the new name into the pushed input and closes it.
    void typeNewName(const std::string& text)
    {
        auto* input = dynamic_cast<LabelInputMenu*>(controller->getMenus().back());
        ASSERT_NE(input, nullptr);
        input->setText(text);
        controller->hideTopMenu(false);
        advance(0.6f);
    }

    menus_test::DataFolder folder;
    DataLogPickerViewMenu* menu = nullptr;
    std::string renamed;
};

TEST_F(DataLogPickerViewMenuTest, DeleteRemovesTheFileShownAtThePress)
{
    ASSERT_EQ(menu->getFileNames().size(), 2u);
    EXPECT_FALSE(menu->button(DataLogPickerViewMenu::emailButton)->isEnabled());
    const std::string shown = nameAt(0);
    const std::string other = nameAt(1);
    tapCentreOf(menu->button(DataLogPickerViewMenu::deleteButton));
    EXPECT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::deleteFile);
    // The wheel turns before the answer arrives: the shown file still goes.
    menu->selectRow(0, 1, false);
    menu->alertViewButtonClicked(nullptr, 0);
    EXPECT_FALSE(folder.exists(shown));
    EXPECT_TRUE(folder.exists(other));
    // A second answer does nothing more.
    menu->alertViewButtonClicked(nullptr, 0);
    EXPECT_TRUE(folder.exists(other));
    frame();
    EXPECT_EQ(menu->getFileNames(), (std::vector<std::string>{other}));
}

TEST_F(DataLogPickerViewMenuTest, CancelledDeleteKeepsTheFile)
{
    const std::string shown = nameAt(0);
    menu->pressDelete();
    menu->alertViewButtonClicked(nullptr, -1);
    EXPECT_TRUE(folder.exists(shown));
    EXPECT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::none);
}

TEST_F(DataLogPickerViewMenuTest, RenameActsOnceAndNeverReplaces)
{
    renamed = nameAt(0);
    const std::string other = nameAt(1);
    const std::string bytes = folder.read(renamed);
    const struct {
        std::string typed;
        bool confirms;
        bool renames;
    } cases[] = {
        {"", false, false},   {"a/b.csv", false, false}, {"a\\b.csv", false, false},
        {"..", false, false}, {other, true, false},      {"kitchen.csv", true, true},
    };
    for (const auto& c : cases) {
        menu->pressRename();
        typeNewName(c.typed);
        EXPECT_EQ(menu->getPendingAction(),
                  c.confirms ? DataLogPickerViewMenu::renameFile : DataLogPickerViewMenu::none)
            << c.typed;
        if (!c.confirms) {
            continue;
        }
        menu->alertViewButtonClicked(nullptr, 0);
        EXPECT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::none);
        EXPECT_EQ(folder.exists("kitchen.csv"), c.renames) << c.typed;
        EXPECT_EQ(folder.exists(renamed), !c.renames) << c.typed;
    }
    EXPECT_EQ(folder.read("kitchen.csv"), bytes);
    EXPECT_NE(folder.read(other), bytes);
    // A second YES does nothing.
    menu->alertViewButtonClicked(nullptr, 0);
    EXPECT_TRUE(folder.exists("kitchen.csv"));
}

// The extension stays: a name typed without it gets it back, so the file
// keeps its kind and stays in the lists that go by it; the notice after
// the rename has a title of its own.
TEST_F(DataLogPickerViewMenuTest, RenameKeepsTheExtensionAndSaysSoUnderItsOwnTitle)
{
    const auto alertTexts = [this] { return menus_test::shownAlertTexts(*stage.scene); };
    renamed = nameAt(0);
    const std::string bytes = folder.read(renamed);
    const std::string kept = "trimmed-pa-\xE5\x90\x8D\xE5\x89\x8D";
    menu->pressRename();
    typeNewName(kept);
    ASSERT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::renameFile);
    menu->alertViewButtonClicked(nullptr, 0);
    EXPECT_FALSE(folder.exists(kept));
    EXPECT_EQ(folder.read(kept + ".csv"), bytes);
    const std::vector<std::string> texts = alertTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), localize("DATALOG_RENAME_SUCCESS_ALERT_TITLE")), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), localize("DATALOG_RENAME_SUCCESS_ALERT_MSG")), texts.end());
    EXPECT_NE(localize("DATALOG_RENAME_SUCCESS_ALERT_TITLE"), localize("DATALOG_RENAME_SUCCESS_ALERT_MSG"));
    menus_test::answerShownAlerts(*stage.scene, -1);

    // The extension typed again is not doubled.
    frame();
    renamed = kept + ".csv";
    menu->selectRow(0,
                    static_cast<int>(std::find(menu->getFileNames().begin(), menu->getFileNames().end(), renamed) -
                                     menu->getFileNames().begin()),
                    false);
    frame();
    menu->pressRename();
    typeNewName("kitchen.csv");
    ASSERT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::renameFile);
    menu->alertViewButtonClicked(nullptr, 0);
    EXPECT_EQ(folder.read("kitchen.csv"), bytes);
}

// A name typed with a leading dot is not made a hidden file, which no list
// of the program would show: the dot becomes "_", as in a report's name.
TEST_F(DataLogPickerViewMenuTest, ARenameMakesNoHiddenFile)
{
    renamed = nameAt(0);
    const std::string bytes = folder.read(renamed);
    menu->pressRename();
    typeNewName(".kitchen");
    ASSERT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::renameFile);
    menu->alertViewButtonClicked(nullptr, 0);
    EXPECT_FALSE(folder.exists(".kitchen.csv"));
    EXPECT_EQ(folder.read("_kitchen.csv"), bytes);
}

// A rename the system refuses says the system's reason: a taken name only
// when the name is taken, and a file gone meanwhile as gone.
TEST_F(DataLogPickerViewMenuTest, AFailedRenameSaysTheSystemsReason)
{
    const auto alertTexts = [this] { return menus_test::shownAlertTexts(*stage.scene); };
    const struct {
        const char* what;
        std::function<void(const std::string& target)> meanwhile;
        std::string words;
    } cases[] = {
        {"the name is taken", [this](const std::string& target) { folder.write(target, "taken"); },
         "The file could not be renamed: a file with that name already exists."},
        {"the file is gone", [this](const std::string&) { std::filesystem::remove(folder.file(renamed)); },
         "The system says: No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame();
        renamed = nameAt(0);
        menu->pressRename();
        typeNewName("kitchen");
        ASSERT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::renameFile);
        c.meanwhile("kitchen.csv");
        menu->alertViewButtonClicked(nullptr, 0);
        const std::vector<std::string> texts = alertTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), localize("DATALOG_RENAME_ERROR_ALERT_TITLE")), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.words), texts.end()) << testing::PrintToString(texts);
        menus_test::answerShownAlerts(*stage.scene, -1);
        std::filesystem::remove(folder.file("kitchen.csv"));
        menu->reloadAllComponents();
    }
}

TEST_F(DataLogPickerViewMenuTest, AnsweringNoLeavesTheFile)
{
    renamed = nameAt(0);
    menu->pressRename();
    typeNewName("other.csv");
    menu->alertViewButtonClicked(nullptr, 1);
    EXPECT_TRUE(folder.exists(renamed));
    EXPECT_FALSE(folder.exists("other.csv"));
    EXPECT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::none);
}

// Its own name again is nothing to do: the input closes without a word. A
// name past the file system's length is said to be too long, not asked
// about and then failed.
TEST_F(DataLogPickerViewMenuTest, TheSameNameClosesQuietlyAndATooLongOneIsSaidSo)
{
    const auto alertTexts = [this] { return menus_test::shownAlertTexts(*stage.scene); };
    renamed = nameAt(0);
    menu->pressRename();
    typeNewName(renamed);
    EXPECT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::none);
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_TRUE(folder.exists(renamed));

    std::string tooLong;
    for (int i = 0; i < 100; ++i)
        tooLong += "\xE6\x97\xA5";
    menu->pressRename();
    typeNewName(tooLong + ".csv");
    EXPECT_EQ(menu->getPendingAction(), DataLogPickerViewMenu::none);
    const std::vector<std::string> texts = alertTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), localize("FILE_NAME_TOO_LONG_ALERT_TITLE")), texts.end());
    EXPECT_TRUE(folder.exists(renamed));
}

// A name refused for itself (too long, not a file name, already taken) is
// in the field when the same file is renamed again, to be mended rather
// than typed again; another file, or the file renamed, opens with its own.
TEST_F(DataLogPickerViewMenuTest, ARefusedNameIsInTheFieldAtTheNextRename)
{
    renamed = nameAt(0);
    const std::string stem = renamed.substr(0, renamed.rfind('.'));
    const std::string other = nameAt(1);
    std::string tooLong;
    for (int i = 0; i < 100; ++i)
        tooLong += "\xE6\x97\xA5";
    const struct {
        std::string typed;
        bool confirms;
    } refusals[] = {{tooLong, false}, {"a/b", false}, {other, true}};
    menu->pressRename();
    EXPECT_EQ(openedName(), stem) << "the file's own name at first";
    typeNewName("");
    menus_test::answerShownAlerts(*stage.scene, 0);
    for (const auto& refusal : refusals) {
        menu->pressRename();
        typeNewName(refusal.typed);
        if (refusal.confirms)
            menu->alertViewButtonClicked(nullptr, 0);
        menus_test::answerShownAlerts(*stage.scene, 0);
        advance(0.6f);
        menu->pressRename();
        EXPECT_EQ(openedName(), refusal.typed) << "after refusing " << refusal.typed;
        controller->hideTopMenu(false);
        advance(0.6f);
        menus_test::answerShownAlerts(*stage.scene, 0);
    }
    // The other file opens with its own name, and a rename that took its
    // name leaves nothing kept.
    menu->selectRow(0, 1, false);
    menu->pressRename();
    EXPECT_EQ(openedName(), other.substr(0, other.rfind('.')));
    controller->hideTopMenu(true);
    advance(0.6f);
    menu->selectRow(0, 0, false);
    menu->pressRename();
    typeNewName("kitchen");
    menu->alertViewButtonClicked(nullptr, 0);
    menus_test::answerShownAlerts(*stage.scene, 0);
    advance(0.6f);
    frame();
    ASSERT_TRUE(folder.exists("kitchen.csv"));
    const auto kitchen = std::find(menu->getFileNames().begin(), menu->getFileNames().end(), "kitchen.csv");
    ASSERT_NE(kitchen, menu->getFileNames().end());
    menu->selectRow(0, static_cast<int>(kitchen - menu->getFileNames().begin()), false);
    menu->pressRename();
    EXPECT_EQ(openedName(), "kitchen");
}

TEST_F(DataLogPickerViewMenuTest, RowTitlesFollowTheDeviceClass)
{
    const std::string name38 = std::string(8, 'h') + std::string(4, 'm') + std::string(26, 't');
    folder.write(name38);
    state.displayClass = 0;
    menu->numberOfRowsInComponent(0);
    const auto found = std::find(menu->getFileNames().begin(), menu->getFileNames().end(), name38);
    ASSERT_NE(found, menu->getFileNames().end());
    const int row = static_cast<int>(found - menu->getFileNames().begin());
    EXPECT_EQ(menu->titleForRow(0, row), std::string(8, 'h') + "..." + std::string(26, 't'));
    state.displayClass = 3;
    EXPECT_EQ(menu->titleForRow(0, row), name38);
    state.displayClass = 7;
    EXPECT_EQ(menu->titleForRow(0, row), "...");
    state.displayClass = 3;
    EXPECT_EQ(menu->titleForRow(0, 99), "[Unknown]");
}

} // namespace
