#pragma once

// The steps of a report's road that the scene-level and the application-level
// tests share: a stand-in screenshot, choosing a network in the account menu
// as the picker would, pressing Save on the preview, and what the tools say
// of the PDF written.

#include "../../../support/RunCommand.h"

#include "radio/AccessPoint.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/AccountMenu.h"
#include "ui/report/SiteEvaluationPreview.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace report_test {

// A plain picture of the given size made by Pillow, standing in for a
// window's screenshot where nothing draws pixels.
inline bool makeScreenshotStandIn(const std::string& path, int width = 960, int height = 640)
{
    bool made = false;
    kite::test::runCommand(std::string(kite::test::python()) + " -c \"from PIL import Image; Image.new('RGB', (" +
                               std::to_string(width) + ", " + std::to_string(height) + "), (20, 60, 120)).save('" +
                               path + "')\"",
                           &made);
    return made;
}

// Opens the account menu on the running menu controller and chooses the
// network with the BSSID in its picker, as a person's pick and close do.
// Returns the menu, or null when the network is not among its rows.
inline AccountMenu* chooseInAccountMenu(const std::array<uint8_t, 6>& bssid)
{
    AccountMenu* menu = AccountMenu::create();
    if (!menu)
        return nullptr;
    MenuController::getInstance()->addMenu(menu, kite::Rect::ZERO);
    menu->numberOfComponents();
    const int row = menu->indexOfAccessPoint(bssid.data());
    if (row < 0)
        return nullptr;
    PickerViewMenu* picker = PickerViewMenu::create();
    picker->setSelectedRows({row});
    menu->pickerViewMenuDidClose(picker);
    return menu;
}

// Builds the preview's page and presses Save; the preview may leave the
// scene, so it is held for the press.
inline void pressSave(SiteEvaluationPreview& preview)
{
    preview.update(0);
    preview.retain();
    preview.save();
    preview.release();
}

// What pdftotext reads of the report.
inline std::string pdfText(const std::string& path)
{
    return kite::test::runCommand("pdftotext '" + path + "' - 2>/dev/null");
}

// One US Letter page that qpdf finds sound.
inline void expectOneLetterPage(const std::string& path)
{
    const std::string info = kite::test::runCommand("pdfinfo '" + path + "' 2>&1");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    bool checked = false;
    const std::string check = kite::test::runCommand("qpdf --check '" + path + "' 2>&1", &checked);
    EXPECT_TRUE(checked) << check;
}

} // namespace report_test
