/*
 * Maps a toolbar menu type to the function that creates its menu and gives that lookup to the menu
 * controller. The position in the table is the type, so entries must keep their order, with a null
 * entry holding the place of a type without a menu.
 */
#include "ui/menus/ToolbarMenus.h"

#include "ui/dialogs/MenuController.h"
#include "ui/menus/DemoMenu.h"
#include "ui/menus/HistoryMenu.h"
#include "ui/menus/PowerMeasureMenu.h"
#include "ui/menus/PowerMenu.h"
#include "ui/menus/SettingsMenu.h"
#include "ui/menus/SpectrumColorMenu.h"
#include "ui/menus/SpectrumCursors.h"
#include "ui/menus/SpectrumMeasureMenu.h"
#include "ui/menus/SpectrumMenu.h"
#include "ui/menus/TriggerMenu.h"

#include <array>
#include <cstddef>

namespace {

using ToolbarMenuMaker = MenuLayer* (*)();

// The menu each toolbar type opens; type 6 opens none.
constexpr std::array<ToolbarMenuMaker, MenuController::kNoMenu> kToolbarMenuMakers{{
    []() -> MenuLayer* { return SpectrumMenu::create(); },
    []() -> MenuLayer* { return PowerMenu::create(); },
    []() -> MenuLayer* { return SpectrumCursors::create(); },
    []() -> MenuLayer* { return SpectrumMeasureMenu::create(); },
    []() -> MenuLayer* { return PowerMeasureMenu::create(); },
    []() -> MenuLayer* { return SpectrumColorMenu::create(); },
    nullptr,
    []() -> MenuLayer* { return TriggerMenu::create(); },
    []() -> MenuLayer* { return DemoMenu::create(); },
    []() -> MenuLayer* { return SettingsMenu::create(); },
    []() -> MenuLayer* { return HistoryMenu::create(); },
}};

} // namespace

MenuLayer* makeToolbarMenu(int type)
{
    // The table has exactly kNoMenu entries, so kNoMenu itself is already out of range.
    if (type < 0 || type >= MenuController::kNoMenu)
        return nullptr;
    const ToolbarMenuMaker make = kToolbarMenuMakers[static_cast<size_t>(type)];
    // A null entry must not be called; it yields no menu.
    return make ? make() : nullptr;
}

// Just the function's address is handed over, so no menu is created here.
void installToolbarMenus() { MenuController::getInstance()->setToolbarMenus(&makeToolbarMenu); }
